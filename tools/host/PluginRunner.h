#pragma once

#include "BlockSizes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace korva::host
{
/** Runs audio through a loaded plug-in in blocks. The constructor picks the main bus layout for
    the input and prepares the plug-in for blocks of up to `blockSize` samples; the destructor
    releases it.

    Threads: construct and destroy on the message thread; process() may then run on another
    (audio) thread and allocates nothing. */
class PluginRunner
{
public:
    /** Uses the plug-in's main input layout of `inputChannels` channels when it takes one;
        otherwise keeps its default layout, a mono input then feeding every input channel.
        inputChannels 0 keeps the default layout and feeds silence. Throws HostError when the
        plug-in cannot take the input. */
    PluginRunner (juce::AudioPluginInstance& plugin, int inputChannels, double sampleRate, int blockSize, bool offline);

    enum class DisabledInput
    {
        tag
    };
    /** Disables the plug-in's main input bus, as a host that routes no audio into an effect does,
        and prepares it; every block then carries no input. Throws HostError when the plug-in
        refuses that layout. */
    PluginRunner (juce::AudioPluginInstance& plugin, DisabledInput, double sampleRate, int blockSize, bool offline);
    ~PluginRunner();

    int getNumOutputChannels() const noexcept { return outputChannels; }
    int getNumInputChannels() const noexcept { return inputChannels; }
    int getLatencySamples() const { return plugin.getLatencySamples(); }

    /** Processes input[inputStart, +numSamples) into output[outputStart, +numSamples) in blocks of
        the prepared size. */
    void process (const juce::AudioBuffer<float>& input, int inputStart, juce::AudioBuffer<float>& output, int outputStart,
                  int numSamples) noexcept;

    /** The whole of `input` through the plug-in, block by block. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input);

    /** The same in blocks of the lengths that `sizes` gives, each cut to the prepared size;
        beforeBlock (when given) is called with the start sample of every block before it is
        processed, as a host applies its automation at the start of a block. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, BlockSizes& sizes,
                                     const std::function<void (int startSample)>& beforeBlock = {});

    /** Lets render() deliver blocks of up to `samples`, more than the plug-in was prepared for,
        as a broken host does. Message thread, before processing. */
    void allowBlocksUpTo (int samples);

    /** The blocks processed since construction. */
    int getBlockCount() const noexcept { return blockCount; }

private:
    void processBlock (const juce::AudioBuffer<float>& input, int inputStart, juce::AudioBuffer<float>& output, int outputStart,
                       int numSamples) noexcept;

    juce::AudioPluginInstance& plugin;
    void prepare (double sampleRate, bool offline);

    const int inputChannels, blockSize;
    int longestBlock = blockSize;
    int pluginInputChannels = 0, outputChannels = 0, blockCount = 0;
    juce::AudioBuffer<float> work;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (PluginRunner)
};
} // namespace korva::host
