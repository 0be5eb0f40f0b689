#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace KorvaAssets
{
/** What an MP4 file holds, read by demuxing and decoding the whole file. */
struct Mp4Info
{
    juce::String containerName; // the demuxer's names, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    juce::String majorBrand;
    juce::String videoCodec; // "h264"
    juce::String pixelFormat; // "yuv420p"
    int width = 0, height = 0;
    double framesPerSecond = 0.0; // the stream's average frame rate
    int videoPackets = 0; // counted, not taken from the header
    int decodedFrames = 0;
    juce::String audioCodec; // empty without an audio track
    int audioChannels = 0;
    float audioPeak = -1.0f; // largest decoded sample magnitude; -1 without audio
};

/** Fills `info`; false with a message when the file cannot be read. */
bool probeMp4 (const juce::File& file, Mp4Info& info, juce::String& error);

/** Decodes the video frames of an MP4 file in order into ARGB images of the clip's size, with
    the colour matrix and range that the stream declares. */
class Mp4FrameDecoder
{
public:
    Mp4FrameDecoder();
    ~Mp4FrameDecoder();

    Mp4FrameDecoder (const Mp4FrameDecoder&) = delete;
    Mp4FrameDecoder& operator= (const Mp4FrameDecoder&) = delete;

    bool open (const juce::File& file, juce::String& error);

    /** The next frame; a null image after the last one or on an error. */
    juce::Image readFrame();

private:
    struct State;
    std::unique_ptr<State> state;
};

/** Peak signal-to-noise ratio in dB over the red, green and blue channels of two images of the
    same size; infinity when they are equal, 0 when the sizes differ. */
double psnr (const juce::Image& a, const juce::Image& b);
} // namespace KorvaAssets
