// What only the Media Foundation part does: every way the platform hands out a picture, media
// type changes, and the per-reader start-up of COM and Media Foundation.

#include "VideoTestSupport.h"

#include "foundation/video/mediafoundation/LayerControls.h"

#include <gtest/gtest.h>

namespace
{
using namespace korva::test;
namespace layer = MediaFoundationLayer;

class MediaFoundationReaderTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        startupsBefore = layer::startupBalance();
        apartmentsBefore = layer::apartmentBalanceOfThisThread();
    }

    void TearDown() override
    {
        ReaderTest::TearDown();
        EXPECT_EQ (layer::startupBalance(), startupsBefore);
        EXPECT_EQ (layer::apartmentBalanceOfThisThread(), apartmentsBefore);
    }

private:
    int startupsBefore = 0, apartmentsBefore = 0;
};

const char* layoutName (layer::FrameLayout layout)
{
    switch (layout)
    {
        case layer::FrameLayout::topDownPicture: return "topDownPicture";
        case layer::FrameLayout::bottomUpPicture: return "bottomUpPicture";
        case layer::FrameLayout::topDownContiguous: return "topDownContiguous";
        case layer::FrameLayout::bottomUpContiguous: return "bottomUpContiguous";
        case layer::FrameLayout::contiguousWithoutStride: return "contiguousWithoutStride";
    }
    return "unknown";
}
} // namespace

namespace MediaFoundationLayer
{
void PrintTo (FrameLayout layout, std::ostream* out)
{
    *out << layoutName (layout);
}
} // namespace MediaFoundationLayer

namespace
{
class MediaFoundationReaderLayouts : public MediaFoundationReaderTest, public ::testing::WithParamInterface<layer::FrameLayout>
{};

TEST_P (MediaFoundationReaderLayouts, DecodedFramesShowTheEncodedPicturesUpright)
{
    layer::setFrameLayout (GetParam());
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));

    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);

    // Into a larger and a smaller image the same picture, scaled.
    juce::Image larger (juce::Image::ARGB, 300, 170, true);
    ASSERT_TRUE (reader.readNextFrame (larger));
    expectShowsFrame (larger, 1);

    juce::Image smaller (juce::Image::ARGB, 64, 30, true);
    ASSERT_TRUE (reader.readNextFrame (smaller));
    expectShowsFrame (smaller, 2);
}

INSTANTIATE_TEST_SUITE_P (Layouts, MediaFoundationReaderLayouts,
                          ::testing::Values (layer::FrameLayout::topDownPicture, layer::FrameLayout::bottomUpPicture,
                                             layer::FrameLayout::topDownContiguous, layer::FrameLayout::bottomUpContiguous,
                                             layer::FrameLayout::contiguousWithoutStride),
                          [] (const auto& row) { return std::string (layoutName (row.param)); });

TEST_F (MediaFoundationReaderTest, OnlyTheSourceReaderStaysAliveWhilePlaying)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));

    for (int read = 0; read < 2 * ClipSpec {}.frames; ++read)
        ASSERT_TRUE (reader.readNextFrame (image)) << "read " << read;

    EXPECT_EQ (layer::liveObjects(), objectsBefore + 1);
}

TEST_F (MediaFoundationReaderTest, AChangeOfPictureLayoutWhileOpenIsFollowed)
{
    // Bottom-up contiguous pictures are only upright when the new stride has been read.
    layer::setFrameLayout (layer::FrameLayout::topDownContiguous);
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);

    layer::setFrameLayout (layer::FrameLayout::bottomUpContiguous);
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 1);
}

TEST_F (MediaFoundationReaderTest, AChangeOfPictureLayoutMetByAFailedReadIsFollowedOnTheNextFrame)
{
    auto clip = defaultClip();
    ASSERT_TRUE (breakVideoPacket (clip, 2));

    layer::setFrameLayout (layer::FrameLayout::topDownContiguous);
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, clip, folder));
    ASSERT_TRUE (reader.readNextFrame (image));
    ASSERT_TRUE (reader.readNextFrame (image));

    // The change meets the read of the broken frame, whose flags a caller never looks at.
    layer::setFrameLayout (layer::FrameLayout::bottomUpContiguous);
    ASSERT_FALSE (reader.readNextFrame (image));
    ASSERT_TRUE (reader.readNextFrame (image));

    // The frame after the broken one predicts from a wrong picture, so only the still blocks of
    // the upper half are checked: a picture read with the old stride would be upside down.
    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE (colourNear (image.getPixelAt (block * 32 + 16, 16), blockColour (block))) << "block " << block;
}

TEST_F (MediaFoundationReaderTest, WithoutThePlatformRunningNothingOpensAndNothingIsWritten)
{
    layer::setStartupRefused (true);
    VideoFrameReader reader;
    EXPECT_FALSE (openClip (reader, defaultClip(), folder));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_FALSE (folder.exists());
}

TEST_F (MediaFoundationReaderTest, AThreadInAnotherApartmentStillPlaysAndIsNotUninitialised)
{
    layer::setThreadInOtherApartment (true);
    {
        VideoFrameReader reader;
        ASSERT_TRUE (openClip (reader, defaultClip(), folder));
        ASSERT_TRUE (reader.readNextFrame (image));
        expectShowsFrame (image, 0);
    }
    // The reader's CoInitializeEx failed, so it must not have called CoUninitialize.
    EXPECT_EQ (layer::apartmentBalanceOfThisThread(), 0);
}

TEST_F (MediaFoundationReaderTest, ReadersBalanceTheirPlatformStartUps)
{
    {
        VideoFrameReader first;
        EXPECT_EQ (layer::startupBalance(), 1);
        EXPECT_EQ (layer::apartmentBalanceOfThisThread(), 1);
        VideoFrameReader second;
        EXPECT_EQ (layer::startupBalance(), 2);
        EXPECT_EQ (layer::apartmentBalanceOfThisThread(), 2);
        ASSERT_TRUE (openClip (second, defaultClip(), folder));
        ASSERT_TRUE (second.readNextFrame (image));
    }
    // The fixture checks that both are back to zero and that nothing is left alive.
}
} // namespace
