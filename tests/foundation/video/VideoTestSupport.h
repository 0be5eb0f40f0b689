#pragma once

// Shared by the video reader tests: the clip files, folders and the check of a decoded frame.

#include "ReaderLayer.h"
#include "TestClips.h"

#include "foundation/video/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korva::test
{
inline const juce::String testClipName { "Test Clip.mp4" };

/** The clip file name a reader must use: its address in hexadecimal, an underscore, the clip
    name with underscores for spaces. */
inline juce::String expectedClipFileName (const VideoFrameReader& reader, const juce::String& clipName = testClipName)
{
    return juce::String::toHexString (static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (&reader))) + "_"
           + clipName.replace (" ", "_");
}

/** The default clip, encoded once per test run. */
inline const juce::MemoryBlock& defaultClip()
{
    static const juce::MemoryBlock clip = encodeClip (ClipSpec {});
    return clip;
}

inline bool openClip (VideoFrameReader& reader, const juce::MemoryBlock& clip, const juce::File& folder)
{
    return reader.open (clip.getData(), clip.getSize(), testClipName, folder);
}

/** Decoded colours come through 4:2:0 YUV and the codec, so they match within a margin. */
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 24)
{
    const bool near = std::abs (actual.getRed() - expected.getRed()) <= tolerance
                      && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
                      && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance && actual.getAlpha() == 255;

    if (near)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected about "
                                         << expected.toDisplayString (true);
}

/** Checks the centres of the four colour blocks and of the frame's grey band, scaled to the
    image size. Reads the raw memory, so that the channel order is checked as well. */
inline void expectShowsFrame (const juce::Image& image, int frameIndex)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const auto at = [&] (float fx, float fy) {
        const auto* p = pixels.getPixelPointer (static_cast<int> (fx * static_cast<float> (pixels.width)),
                                                static_cast<int> (fy * static_cast<float> (pixels.height)));
        return juce::Colour (p[2], p[1], p[0], p[3]); // memory order blue, green, red, alpha
    };

    for (int block = 0; block < 4; ++block)
        EXPECT_TRUE (colourNear (at ((static_cast<float> (block) + 0.5f) / 4.0f, 0.25f), blockColour (block)))
            << "block " << block << " of frame " << frameIndex;

    for (const float fx : { 0.1f, 0.5f, 0.9f })
        EXPECT_TRUE (colourNear (at (fx, 0.75f), frameGrey (frameIndex))) << "grey band of frame " << frameIndex;
}

/** A fixture for readers: a fresh clip folder, and nothing of the platform left behind. */
class ReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.getParentDirectory().deleteRecursively();
        objectsBefore = readerLayer::liveObjects();
    }

    void TearDown() override
    {
        readerLayer::resetSettings();

        // Every reader of the test is gone: nothing of the platform may be left behind.
        EXPECT_EQ (readerLayer::liveObjects(), objectsBefore);
        EXPECT_EQ (readerLayer::heldLocks(), 0);
    }

    juce::Array<juce::File> filesInFolder() const { return folder.findChildFiles (juce::File::findFilesAndDirectories, false); }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("VarnowAudio").getChildFile ("KORVAMiniVideo");
    juce::Image image { juce::Image::ARGB, 128, 64, true };
    int objectsBefore = 0;
};
} // namespace korva::test
