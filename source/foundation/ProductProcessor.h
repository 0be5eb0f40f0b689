#pragma once

#include "foundation/ProcessorBase.h"
#include "foundation/SilenceGate.h"
#include "foundation/dsp/BlockPieces.h"
#include "foundation/dsp/BypassDelay.h"
#include "foundation/dsp/BypassFadeOut.h"
#include "foundation/dsp/BypassHandover.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#ifndef KORVA_PRODUCT_DATA_HEADER
#error "compiled per product: define KORVA_PRODUCT_DATA_HEADER and KORVA_PRODUCT_DATA (korva_add_product does)"
#endif
#include KORVA_PRODUCT_DATA_HEADER

namespace KorvaMini
{
/** The data of the product this library is built for. */
using ProductData = KORVA_PRODUCT_DATA;

/** What every product's processor P shares: bases, buses, the parameter tree from the product's
    layout, state save and restore, the layout rule, the programs, the reported latency and the
    whole block road around the engine: mono-to-stereo copy, the silence gate, the engine reset
    after a pause, the bypassed path delayed by the latency, and the fades between the two when
    bypass is switched on or off. A product's P derives from it, owns its engine and fills in
    the four engine steps below.

    Compiled into each product with that product's data. Audio thread: processBlock,
    processBlockBypassed and the engine steps called from them; construction, prepareToPlay and
    the state calls on threads of the host's choosing. */
class ProductProcessor : public Vostrel::ProcessorBase, public juce::AudioProcessor
{
public:
    static constexpr int numParameters = (int) ProductData::parameters.size();
    static constexpr int numModes = (int) ProductData::modes.size();

    /** The raw value of every parameter, in the order of ProductData::parameters. */
    using Values = std::array<float, (size_t) numParameters>;

    ~ProductProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    /** Defined by the shared editor, which is compiled into the same product. */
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

    /** Read-only views for tests. */
    bool hasSkippedLastBlock() const noexcept { return gate.hasSkippedLastBlock(); }
    int getEngineRunCount() const noexcept { return engineRunCount; }

protected:
    ProductProcessor();

    /** Index of a parameter in Values. */
    static constexpr int valueIndex (const char* parameterID) noexcept
    {
        return parameterIndex (ProductData::parameters, parameterID);
    }

    /** Every parameter's raw value; a missing or non-finite one reads as its default. */
    Values readValues() const noexcept;

    /** The mode index from the raw "mode" value, rounded and held within the product's modes. */
    int readMode() const noexcept;
    /** What the engine runs in a mode index. */
    static int engineModeOf (int modeIndex) noexcept { return ProductData::modes[(size_t) modeIndex].engineMode; }

    int getPreparedBlockSize() const noexcept { return preparedBlockSize; }

    /** Runs the block in pieces of at most the prepared size (the whole block when it fits). */
    template <typename Process>
    void forEachPreparedPiece (juce::AudioBuffer<float>& buffer, Process&& process)
    {
        Vostrel::forEachPiece (buffer, preparedBlockSize, process);
    }

private:
    /** prepareToPlay on a usable rate: size and reset the engine, set its mode. */
    virtual void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) = 0;
    /** After a pause of the audio-running flag or a skipped block. */
    virtual void resetEngine() noexcept = 0;
    /** Setters and processing of one block that the gate lets through (at least two channels). */
    virtual void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept = 0;
    /** The latency to report after prepareEngine. */
    virtual int getEngineLatency() const noexcept { return 0; }

    /** Latency, bypass delay and hand-over for a prepared engine (latency 0 when unprepared). */
    void prepareBypass (int latency, double sampleRate);
    /** The processing of the first bypassed samples, on a copy kept of them, while it fades out;
        bypassed holds the same samples after the bypass delay. */
    void runEngineFadingOut (juce::AudioBuffer<float>& kept, const juce::AudioBuffer<float>& bypassed) noexcept;

    static constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e6;
    /** The fades between bypassed and processed signal, either way: long enough that the
        engine's start and the difference between the two signals make no click, short enough
        that the switch still sounds immediate. */
    static constexpr double handoverFadeSeconds = 0.005;

    std::array<std::atomic<float>*, (size_t) numParameters> rawValues {};
    int preparedBlockSize = 0;
    // The last-seen values start below every range, so the first silent block counts as a change.
    Vostrel::SilenceGate<(size_t) numParameters> gate { impossibleValues() };
    int engineRunCount = 0;
    // The bypassed signal, delayed by the latency; the processing path keeps it filled.
    BypassDelay bypassDelay;
    BypassHandover handover;
    BypassFadeOut fadeOut;
    bool bypassedLastBlock = false;
    // A switch to bypass fades the processing out only when it gave the output before.
    bool engineRanLastBlock = false;

    static Values impossibleValues() noexcept;

    JUCE_DECLARE_NON_COPYABLE (ProductProcessor)
};
} // namespace KorvaMini
