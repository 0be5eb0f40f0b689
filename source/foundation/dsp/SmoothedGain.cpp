#include "foundation/dsp/SmoothedGain.h"

SmoothedGain::SmoothedGain()
{
    gain.setRampDurationSeconds (double (0.05f));
}

void SmoothedGain::prepare (int sampleRate, int blockSize, int numChannels)
{
    gain.prepare ({ double (sampleRate), juce::uint32 (juce::jmax (0, blockSize)), juce::uint32 (juce::jmax (0, numChannels)) });
}

void SmoothedGain::reset() noexcept
{
    gain.reset();
}

void SmoothedGain::setGainLinear (float newGain) noexcept
{
    gain.setGainLinear (newGain);
}

void SmoothedGain::setGainDecibels (float decibels) noexcept
{
    gain.setGainDecibels (decibels);
}

void SmoothedGain::process (juce::AudioBuffer<float>& buffer) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer);
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}
