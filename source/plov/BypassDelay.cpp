/*
 * Delays audio through one ring per channel. All rings share a single write position, which
 * advances once per block after every channel has run.
 */
#include "BypassDelay.h"

void BypassDelay::prepare (int numChannels, int newDelaySamples)
{
    delaySamples = juce::jmax (0, newDelaySamples);
    rings.setSize (juce::jmax (0, numChannels), delaySamples);
    reset();
}

void BypassDelay::reset() noexcept
{
    rings.clear();
    writeIndex = 0;
}

void BypassDelay::run (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept
{
    // With no delay the block passes through unchanged, which also keeps the modulo below from
    // dividing by zero.
    if (delaySamples == 0 || numSamples <= 0)
        return;

    numChannels = juce::jmin (numChannels, rings.getNumChannels());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* ring = rings.getWritePointer (ch);
        const auto* in = input[ch];
        auto* out = output != nullptr ? output[ch] : nullptr;
        for (int i = 0, index = writeIndex; i < numSamples; ++i)
        {
            const float delayed = ring[index];
            // The delayed value is read before its slot is overwritten, and in[i] is read before
            // out[i] is written, so processing in place works.
            ring[index] = in[i];
            if (out != nullptr)
                out[i] = delayed;
            if (++index == delaySamples)
                index = 0;
        }
    }
    // Example: with a delay of 3, writeIndex 2 and 5 samples, the indices run 2, 0, 1, 2, 0 and
    // the next writeIndex is (2 + 5) % 3 = 1.
    writeIndex = (int) (((long long) writeIndex + numSamples) % delaySamples);
}

void BypassDelay::write (const juce::AudioBuffer<float>& buffer) noexcept
{
    run (buffer.getArrayOfReadPointers(), nullptr, buffer.getNumChannels(), buffer.getNumSamples());
}

void BypassDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* const* channels = buffer.getArrayOfWritePointers();
    run (channels, channels, buffer.getNumChannels(), buffer.getNumSamples());
}
