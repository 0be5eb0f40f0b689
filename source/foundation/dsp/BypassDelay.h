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

    /** Records the block as write does; what leaves the delay during its first numSamples
        samples goes into delayed (channels beyond the block's or the delay's are left alone). */
    void write (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& delayed, int numSamples) noexcept;

    /** Replaces the block by the input from delaySamples earlier, in place; blocks of any length. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getDelaySamples() const noexcept { return delaySamples; }

private:
    /** Writes numSamples of input into the ring of channel ch from the ring's present position;
        output (null: none) receives what leaves it. input and output may be the same samples. */
    void run (int ch, const float* input, float* output, int numSamples) noexcept;
    /** Moves the write position on by numSamples once every channel has been run. */
    void advance (int numSamples) noexcept;
    int channelsOf (const juce::AudioBuffer<float>& buffer) const noexcept;

    juce::AudioBuffer<float> rings;
    int delaySamples = 0;
    int writeIndex = 0;
};
