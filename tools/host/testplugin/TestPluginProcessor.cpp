/*
 * Implements a stereo test effect whose gain, four-way mode and polarity flag live in a value tree
 * and reach the audio thread through atomic pointers taken once in the constructor. prepareToPlay
 * zeroes a delay ring per output channel and reports that delay as latency. processBlock runs the
 * audio through the rings, then mutes or swaps it by mode and applies gain with optional
 * inversion. The state is saved and restored as XML in a binary blob.
 */
#include "TestPluginProcessor.h"

#include <algorithm>
#include <memory>

namespace korva::hosttest
{
namespace
{
// Same order as the Mode choice's items in createParameterLayout; the parameter's raw float value
// is cast to these.
enum Mode
{
    normal,
    swap,
    mute,
    blocks
};
} // namespace

TestPluginProcessor::TestPluginProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this, nullptr, "Parameters", createParameterLayout())
{
    gainDb = state.getRawParameterValue ("gain");
    mode = state.getRawParameterValue ("mode");
    invert = state.getRawParameterValue ("invert");
}

juce::AudioProcessorValueTreeState::ParameterLayout TestPluginProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-60.0f, 12.0f, 0.1f), 0.0f,
        juce::AudioParameterFloatAttributes().withLabel ("dB").withStringFromValueFunction (
            [] (float value, int) { return juce::String (value, 1); })));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode",
                                                              juce::StringArray { "Normal", "Swap", "Mute", "Blocks" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "invert", 1 }, "Invert", false));
    return layout;
}

const juce::String TestPluginProcessor::getName() const
{
    return JucePlugin_Name;
}

bool TestPluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto input = layout.getMainInputChannelSet();
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
           && (input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo());
}

void TestPluginProcessor::prepareToPlay (double, int maximumBlockSize)
{
    preparedBlockSize = maximumBlockSize;
    // Zero-filled rings make the first latencySamples output samples silent, which is exactly the
    // latency reported below.
    for (auto& line : delayLines)
        line.assign ((size_t) latencySamples, 0.0f);
    delayPosition = 0;
    setLatencySamples (latencySamples);
}

void TestPluginProcessor::releaseResources() {}

void TestPluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    // Blocks mode outputs no audio, only the actual block size in channel 0's first sample and the
    // prepared maximum in channel 1's. For example, a 256-sample block prepared for 512 gives 256
    // and 512.
    if ((int) mode->load() == blocks)
    {
        buffer.clear();
        if (numSamples > 0 && buffer.getNumChannels() >= 2)
        {
            buffer.setSample (0, 0, (float) numSamples);
            buffer.setSample (1, 0, (float) preparedBlockSize);
        }
        return;
    }

    // A mono input fills only channel 0; copying it to channel 1 feeds both outputs.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    const int channels = std::min (buffer.getNumChannels(), (int) delayLines.size());
    for (int channel = 0; channel < channels; ++channel)
    {
        auto& line = delayLines[(size_t) channel];
        // A ring still empty because prepareToPlay has not run passes its channel through
        // undelayed.
        if (line.empty())
            continue;

        auto* samples = buffer.getWritePointer (channel);
        int position = delayPosition;
        for (int i = 0; i < numSamples; ++i)
        {
            // The swap stores the input and emits the sample stored latencySamples earlier, giving
            // a fixed delay with one buffer.
            std::swap (samples[i], line[(size_t) position]);
            position = (position + 1) % latencySamples;
        }
    }
    // Both channels start from the same position, so it advances once per block. From 0, a
    // 20-sample block leaves the next one starting at 20 % 16 = 4.
    delayPosition = (delayPosition + numSamples) % latencySamples;

    // Mute and swap act on the delayed audio, so the rings keep running while muted.
    const auto selectedMode = (int) mode->load();
    if (selectedMode == mute)
    {
        buffer.clear();
        return;
    }

    if (selectedMode == swap && channels == 2)
        for (int i = 0; i < numSamples; ++i)
            std::swap (buffer.getWritePointer (0)[i], buffer.getWritePointer (1)[i]);

    // The bool's raw value is 0 or 1, so 0.5 splits it. For example, -6 dB gives about 0.501, or
    // -0.501 when inverted.
    const float gain = juce::Decibels::decibelsToGain (gainDb->load(), -1000.0f) * (invert->load() >= 0.5f ? -1.0f : 1.0f);
    buffer.applyGain (gain);
}

juce::AudioProcessorEditor* TestPluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

void TestPluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = state.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void TestPluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // XML whose root tag differs from the tree's type leaves the state unchanged.
    if (auto xml = getXmlFromBinary (data, sizeInBytes); xml != nullptr && xml->hasTagName (state.state.getType()))
        state.replaceState (juce::ValueTree::fromXml (*xml));
}
} // namespace korva::hosttest

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new korva::hosttest::TestPluginProcessor();
}
