#pragma once

#include "foundation/ProcessorBase.h"
#include "foundation/SilenceGate.h"
#include "quib/NoiseTextureEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The audio processor of "KORVA Quib": a noise texture that follows the input's envelope.

    Audio thread: processBlock, processBlockBypassed. Construction, prepareToPlay and the state
    calls run on threads of the host's choosing; the editor and all timers on the message thread. */
class P : public Vostrel::ProcessorBase, public juce::AudioProcessor
{
public:
    P();
    ~P() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    juce::AudioProcessorValueTreeState parameters;

    /** Read-only views for tests and the editor. */
    const NoiseTextureEngine& getEngine() const noexcept { return engine; }
    bool hasSkippedLastBlock() const noexcept { return gate.hasSkippedLastBlock(); }
    int getEngineRunCount() const noexcept { return engineRunCount; }

private:
    static constexpr int maxMode = 4;
    static constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e6;

    int readMode() const noexcept;
    void resetEngine() noexcept;
    void runEngine (juce::AudioBuffer<float>& buffer, float amount, float rise, float fall) noexcept;

    NoiseTextureEngine engine;

    std::atomic<float>* amountValue = nullptr;
    std::atomic<float>* modeValue = nullptr;
    std::atomic<float>* riseValue = nullptr;
    std::atomic<float>* fallValue = nullptr;

    int preparedBlockSize = 0;
    // Last-seen amount, mode, rise and fall start at -1, which no parameter can hold.
    Vostrel::SilenceGate<4> gate { { -1.0f, -1.0f, -1.0f, -1.0f } };
    int engineMode = -1;
    int engineRunCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P)
};
