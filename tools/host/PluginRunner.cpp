/*
 * Drives a hosted plug-in block by block. The constructors first settle the main input bus, either
 * to the requested channel count or disabled. prepare() then fixes the output channel count,
 * prepares the plug-in and sizes one shared work buffer. Every block is copied into that buffer,
 * processed in place with an empty MIDI buffer, and copied out. process() always cuts at the
 * prepared block size, while render() cuts at what BlockSizes yields, capped by longestBlock.
 */
#include "PluginRunner.h"

#include "HostError.h"
#include "MessageLoop.h"

#include <algorithm>

namespace korva::host
{
namespace
{
// Counts 1 and 2 map to mono and stereo; any other count maps to the framework's canonical set for
// that many channels.
juce::AudioChannelSet channelSetFor (int channels)
{
    return channels == 1   ? juce::AudioChannelSet::mono()
           : channels == 2 ? juce::AudioChannelSet::stereo()
                           : juce::AudioChannelSet::canonicalChannelSet (channels);
}
} // namespace

PluginRunner::PluginRunner (juce::AudioPluginInstance& pluginToRun, int inputChannelsToFeed, double sampleRate,
                            int blockSizeToUse, bool offline)
    : plugin (pluginToRun),
      inputChannels (inputChannelsToFeed),
      blockSize (blockSizeToUse)
{
    if (inputChannels > 0)
    {
        if (plugin.getBusCount (true) == 0)
            throw HostError ("the plug-in takes no audio input");

        auto wanted = plugin.getBusesLayout();
        wanted.getChannelSet (true, 0) = channelSetFor (inputChannels);
        // The layout is changed only when it differs and the plug-in accepts it. Otherwise the
        // default stays, and the checks below decide whether the input still fits.
        if (wanted != plugin.getBusesLayout() && plugin.checkBusesLayoutSupported (wanted))
            plugin.setBusesLayout (wanted);

        const int mainInput = plugin.getBus (true, 0)->getNumberOfChannels();
        if (mainInput == 0)
            throw HostError ("the plug-in's main input is disabled");
        // A mono input fits any main input width, because processBlock copies channel 0 into every
        // plug-in input channel. Input 1 against a 2-channel bus passes; input 2 against a
        // 6-channel bus throws.
        if (mainInput != inputChannels && inputChannels != 1)
            throw HostError ("the plug-in takes a " + std::to_string (mainInput) + "-channel input, not "
                             + std::to_string (inputChannels) + " channels");
        pluginInputChannels = mainInput;
    }

    prepare (sampleRate, offline);
}

PluginRunner::PluginRunner (juce::AudioPluginInstance& pluginToRun, DisabledInput, double sampleRate, int blockSizeToUse,
                            bool offline)
    : plugin (pluginToRun),
      inputChannels (0),
      blockSize (blockSizeToUse)
{
    if (plugin.getBusCount (true) == 0)
        throw HostError ("the plug-in takes no audio input");

    auto wanted = plugin.getBusesLayout();
    wanted.getChannelSet (true, 0) = juce::AudioChannelSet::disabled();
    // Fails when setBusesLayout reports refusal, and also when the bus still reads as enabled
    // afterwards. pluginInputChannels stays 0, so no input is ever copied in.
    if (! plugin.setBusesLayout (wanted) || plugin.getBus (true, 0)->isEnabled())
        throw HostError ("the plug-in refuses a layout with its main input disabled");

    prepare (sampleRate, offline);
}

void PluginRunner::prepare (double sampleRate, bool offline)
{
    // Only the main output bus counts, and its width is 0 when the plug-in has no output bus.
    outputChannels = plugin.getBusCount (false) > 0 ? plugin.getBus (false, 0)->getNumberOfChannels() : 0;
    if (outputChannels == 0)
        throw HostError ("the plug-in has no audio output");

    plugin.setNonRealtime (offline);
    plugin.prepareToPlay (sampleRate, blockSize);
    // A plug-in reports the latency it chose in prepareToPlay through the message loop.
    settleMessages (100);
    // The plug-in processes in place, so the buffer needs as many channels as the wider side
    // across all buses: 2 inputs and 6 outputs give 6 channels of blockSize samples.
    work.setSize (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    // Reserving MIDI space now keeps processing from allocating later.
    midi.ensureSize (256);
}

void PluginRunner::allowBlocksUpTo (int samples)
{
    // Never below the prepared size. The work buffer grows now so that longer blocks fit during
    // render without allocating.
    longestBlock = std::max (blockSize, samples);
    work.setSize (work.getNumChannels(), longestBlock);
}

PluginRunner::~PluginRunner()
{
    plugin.releaseResources();
}

void PluginRunner::processBlock (const juce::AudioBuffer<float>& input, int inputStart, juce::AudioBuffer<float>& output,
                                 int outputStart, int n) noexcept
{
    // Wraps the work buffer's channels at length n without allocating; n must not exceed the work
    // buffer's length.
    juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), work.getNumChannels(), n);
    // Clearing zeroes every channel that gets no input, so audio left over from the previous block
    // is not processed again.
    block.clear();
    for (int channel = 0; channel < pluginInputChannels; ++channel)
        block.copyFrom (channel, 0, input, inputChannels == 1 ? 0 : channel, inputStart, n);

    // Cleared each block so that events the plug-in wrote into it are not sent back.
    midi.clear();
    plugin.processBlock (block, midi);
    ++blockCount;

    // Only channels present on both sides are copied; any extra output channels are left
    // untouched.
    for (int channel = 0; channel < std::min (outputChannels, output.getNumChannels()); ++channel)
        output.copyFrom (channel, outputStart, block, channel, 0, n);
}

void PluginRunner::process (const juce::AudioBuffer<float>& input, int inputStart, juce::AudioBuffer<float>& output,
                            int outputStart, int numSamples) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // The last block may be shorter: 1000 samples at 256 give 256, 256, 256 and 232.
        const int n = std::min (blockSize, numSamples - done);
        processBlock (input, inputStart + done, output, outputStart + done, n);
        done += n;
    }
}

juce::AudioBuffer<float> PluginRunner::render (const juce::AudioBuffer<float>& input)
{
    auto sizes = BlockSizes::fixed (blockSize);
    return render (input, sizes);
}

juce::AudioBuffer<float> PluginRunner::render (const juce::AudioBuffer<float>& input, BlockSizes& sizes,
                                               const std::function<void (int)>& beforeBlock)
{
    // The output has the plug-in's main output width and the input's length, and the loop writes
    // every sample of it.
    juce::AudioBuffer<float> output (outputChannels, input.getNumSamples());
    output.clear();
    for (int done = 0; done < input.getNumSamples();)
    {
        if (beforeBlock)
            beforeBlock (done);
        // next() is told how many samples remain, and its answer is capped at longestBlock: 4096
        // with longestBlock 512 gives a 512-sample block.
        const int n = std::min (longestBlock, sizes.next (input.getNumSamples() - done));
        processBlock (input, done, output, done, n);
        done += n;
    }
    return output;
}
} // namespace korva::host
