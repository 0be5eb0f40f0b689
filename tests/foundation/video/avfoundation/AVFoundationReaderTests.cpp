// What only the AVFoundation part does: frame rates from the track, pixel buffers with their own
// bytes per row, a new asset reader at the end of the clip or after a failed one, and balanced
// references.

#include "VideoTestSupport.h"

#include "foundation/video/avfoundation/LayerControls.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using namespace korva::test;
namespace layer = AVFoundationLayer;

// Adds a count of the layer's platform-rule breaks to the shared fixture; it is taken after the
// base SetUp and compared after the base TearDown, so a test fails if the reader broke one.
class AVFoundationReaderTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        misusesBefore = layer::misuses();
    }

    void TearDown() override
    {
        ReaderTest::TearDown();
        EXPECT_EQ (layer::misuses(), misusesBefore) << "the reader broke a rule of the platform (see stderr)";
    }

    /** Reads the next frame and checks it shows frameIndex. */
    void expectNextFrame (VideoFrameReader& reader, int frameIndex)
    {
        ASSERT_TRUE (reader.readNextFrame (image)) << "frame " << frameIndex;
        expectShowsFrame (image, frameIndex);
    }

private:
    int misusesBefore = 0;
};

// A time of value over timescale seconds plus a validity flag, given to the layer as the track's
// shortest frame duration.
struct FrameDuration
{
    std::int64_t value;
    std::int32_t timescale;
    bool valid;
};

// The clip's frames last clipDurationNumerator over clipDurationDenominator seconds, so 1 and 10
// make a 10 frames-per-second clip; an empty minFrameDuration leaves the layer's setting alone.
struct FrameRateCase
{
    const char* name;
    int clipDurationNumerator, clipDurationDenominator;
    bool nominalWithheld;
    std::optional<FrameDuration> minFrameDuration;
    double expected;
};

// Lets gtest name a failing row instead of dumping its bytes.
void PrintTo (const FrameRateCase& row, std::ostream* out)
{
    *out << row.name;
}

class AVFoundationFrameRates : public AVFoundationReaderTest, public ::testing::WithParamInterface<FrameRateCase>
{};

TEST_P (AVFoundationFrameRates, ComeFromTheNominalRateElseTheShortestFrame)
{
    const auto& row = GetParam();
    layer::setNominalFrameRateWithheld (row.nominalWithheld);

    if (row.minFrameDuration)
        layer::setMinFrameDuration (row.minFrameDuration->value, row.minFrameDuration->timescale, row.minFrameDuration->valid);

    ClipSpec spec;
    spec.frames = 2;
    spec.frameDurationNumerator = row.clipDurationNumerator;
    spec.frameDurationDenominator = row.clipDurationDenominator;

    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, encodeClip (spec), folder));
    // The comparison is exact, so a float step in the reader would show.
    EXPECT_EQ (reader.getFrameRate(), row.expected);
    ASSERT_TRUE (reader.readNextFrame (image));
}

// With the nominal rate given, it wins even over a valid 1001/30000 shortest frame, and 30000/1001
// comes out float-rounded. With it withheld, 1001/30000 gives 30000/1001 in double, no override
// falls back to the stream's 1/10 s frames, and an invalid, zero or negative duration gives 0.
INSTANTIATE_TEST_SUITE_P (
    Cases, AVFoundationFrameRates,
    ::testing::Values (
        FrameRateCase { "nominalTen", 1, 10, false, std::nullopt, 10.0 },
        FrameRateCase { "nominalRateIsAFloat", 1001, 30000, false, std::nullopt, static_cast<double> (30000.0f / 1001.0f) },
        FrameRateCase { "nominalRateWinsOverTheShortestFrame", 1, 10, false, FrameDuration { 1001, 30000, true }, 10.0 },
        FrameRateCase { "shortestFrameOf1001Over30000", 1, 10, true, FrameDuration { 1001, 30000, true }, 30000.0 / 1001.0 },
        FrameRateCase { "shortestFrameOfTheStream", 1, 10, true, std::nullopt, 10.0 },
        FrameRateCase { "shortestFrameNotValid", 1, 10, true, FrameDuration { 1001, 30000, false }, 0.0 },
        FrameRateCase { "shortestFrameOfNoLength", 1, 10, true, FrameDuration { 0, 30000, true }, 0.0 },
        FrameRateCase { "shortestFrameNegative", 1, 10, true, FrameDuration { -1001, 30000, true }, 0.0 }),
    [] (const auto& row) { return std::string (row.param.name); });

// Withholding the nominal rate leaves the shortest frame, and 30000 / 1001 = 29.97002997...; the
// tolerance is tight enough to tell double division from float.
TEST_F (AVFoundationReaderTest, ShortestFrameOf1001Over30000GivesTheNtscRate)
{
    layer::setNominalFrameRateWithheld (true);
    layer::setMinFrameDuration (1001, 30000, true);
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    EXPECT_NEAR (reader.getFrameRate(), 29.97002997, 1.0e-8);
}

// The parameter is the count of padding bytes the layer adds to each pixel-buffer row.
class AVFoundationRowPadding : public AVFoundationReaderTest, public ::testing::WithParamInterface<int>
{};

TEST_P (AVFoundationRowPadding, PicturesAreCopiedTopToBottomOpaqueAndWithoutThePadding)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    // A reference read before any padding is set; the padded read must match it exactly.
    juce::Image unpadded (juce::Image::ARGB, 128, 64, true);
    ASSERT_TRUE (reader.readNextFrame (unpadded));

    // The layer fills padding with magenta and leaves the pictures' own alpha at 0.
    layer::setRowPadding (GetParam());
    // Reopening the same reader makes it take buffers with the new bytes per row.
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y), unpadded.getPixelAt (x, y)) << x << ", " << y;

    // An opaque left edge on every row shows that the copy sets alpha itself.
    for (int y = 0; y < image.getHeight(); ++y)
        ASSERT_EQ (image.getPixelAt (0, y).getAlpha(), 255) << y;
}

INSTANTIATE_TEST_SUITE_P (Bytes, AVFoundationRowPadding, ::testing::Values (4, 12, 64, 1000));

TEST_F (AVFoundationReaderTest, AClipThatCannotStartReadingLeavesTheReaderClosed)
{
    layer::setStartReadingRefused (true);
    VideoFrameReader reader;
    // A refused start fails the open itself: the reader stays closed with no rate, writes no clip
    // file and keeps no platform object alive.
    EXPECT_FALSE (openClip (reader, defaultClip(), folder));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_EQ (reader.getFrameRate(), 0.0);
    EXPECT_TRUE (filesInFolder().isEmpty());
    EXPECT_EQ (readerLayer::liveObjects(), objectsBefore);

    layer::setStartReadingRefused (false);
    // Lifting the refusal does not reopen the reader; a closed reader reads nothing.
    EXPECT_FALSE (reader.readNextFrame (image));
}

struct RestartRefusal
{
    const char* name;
    void (*refuse) (bool refused);
};

void PrintTo (const RestartRefusal& row, std::ostream* out)
{
    *out << row.name;
}

class AVFoundationFailedRestart : public AVFoundationReaderTest, public ::testing::WithParamInterface<RestartRefusal>
{};

TEST_P (AVFoundationFailedRestart, AtTheEndIsTriedAgainOnTheNextRead)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));

    // Reads the whole clip, so the next read must start a new asset reader.
    for (int frame = 0; frame < ClipSpec {}.frames; ++frame)
        expectNextFrame (reader, frame);

    // The reader that failed to start is not kept: no later read asks its output for samples
    // (the fixture fails on any such call).
    GetParam().refuse (true);
    // The copy shows that failed reads leave the image as it was.
    const auto before = image.createCopy();
    EXPECT_FALSE (reader.readNextFrame (image));
    EXPECT_FALSE (reader.readNextFrame (image));
    EXPECT_EQ (image.getPixelAt (5, 5), before.getPixelAt (5, 5));
    EXPECT_TRUE (reader.isOpen());

    GetParam().refuse (false);
    // With the refusal lifted, the next read builds the reader again and starts from the first
    // frame.
    expectNextFrame (reader, 0);
    expectNextFrame (reader, 1);
}

INSTANTIATE_TEST_SUITE_P (Refusals, AVFoundationFailedRestart,
                          ::testing::Values (RestartRefusal { "startReading", layer::setStartReadingRefused },
                                             RestartRefusal { "canAddOutput", layer::setOutputsRefused }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (AVFoundationReaderTest, TheEndOfTheClipOrAFailedReaderStartsAgainWithTheFirstFrame)
{
    // A track that ends after two samples.
    layer::setClipEndsAfter (2);
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    // Taken after opening, so only restarts made by reads count.
    const int started = layer::readersStarted();

    expectNextFrame (reader, 0);
    expectNextFrame (reader, 1);
    // The third read meets the end, starts one new asset reader and returns frame 0 in the same
    // call.
    expectNextFrame (reader, 0);
    EXPECT_EQ (layer::readersStarted(), started + 1);
    layer::setClipEndsAfter (-1);

    // An undecodable frame fails the asset reader; the read rebuilds it.
    auto broken = defaultClip();
    ASSERT_TRUE (breakVideoPacket (broken, 2));
    ASSERT_TRUE (openClip (reader, broken, folder));
    expectNextFrame (reader, 0);
    expectNextFrame (reader, 1);
    // The read that meets the broken packet gets frame 0 from a rebuilt reader instead of failing.
    expectNextFrame (reader, 0);
}

TEST_F (AVFoundationReaderTest, AClipThatYieldsNothingEvenAfterTheRestartReadsNoFrame)
{
    // Every asset reader, the rebuilt one too, ends before its first sample.
    layer::setClipEndsAfter (0);
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));

    const auto before = image.createCopy();
    EXPECT_FALSE (reader.readNextFrame (image));
    // A second failure shows that the reader still tries again after a restart that yielded
    // nothing.
    EXPECT_FALSE (reader.readNextFrame (image));
    EXPECT_EQ (image.getPixelAt (5, 40), before.getPixelAt (5, 40));
    EXPECT_TRUE (reader.isOpen());
}

TEST_F (AVFoundationReaderTest, EveryReferenceTakenIsGivenBack)
{
    // Counts are taken before the reader exists, so only its own objects and references enter the
    // balance.
    const auto made = layer::objectsMade();
    const auto retains = layer::retainCount();
    const auto releases = layer::releaseCount();
    {
        VideoFrameReader reader;
        ASSERT_TRUE (openClip (reader, defaultClip(), folder));

        // Twice the clip's length plus one crosses its end twice, rebuilding the asset reader each
        // time.
        for (int read = 0; read < 2 * ClipSpec {}.frames + 1; ++read)
            ASSERT_TRUE (reader.readNextFrame (image)) << "read " << read;

        // Reopening an open reader must give back what the first clip held.
        ASSERT_TRUE (openClip (reader, defaultClip(), folder));
        ASSERT_TRUE (reader.readNextFrame (image));
        EXPECT_GT (readerLayer::liveObjects(), objectsBefore);
    }

    // Each object made was released once for its making and once for every retain.
    EXPECT_GT (layer::objectsMade(), made);
    // For example, 5 objects made and 3 retains must give 8 releases; more would over-release and
    // fewer would leak.
    EXPECT_EQ (layer::releaseCount() - releases, (layer::objectsMade() - made) + (layer::retainCount() - retains));
    EXPECT_EQ (readerLayer::liveObjects(), objectsBefore);
}
} // namespace
