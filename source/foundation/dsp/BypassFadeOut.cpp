/*
 * Carries out the fade from processed to bypassed output: start arms it, keep copies the samples
 * it still covers into its own buffer, and mix blends them into the bypassed block while position
 * runs up to fadeSamples.
 */
#include "BypassFadeOut.h"

#include "foundation/dsp/BypassHandover.h"

void BypassFadeOut::prepare (int numChannels, int newFadeSamples)
{
    fadeSamples = juce::jmax (0, newFadeSamples);
    processed.setSize (juce::jmax (0, numChannels), fadeSamples);
    reset();
}

void BypassFadeOut::reset() noexcept
{
    running = false;
    position = kept = 0;
}

void BypassFadeOut::start() noexcept
{
    running = fadeSamples > 0 && processed.getNumChannels() > 0;
    position = kept = 0;
}

juce::AudioBuffer<float> BypassFadeOut::keep (const juce::AudioBuffer<float>& input) noexcept
{
    const auto channels = juce::jmin (input.getNumChannels(), processed.getNumChannels());
    // A block with fewer channels than prepared keeps nothing; for example, fadeSamples 240 and
    // blocks of 128 keep 128, then 112.
    kept = running && channels == processed.getNumChannels() ? juce::jmin (input.getNumSamples(), fadeSamples - position) : 0;
    for (int ch = 0; ch < channels && kept > 0; ++ch)
        processed.copyFrom (ch, 0, input, ch, 0, kept);
    return { processed.getArrayOfWritePointers(), processed.getNumChannels(), kept };
}

void BypassFadeOut::mix (juce::AudioBuffer<float>& bypassed) noexcept
{
    if (! running)
        return;

    const auto n = juce::jmin (kept, bypassed.getNumSamples());
    for (int ch = 0; ch < juce::jmin (bypassed.getNumChannels(), processed.getNumChannels()); ++ch)
    {
        const auto* from = processed.getReadPointer (ch);
        auto* out = bypassed.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            out[i] += (from[i] - out[i]) * (1.0f - BypassHandover::fadeInGain (position + i, fadeSamples));
    }

    // position moves by the whole block, so the fade ends once fadeSamples have passed; zeroing
    // kept leaves a later mix without a keep nothing to blend.
    position += bypassed.getNumSamples();
    kept = 0;
    running = position < fadeSamples;
}
