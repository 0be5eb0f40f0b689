#include "foundation/dsp/SmoothedGain.h"

#include "foundation/dsp/BlockPieces.h"

#include <algorithm>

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
    // The framework's stage puts one gain per sample of the block it is given on the stack;
    // fixed-size pieces bound that however long the host's block is. The gains are the same.
    constexpr size_t maxPiece = 1024;
    juce::dsp::AudioBlock<float> block (buffer);

    Vostrel::forEachPiece (block.getNumSamples(), maxPiece, [&] (size_t start, size_t length) {
        auto piece = block.getSubBlock (start, length);
        gain.process (juce::dsp::ProcessContextReplacing<float> (piece));
    });
}
