#pragma once

#include <juce_dsp/juce_dsp.h>

/** Gain stage whose changes ramp linearly (in the gain factor) over 50 ms. A new stage holds
    gain 0 and outputs silence until a gain is set; a gain set before prepare applies at once.

    Audio thread only (or the owner's prepare), owned by one engine or processor; nothing here
    allocates.
*/
class SmoothedGain
{
public:
    SmoothedGain();

    /** Only the sample rate matters: it fixes the ramp length at floor(rate x 0.05) samples. The
        current gain jumps to its target. */
    void prepare (int sampleRate, int blockSize, int numChannels);

    /** Ends any ramp at its target (nothing happens before prepare). */
    void reset() noexcept;

    void setGainLinear (float gain) noexcept;

    /** -100 dB or lower means silence. */
    void setGainDecibels (float decibels) noexcept;

    /** Applies the ramped gain to every channel of the buffer in place. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    juce::dsp::Gain<float> gain;
};
