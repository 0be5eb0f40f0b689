#pragma once

// Small MP4 clips made in the test process: an H.264 video track of strongly coloured blocks and,
// unless asked otherwise, a silent AAC track ahead of it.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

namespace korva::test
{
struct ClipSpec
{
    int width = 128;
    int height = 64;
    int frames = 5;
    /** Duration of one frame in seconds, as a fraction. */
    int frameDurationNumerator = 1001;
    int frameDurationDenominator = 30000;
    bool withVideo = true;
    bool withAudio = true;
};

/** The picture of frame frameIndex: the top half four blocks, red, green, blue and white from
    left to right; the bottom half a grey that differs from frame to frame. */
juce::Colour blockColour (int block);
juce::Colour frameGrey (int frameIndex);
juce::Image makeTestPicture (int width, int height, int frameIndex);

/** Encodes the clip in memory; fails the current test and returns an empty block on error. */
juce::MemoryBlock encodeClip (const ClipSpec& spec);

/** Makes one video packet of the clip undecodable: its first NAL unit then claims more bytes
    than the packet holds. packetIndex counts the video packets in file order. False when the
    clip has no such packet. */
bool breakVideoPacket (juce::MemoryBlock& clip, int packetIndex);
} // namespace korva::test
