// The video frame reader end to end, the same cases for either platform part: clips made here
// are written to the temporary file, decoded through the platform's stand-in layer and copied
// into images.

#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using namespace korva::test;

using VideoFrameReaderTest = ReaderTest;

// Reads wrap around: after the last frame, the next read shows frame 0 again.
TEST_F (VideoFrameReaderTest, ReadingPastTheLastFrameContinuesWithTheFirst)
{
    VideoFrameReader reader;
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);
    // The number of objects alive with the clip open and one frame read; later reads must not add
    // to it.
    const int aliveWhilePlaying = readerLayer::liveObjects();

    for (int lap = 0; lap < 2; ++lap)
    {
        // The first lap starts at frame 1 because frame 0 was already read above; the second lap
        // covers all five frames again.
        for (int frame = lap == 0 ? 1 : 0; frame < ClipSpec {}.frames; ++frame)
        {
            ASSERT_TRUE (reader.readNextFrame (image)) << "lap " << lap << ", frame " << frame;
            expectShowsFrame (image, frame);
        }
    }

    // Every frame's objects were released, and so were those of the clip's first pass.
    EXPECT_EQ (readerLayer::liveObjects(), aliveWhilePlaying);
    EXPECT_EQ (readerLayer::heldLocks(), 0);

    // A clip of one frame shows that frame on every read.
    ClipSpec singleFrame;
    singleFrame.frames = 1;
    // Reopens the same reader with another clip; with only one frame, every read wraps straight
    // back to it.
    ASSERT_TRUE (openClip (reader, encodeClip (singleFrame), folder));

    for (int read = 0; read < 3; ++read)
    {
        ASSERT_TRUE (reader.readNextFrame (image)) << "read " << read;
        expectShowsFrame (image, 0);
    }
}

TEST_F (VideoFrameReaderTest, FrameRateIsTheClipsOwnOrZero)
{
    VideoFrameReader reader;
    // Before any clip is opened, the rate is zero.
    EXPECT_EQ (reader.getFrameRate(), 0.0);

    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    // The rate must equal exactly what the layer reports and lie within 1e-5 of 30000 / 1001 ≈
    // 29.97002997.
    EXPECT_EQ (reader.getFrameRate(), readerLayer::reportedFrameRate (1001, 30000));
    EXPECT_NEAR (reader.getFrameRate(), 29.97002997, 1.0e-5);

    ClipSpec tenPerSecond;
    tenPerSecond.frameDurationNumerator = 1;
    tenPerSecond.frameDurationDenominator = 10;
    ASSERT_TRUE (openClip (reader, encodeClip (tenPerSecond), folder));
    // A frame duration of 1/10 s gives exactly 10.
    EXPECT_EQ (reader.getFrameRate(), 10.0);

    // A stream that states no frame rate still plays.
    readerLayer::withholdFrameRate();
    ASSERT_TRUE (openClip (reader, defaultClip(), folder));
    EXPECT_EQ (reader.getFrameRate(), 0.0);
    ASSERT_TRUE (reader.readNextFrame (image));
    expectShowsFrame (image, 0);

    // Closing forgets the rate.
    EXPECT_FALSE (reader.open (nullptr, 0, testClipName, folder));
    EXPECT_EQ (reader.getFrameRate(), 0.0);
}

// The reader writes the clip's bytes unchanged to a file of its own, the only file in the folder,
// and removes it when destroyed.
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

    // Destroying the reader has the same effect on the file as closing it.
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
    // A valid pointer with size zero counts as empty data: open fails, and the previous clip is
    // closed on the way.
    EXPECT_FALSE (reader.open (defaultClip().getData(), 0, testClipName, folder));
    EXPECT_FALSE (reader.isOpen());
    EXPECT_EQ (reader.getFrameRate(), 0.0);
    EXPECT_FALSE (clipFile.exists());

    // A failed read leaves the image as it was, checked by comparing one pixel with the copy taken
    // earlier.
    EXPECT_FALSE (reader.readNextFrame (image));
    EXPECT_EQ (image.getPixelAt (10, 10), before.getPixelAt (10, 10));

    // A null pointer with a nonzero size is refused as well, and no file is created.
    EXPECT_FALSE (reader.open (nullptr, 100, testClipName, folder));
    EXPECT_TRUE (filesInFolder().isEmpty());
}

// Each reader keeps its own file and position: first is at frame 1 while second is still at frame
// 0.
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
    // An audio-only MP4 and 4000 repeated bytes must both fail to open.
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
        EXPECT_EQ (reader.getFrameRate(), 0.0) << c.name;
        EXPECT_FALSE (reader.readNextFrame (image)) << c.name;
        EXPECT_TRUE (filesInFolder().isEmpty()) << c.name;
        // objectsBefore comes from the fixture; no platform object may outlive a failed open.
        EXPECT_EQ (readerLayer::liveObjects(), objectsBefore) << c.name;
    }
}
} // namespace
