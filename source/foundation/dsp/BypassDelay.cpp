/*
 * Implements the per-channel ring delay: every entry point runs each channel through run from the
 * shared writeIndex and then calls advance once, so all channels stay at one ring position; with a
 * delay of 0, the writes and process do nothing, except for the direct copy in the three-argument
 * write.
 */
#include "BypassDelay.h"

void BypassDelay::prepare (int numChannels, int newDelaySamples)
{
    // Negative delays and channel counts clamp to 0; with delaySamples 0 the rings hold no
    // samples.
    delaySamples = juce::jmax (0, newDelaySamples);
    rings.setSize (juce::jmax (0, numChannels), delaySamples);
    reset();
}

void BypassDelay::reset() noexcept
{
    rings.clear();
    writeIndex = 0;
}

int BypassDelay::channelsOf (const juce::AudioBuffer<float>& buffer) const noexcept
{
    return juce::jmin (buffer.getNumChannels(), rings.getNumChannels());
}

void BypassDelay::run (int ch, const float* input, float* output, int numSamples) noexcept
{
    auto* ring = rings.getWritePointer (ch);
    // Each sample is read before it is overwritten, so input and output may alias and what leaves
    // is the input from delaySamples earlier.
    for (int i = 0, index = writeIndex; i < numSamples; ++i)
    {
        const float delayed = ring[index];
        ring[index] = input[i];
        if (output != nullptr)
            output[i] = delayed;
        if (++index == delaySamples)
            index = 0;
    }
}

void BypassDelay::advance (int numSamples) noexcept
{
    // Only reached with delaySamples above 0; the long long sum keeps a very long block from
    // overflowing before the modulo.
    writeIndex = (int) (((long long) writeIndex + numSamples) % delaySamples);
}

void BypassDelay::write (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (delaySamples == 0 || buffer.getNumSamples() <= 0)
        return;

    for (int ch = 0; ch < channelsOf (buffer); ++ch)
        run (ch, buffer.getReadPointer (ch), nullptr, buffer.getNumSamples());
    advance (buffer.getNumSamples());
}

void BypassDelay::write (const juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& delayed, int numSamples) noexcept
{
    const auto n = buffer.getNumSamples();
    numSamples = juce::jlimit (0, juce::jmin (n, delayed.getNumSamples()), numSamples);
    if (delaySamples == 0)
    {
        for (int ch = 0; ch < juce::jmin (channelsOf (buffer), delayed.getNumChannels()); ++ch)
            delayed.copyFrom (ch, 0, buffer, ch, 0, numSamples);
        return;
    }
    if (n <= 0)
        return;

    const auto channels = channelsOf (buffer);
    for (int ch = 0; ch < channels; ++ch)
        run (ch, buffer.getReadPointer (ch), ch < delayed.getNumChannels() ? delayed.getWritePointer (ch) : nullptr, numSamples);
    advance (numSamples);
    // Example: delay 64, block 512, numSamples 240: 240 delayed samples go out, then the other 272
    // are only recorded, so the ring moves 512 in all.
    if (numSamples == n)
        return;
    for (int ch = 0; ch < channels; ++ch)
        run (ch, buffer.getReadPointer (ch) + numSamples, nullptr, n - numSamples);
    advance (n - numSamples);
}

void BypassDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (delaySamples == 0 || buffer.getNumSamples() <= 0)
        return;

    for (int ch = 0; ch < channelsOf (buffer); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        run (ch, samples, samples, buffer.getNumSamples());
    }
    advance (buffer.getNumSamples());
}
