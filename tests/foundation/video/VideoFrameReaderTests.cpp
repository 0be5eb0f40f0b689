// The video frame reader end to end: clips made here are written to the temporary file, decoded
// through the media layer and copied into images.

#include "VideoTestSupport.h"

#include "foundation/video/mediafoundation/LayerControls.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace korva::test;
namespace layer = MediaFoundationLayer;

class VideoFrameReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.getParentDirectory().deleteRecursively();
        objectsBefore = layer::liveObjects();
        startupsBefore = layer::startupBalance();
        apartmentsBefore = layer::apartmentBalanceOfThisThread();
    }

    void TearDown() override
    {
        layer::setFrameLayout (layer::FrameLayout::topDownPicture);
        layer::setStartupRefused (false);
        layer::setFrameRateWithheld (false);
        layer::setThreadInOtherApartment (false);

        // Every reader of the test is gone: nothing of the platform may be left behind.
        EXPECT_EQ (layer::liveObjects(), objectsBefore);
        EXPECT_EQ (layer::heldLocks(), 0);
        EXPECT_EQ (layer::startupBalance(), startupsBefore);
        EXPECT_EQ (layer::apartmentBalanceOfThisThread(), apartmentsBefore);
    }

    juce::Array<juce::File> filesInFolder() const { return folder.findChildFiles (juce::File::findFilesAndDirectories, false); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("VarnowAudio").getChildFile ("KORVAMiniVideo");
    juce::Image image { juce::Image::ARGB, 128, 64, true };

private:
    int objectsBefore = 0, startupsBefore = 0, apartmentsBefore = 0;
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
void PrintTo (FrameLayout layout, std::ostream* out) { *out << layoutName (layout); }
} // namespace MediaFoundationLayer

namespace
{
class VideoFrameReaderLayouts : public VideoFrameReaderTest, public ::testing::WithParamInterface<layer::FrameLayout>
{
};

TEST_P (VideoFrameReaderLayouts, DecodedFramesShowTheEncodedPicturesUpright)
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

INSTANTIATE_TEST_SUITE_P (Layouts, VideoFrameReaderLayouts,
                          ::testing::Values (layer::FrameLayout::topDownPicture, layer::FrameLayout::bottomUpPicture,
                                             layer::FrameLayout::topDownContiguous, layer::FrameLayout::bottomUpContiguous,
                                             layer::FrameLayout::contiguousWithoutStride),
                          [] (const auto& row) { return std::string (layoutName (row.param)); });

TEST_F (VideoFrameReaderTest, ReadingPastTheLastFrameContinuesWithTheFirst)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));

    for (int lap = 0; lap < 2; ++lap)
    {
        for (int frame = 0; frame < ClipSpec {}.frames; ++frame)
        {
            ASSERT_TRUE (reader.readNextFrame (image)) << "lap " << lap << ", frame " << frame;
            expectShowsFrame (image, frame);
        }
    }

    // Samples, buffers and media types are all released: only the source reader is alive.
    EXPECT_EQ (layer::liveObjects(), 1);
    EXPECT_EQ (layer::heldLocks(), 0);

    // A clip of one frame shows that frame on every read.
    ClipSpec singleFrame;
    singleFrame.frames = 1;
    ASSERT_TRUE (openClip (reader, encodeClip (singleFrame), folder));

    for (int read = 0; read < 3; ++read)
    {
        ASSERT_TRUE (reader.readNextFrame (image)) << "read " << read;
        expectShowsFrame (image, 0);
    }
}

TEST_F (VideoFrameReaderTest, AChangeOfPictureLayoutWhileOpenIsFollowed)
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

TEST_F (VideoFrameReaderTest, AChangeOfPictureLayoutMetByAFailedReadIsFollowedOnTheNextFrame)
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

TEST_F (VideoFrameReaderTest, FrameRateIsTheClipsOwnOrZero)
{
    VideoFrameReader reader;
    EXPECT_EQ (reader.getFrameRate(), 0.0);

    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    EXPECT_DOUBLE_EQ (reader.getFrameRate(), 30000.0 / 1001.0);
    EXPECT_NEAR (reader.getFrameRate(), 29.97002997, 1.0e-8);

    ClipSpec tenPerSecond;
    tenPerSecond.frameDurationNumerator = 1;
    tenPerSecond.frameDurationDenominator = 10;
    ASSERT_TRUE (openClip (reader, encodeClip (tenPerSecond), folder));
    EXPECT_EQ (reader.getFrameRate(), 10.0);

    // A stream that states no frame rate.
    layer::setFrameRateWithheld (true);
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    EXPECT_EQ (reader.getFrameRate(), 0.0);
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);
}

TEST_F (VideoFrameReaderTest, ClipIsWrittenUnderTheReadersOwnNameAndDeletedWhenItCloses)
{
    auto reader = std::make_unique<VideoFrameReader>();
    ASSERT_TRUE (openClip (*reader, defaultClip(), folder));
    EXPECT_TRUE (reader->isOpen());

    const auto clipFile = folder.getChildFile (expectedClipFileName (*reader));
    ASSERT_TRUE (clipFile.existsAsFile());
    juce::MemoryBlock written;
    clipFile.loadFileAsData (written);
    EXPECT_TRUE (written == defaultClip());
    EXPECT_EQ (filesInFolder().size(), 1);

    reader.reset();
    EXPECT_FALSE (clipFile.exists());
    EXPECT_TRUE (filesInFolder().isEmpty());
}

TEST_F (VideoFrameReaderTest, OpeningEmptyDataClosesThePreviousClipAndDeletesItsFile)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    ASSERT_TRUE (reader.readNextFrame (image));
    const auto clipFile = folder.getChildFile (expectedClipFileName (reader));
    ASSERT_TRUE (clipFile.existsAsFile());

    const auto before = image.createCopy();
    EXPECT_FALSE (reader.open (defaultClip().getData(), 0, testClipName, folder));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_EQ (reader.getFrameRate(), 0.0);
    EXPECT_FALSE (clipFile.exists());

    EXPECT_FALSE (reader.readNextFrame (image));
    EXPECT_EQ (image.getPixelAt (10, 10), before.getPixelAt (10, 10));

    EXPECT_FALSE (reader.open (nullptr, 100, testClipName, folder));
    EXPECT_TRUE (filesInFolder().isEmpty());
}

TEST_F (VideoFrameReaderTest, TwoReadersOpenAtOnceUseDistinctFilesAndPlayIndependently)
{
    VideoFrameReader first, second;
    ASSERT_TRUE (openClip (first, defaultClip(), folder));
    ASSERT_TRUE (openClip (second, defaultClip(), folder));

    const auto firstFile = folder.getChildFile (expectedClipFileName (first));
    const auto secondFile = folder.getChildFile (expectedClipFileName (second));
    EXPECT_NE (firstFile, secondFile);
    EXPECT_TRUE (firstFile.existsAsFile());
    EXPECT_TRUE (secondFile.existsAsFile());

    ASSERT_TRUE (first.readNextFrame (image));
    ASSERT_TRUE (first.readNextFrame (image));
    expectShowsFrame (image, 1);
    ASSERT_TRUE (second.readNextFrame (image));
    expectShowsFrame (image, 0);

    // Reopening one leaves the other's file alone.
    ASSERT_TRUE (openClip (first, defaultClip(), folder));
    EXPECT_TRUE (secondFile.existsAsFile());
    EXPECT_EQ (filesInFolder().size(), 2);
}

TEST_F (VideoFrameReaderTest, ClipsThatCannotBePlayedFailQuietlyAndLeaveNothingBehind)
{
    ClipSpec audioOnly;
    audioOnly.withVideo = false;
    juce::MemoryBlock notAVideo (4000);
    notAVideo.fillWith (0x42);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
    };

    for (const auto& c : { Case { "audio only", encodeClip (audioOnly) }, Case { "not a video file", notAVideo } })
    {
        VideoFrameReader reader;
        EXPECT_FALSE (openClip (reader, c.data, folder)) << c.name;
        EXPECT_FALSE (reader.isOpen()) << c.name;
        EXPECT_FALSE (reader.readNextFrame (image)) << c.name;
        EXPECT_TRUE (filesInFolder().isEmpty()) << c.name;
        EXPECT_EQ (layer::liveObjects(), 0) << c.name;
    }
}

TEST_F (VideoFrameReaderTest, WithoutThePlatformRunningNothingOpensAndNothingIsWritten)
{
    layer::setStartupRefused (true);
    VideoFrameReader reader;
    EXPECT_FALSE (openClip (reader, defaultClip(), folder));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_FALSE (folder.exists());
}

TEST_F (VideoFrameReaderTest, AThreadInAnotherApartmentStillPlaysAndIsNotUninitialised)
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

TEST_F (VideoFrameReaderTest, ReadersBalanceTheirPlatformStartUps)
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
