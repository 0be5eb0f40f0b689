#include "quib/P.h"

#include "editor/UI.h"

#include "foundation/Parameters.h"
#include "foundation/PluginState.h"

#include <cmath>

namespace
{
// A NaN can reach a raw value from a damaged state blob or a host (the framework's ranges pass
// it through); like a missing parameter it reads as the default, so it cannot poison the output.
float readOr (const std::atomic<float>* value, float fallback) noexcept
{
    const auto v = value != nullptr ? value->load() : fallback;
    return std::isfinite (v) ? v : fallback;
}
} // namespace

P::P()
    : Vostrel::ProcessorBase (this, &parameters),
      juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), KorvaMini::Parameters::createParamLayout())
{
    setDefaultEditorSize (500, 550);

    amountValue = parameters.getRawParameterValue ("amount");
    modeValue = parameters.getRawParameterValue ("mode");
    riseValue = parameters.getRawParameterValue ("rise");
    fallValue = parameters.getRawParameterValue ("fall");
}

P::~P() = default;

const juce::String P::getName() const { return "KORVA Quib"; }

int P::readMode() const noexcept
{
    return juce::jlimit (0, maxMode, juce::roundToInt (readOr (modeValue, 0.0f)));
}

void P::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate the filters cannot be designed for leaves the processor unprepared: it then passes
    // audio through untouched instead of running a chain of non-finite coefficients.
    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
    {
        preparedBlockSize = 0;
        return;
    }

    preparedBlockSize = juce::jmax (0, samplesPerBlock);
    engine.prepare ((int) sampleRate, preparedBlockSize, getTotalNumOutputChannels());
    engine.setEnvelopeLimits (1.0f, 1.0f);
    engine.reset (true);
    engineMode = readMode();
    engine.setMode ((unsigned int) engineMode);

    if (getLatencySamples() != 0)
        setLatencySamples (0);
}

void P::releaseResources() {}

void P::resetEngine() noexcept
{
    engine.reset (true);
    engineMode = readMode();
    engine.setMode ((unsigned int) engineMode);
}

void P::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    Vostrel::PluginState::copyMonoInputToStereo (*this, buffer);
    Vostrel::PluginState::replaceNonFiniteSamples (buffer);

    const bool silent = Vostrel::isBlockSilent (buffer);
    const auto amount = readOr (amountValue, 0.0f);
    const auto mode = readOr (modeValue, 0.0f);
    const auto rise = readOr (riseValue, 100.0f);
    const auto fall = readOr (fallValue, 36.0f);

    const bool skip = gate.beginBlock (*this, preparedBlockSize, silent, { amount, mode, rise, fall },
                                       [this] { resetEngine(); });

    // Before prepareToPlay the engine's buffers are unsized: the block passes unchanged.
    if (skip || preparedBlockSize == 0 || buffer.getNumChannels() < 2)
        return;

    runEngine (buffer, amount, rise, fall);
    gate.endBlock (buffer);
}

void P::runEngine (juce::AudioBuffer<float>& buffer, float amount, float rise, float fall) noexcept
{
    ++engineRunCount;

    const auto mode = readMode();
    if (mode != engineMode)
    {
        engine.setMode ((unsigned int) mode);
        engineMode = mode;
    }

    engine.setFilterTargets (21500.0f, 10.0f);
    engine.setNoisePlacement (1);
    engine.setAmount (amount * 0.01f);
    engine.setRiseFall (rise, fall);
    engine.setLevel (rise >= 0.0f ? std::exp2 (juce::jmin (rise, 200.0f) * 0.005f - 0.5f) : 0.70710677f);

    // A host block longer than prepared is processed in prepared-size pieces.
    const auto numSamples = buffer.getNumSamples();
    if (numSamples <= preparedBlockSize)
    {
        engine.process (buffer);
        return;
    }

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                        juce::jmin (preparedBlockSize, numSamples - start));
        engine.process (piece);
    }
}

void P::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    audioActive.exchange (false);
    Vostrel::PluginState::copyMonoInputToStereo (*this, buffer);
}

double P::getTailLengthSeconds() const { return 0.0; }
bool P::acceptsMidi() const { return false; }
bool P::producesMidi() const { return false; }
bool P::hasEditor() const { return true; }
int P::getNumPrograms() { return 1; }
int P::getCurrentProgram() { return 0; }
void P::setCurrentProgram (int) {}
const juce::String P::getProgramName (int) { return {}; }
void P::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* P::createEditor() { return new UI (*this); }

void P::getStateInformation (juce::MemoryBlock& destData) { Vostrel::PluginState::save (parameters, destData); }

void P::setStateInformation (const void* data, int sizeInBytes)
{
    Vostrel::PluginState::restore (parameters, data, sizeInBytes);
}

bool P::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return Vostrel::PluginState::isMainOutputStereo (layouts);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new P(); }
