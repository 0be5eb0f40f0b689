#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace korva::hosttest
{
/** A small effect that exercises what a host has to get right: a float, a choice and a bool
    parameter, a state blob, a generic editor and a reported latency that the audio really
    has. Output = input delayed by latencySamples, times the gain, optionally with the
    channels swapped, muted or the polarity inverted. A mono input is copied to both outputs.

    Threads: processBlock on the audio thread; everything else on the message thread. */
class TestPluginProcessor : public juce::AudioProcessor
{
public:
    static constexpr int latencySamples = 16;

    TestPluginProcessor();

    const juce::String getName() const override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState state;
    std::atomic<float>* gainDb = nullptr;
    std::atomic<float>* mode = nullptr;
    std::atomic<float>* invert = nullptr;

    // One ring of latencySamples per output channel.
    std::array<std::vector<float>, 2> delayLines;
    int delayPosition = 0;
    int preparedBlockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPluginProcessor)
};
} // namespace korva::hosttest
