/*
 * Runs a hand-over block by block: start arms it, capture keeps in dry, from index 0, the delayed
 * dry samples the hand-over still covers, fadeIn scales the processing's input from position, and
 * mix adds the kept samples back and advances position by the block length. The hand-over ends
 * once position reaches holdSamples + fadeSamples, the dry buffer's length.
 */
#include "BypassHandover.h"

void BypassHandover::prepare (int numChannels, int newHoldSamples, int newFadeSamples)
{
    holdSamples = juce::jmax (0, newHoldSamples);
    fadeSamples = juce::jmax (0, newFadeSamples);
    dry.setSize (juce::jmax (0, numChannels), holdSamples + fadeSamples);
    reset();
}

void BypassHandover::reset() noexcept
{
    running = false;
    position = captured = 0;
}

void BypassHandover::start() noexcept
{
    // With no fade there is nothing to hand over, so start leaves the hand-over stopped.
    running = fadeSamples > 0;
    position = captured = 0;
}

void BypassHandover::capture (BypassDelay& delay, const juce::AudioBuffer<float>& input) noexcept
{
    // Example: hold 64, fade 128 and a 256-sample block keep min (256, 192) = 192 samples.
    captured = running ? juce::jmin (input.getNumSamples(), dry.getNumSamples() - position) : 0;
    if (captured > 0)
        delay.write (input, dry, captured);
    else
        delay.write (input);
}

void BypassHandover::capture (const juce::AudioBuffer<float>& delayed, int numSamples) noexcept
{
    captured = running ? juce::jmin (numSamples, delayed.getNumSamples(), dry.getNumSamples() - position) : 0;
    for (int ch = 0; ch < juce::jmin (delayed.getNumChannels(), dry.getNumChannels()) && captured > 0; ++ch)
        dry.copyFrom (ch, 0, delayed, ch, 0, captured);
}

void BypassHandover::fadeIn (juce::AudioBuffer<float>& input) const noexcept
{
    if (! running || position >= fadeSamples)
        return;

    // Samples past the end of the fade are left at gain 1.
    const auto n = juce::jmin (input.getNumSamples(), fadeSamples - position);
    for (int ch = 0; ch < input.getNumChannels(); ++ch)
    {
        auto* samples = input.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            samples[i] *= fadeInGain (position + i, fadeSamples);
    }
}

void BypassHandover::mix (juce::AudioBuffer<float>& processed) noexcept
{
    if (! running)
        return;

    const auto n = juce::jmin (captured, processed.getNumSamples());
    for (int ch = 0; ch < juce::jmin (processed.getNumChannels(), dry.getNumChannels()); ++ch)
    {
        const auto* in = dry.getReadPointer (ch);
        auto* out = processed.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] += in[i] * (1.0f - fadeInGain (position + i - holdSamples, fadeSamples));
    }

    position += processed.getNumSamples();
    captured = 0;
    running = position < dry.getNumSamples();
}
