#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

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

    /** Replaces the tree with any blob that parses; anything else changes nothing. A project is
        untrusted input: a blob too large, or whose text could nest deeper than the framework's
        recursive XML reader can bear on a small stack, is refused before it is parsed. A stored
        value that is not finite or lies outside its parameter's range takes that parameter's
        default. */
    static void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

    /** Blobs above this size are refused (ours take a few hundred bytes). */
    static constexpr int maximumStateBytes = 1 << 20;

    /** Text with more element starts than this is refused: our tree writes one per parameter plus
        its root, and the count bounds the nesting depth whatever the text's quoting, entities or
        malformed parts make of its closing tags. */
    static constexpr int maximumStateElements = 64;

    /** Whether the framework's binary XML wrapper holds text that is safe to parse: within the
        element count, and without a document type declaration (whose entities can expand
        recursively in the reader). */
    static bool isSafeToParse (const void* data, int sizeInBytes) noexcept;

    /** Only a stereo main output is supported; the input side is not examined. */
    static bool isMainOutputStereo (const juce::AudioProcessor::BusesLayout& layouts)
    {
        return ! layouts.outputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }

    /** Input samples keep within this magnitude (+100 dBFS, far above any real signal): one
        finite sample near the float maximum would otherwise overflow the filter states and
        every later output sample would be NaN. */
    static constexpr float maximumInputMagnitude = 1.0e5f;

    /** NaN and infinite input would poison every recursive filter state downstream; such samples
        are replaced by silence, and larger magnitudes than maximumInputMagnitude are clipped to
        it, before processing. */
    static void limitInputSamples (juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* samples = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto x = samples[i];
                if (! std::isfinite (x))
                    samples[i] = 0.0f;
                else if (std::abs (x) > maximumInputMagnitude)
                    samples[i] = std::copysign (maximumInputMagnitude, x);
            }
        }
    }

    /** Output channels beyond the host's input channels (all of them when the input bus is
        disabled) hold whatever the wrapper's scratch buffers held before, often the last block's
        output; they become silence, so that neither the engine nor a bypass passes it on. */
    static void silenceChannelsWithoutInput (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer) noexcept
    {
        for (int ch = juce::jmax (0, processor.getTotalNumInputChannels()); ch < buffer.getNumChannels(); ++ch)
            buffer.clear (ch, 0, buffer.getNumSamples());
    }

    static void copyMonoInputToStereo (const juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer) noexcept
    {
        if (processor.getTotalNumInputChannels() == 1 && processor.getTotalNumOutputChannels() >= 2
            && buffer.getNumChannels() >= 2)
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    }
};
} // namespace Vostrel
