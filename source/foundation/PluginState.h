#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Vostrel
{
/** Helpers every product processor shares: the state blob, the layout rule and the
    mono-to-stereo copy. */
struct PluginState
{
    /** The parameter tree as XML inside the framework's binary wrapper. */
    static void save (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
    {
        if (auto xml = parameters.copyState().createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destData);
    }

    /** Replaces the tree with any blob that parses; anything else changes nothing. */
    static void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 0)
            return;

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }

    /** Only a stereo main output is supported; the input side is not examined. */
    static bool isMainOutputStereo (const juce::AudioProcessor::BusesLayout& layouts)
    {
        return ! layouts.outputBuses.isEmpty()
            && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    /** NaN and infinite input would poison every recursive filter state downstream; such samples
        are replaced by silence before processing. */
    static void replaceNonFiniteSamples (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }

    static void copyMonoInputToStereo (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer) noexcept
    {
        if (processor.getTotalNumInputChannels() == 1 && processor.getTotalNumOutputChannels() >= 2
            && buffer.getNumChannels() >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    }
};
} // namespace Vostrel
