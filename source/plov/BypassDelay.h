#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A plain delay of every channel by a fixed number of samples. It keeps the bypassed signal in
    time with the processed one, which the host has moved by the reported latency: the processing
    path writes each input block into it (so a switch to bypass continues seamlessly), the
    bypassed path runs its blocks through it.

    Audio thread only (or the owner's prepare). prepare allocates; nothing else does. */
class BypassDelay
{
public:
    /** Sizes the rings for numChannels channels and a delay of delaySamples (0: no delay) and
        clears them. */
    void prepare (int numChannels, int delaySamples);

    void reset() noexcept;

    /** Records the block as the latest input without changing it. */
    void write (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Replaces the block by the input from delaySamples earlier, in place; blocks of any length. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getDelaySamples() const noexcept { return delaySamples; }

private:
    /** Writes input into the rings; output (null: none) receives what leaves them. input and
        output may be the same channels. */
    void run (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    juce::AudioBuffer<float> rings;
    int delaySamples = 0;
    int writeIndex = 0;
};
