#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace KorvaAssets
{
/** Keeps the media libraries' console output to errors. */
void quietMediaLibraryLog();

/** Writes an MP4 file: an H.264 video track (yuv420p, BT.709, fixed GOP, one encoder thread,
    so the same frames always give the same bytes) and a silent AAC stereo track of the same
    length, which players expect and the editors ignore. */
class Mp4Writer
{
public:
    struct Settings
    {
        int width = 0, height = 0;
        int framesPerSecond = 10;
        int constantRateFactor = 24;
        int keyframeInterval = 50;
        int audioSampleRate = 48000;
    };

    explicit Mp4Writer (Settings settings);
    ~Mp4Writer();

    Mp4Writer (const Mp4Writer&) = delete;
    Mp4Writer& operator= (const Mp4Writer&) = delete;

    /** Creates the file; false with a message when the encoders or the file are not available. */
    bool open (const juce::File& file, juce::String& error);

    /** Appends one frame: an opaque image of the clip's size. */
    bool writeFrame (const juce::Image& frame, juce::String& error);

    /** Drains the encoders and closes the file. */
    bool finish (juce::String& error);

private:
    struct State;
    Settings settings;
    std::unique_ptr<State> state;
};
} // namespace KorvaAssets
