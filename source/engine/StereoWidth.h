#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Mid/side width stage: scales the side signal against the mid signal with the width factor
    ramped over 50 ms. Width 1 leaves the block bit for bit unchanged, 0 folds it to mono, above
    1 widens it.

    Held by value by its owner; audio thread only; nothing allocates. Limit (asserted in debug
    builds): blocks of at least two channels; only 0 and 1 are processed. */
class StereoWidth
{
public:
    StereoWidth();

    /** Stores the rate (the other arguments are not used); the width jumps to its target. */
    void prepare (int sampleRate, int blockSize, int numChannels);

    /** Width back to a neutral 1.0, no ramp. */
    void reset() noexcept;

    /** New target, reached over 50 ms (not limited). */
    void setWidth (float factor) noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    int rampLength() const noexcept;

    float rampSeconds = 0.05f;
    int sampleRate = 44100;
    juce::SmoothedValue<float> width { 1.0f };
};
