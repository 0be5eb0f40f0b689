#include "foundation/ProductProcessor.h"

#include "foundation/Parameters.h"
#include "foundation/PluginState.h"

#include <cmath>
#include <utility>

namespace KorvaMini
{
namespace
{
// A NaN can reach a raw value from a damaged state blob or a host (the framework's ranges pass
// it through); like a missing parameter it reads as the default, so it cannot poison the output.
float readOr (const std::atomic<float>* value, float fallback) noexcept
{
    const auto v = value != nullptr ? value->load() : fallback;
    return std::isfinite (v) ? v : fallback;
}

static_assert (ProductData::modes.size() > 0, "a product offers at least one mode");
static_assert (sameText (ProductData::parameters[0].id, ParameterIds::mode)
                   && sameText (ProductData::parameters[1].id, ParameterIds::amount),
               "every product starts with \"mode\" and \"amount\"");
static_assert (sameText (ProductData::productName, KORVA_PRODUCT_NAME), "the build's product name is the data's");
} // namespace

ProductProcessor::ProductProcessor()
    : Vostrel::ProcessorBase (this, &parameters),
      juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("Parameters"), Parameters::createParamLayout())
{
    setDefaultEditorSize (500, 550);

    for (size_t i = 0; i < rawValues.size(); ++i)
        rawValues[i] = parameters.getRawParameterValue (ProductData::parameters[i].id);

    markProcessorConstructed();
}

ProductProcessor::~ProductProcessor()
{
    stopAudioTimer();
}

ProductProcessor::Values ProductProcessor::impossibleValues() noexcept
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto& spec = ProductData::parameters[i];
        values[i] = (spec.kind == ParameterKind::modeChoice ? 0.0f : spec.minimum) - 1.0f;
    }
    return values;
}

ProductProcessor::Values ProductProcessor::readValues() const noexcept
{
    Values values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = readOr (rawValues[i], ProductData::parameters[i].defaultValue);
    return values;
}

int ProductProcessor::readMode() const noexcept
{
    constexpr auto mode = (size_t) valueIndex (ParameterIds::mode);
    return juce::jlimit (0, numModes - 1,
                         juce::roundToInt (readOr (rawValues[mode], ProductData::parameters[mode].defaultValue)));
}

const juce::String ProductProcessor::getName() const
{
    return ProductData::productName;
}

void ProductProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate the filters cannot be designed for leaves the processor unprepared: it then passes
    // audio through untouched instead of running a chain of non-finite coefficients.
    if (! (sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate))
    {
        preparedBlockSize = 0;
        prepareBypass (0, 0.0);
        return;
    }

    preparedBlockSize = juce::jmax (0, samplesPerBlock);
    prepareEngine ((int) sampleRate, preparedBlockSize, getTotalNumOutputChannels());
    // Unprepared (no block size), blocks pass through undelayed.
    prepareBypass (preparedBlockSize > 0 ? getEngineLatency() : 0, sampleRate);
}

void ProductProcessor::prepareBypass (int latency, double sampleRate)
{
    if (getLatencySamples() != latency)
        setLatencySamples (latency);

    const auto channels = getTotalNumOutputChannels();
    bypassDelay.prepare (channels, latency);
    const auto fade = juce::roundToInt (handoverFadeSeconds * sampleRate);
    handover.prepare (channels, latency, fade);
    fadeOut.prepare (channels, fade);
    bypassedLastBlock = engineRanLastBlock = false;
}

void ProductProcessor::releaseResources() {}

void ProductProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    Vostrel::PluginState::silenceChannelsWithoutInput (*this, buffer);
    Vostrel::PluginState::copyMonoInputToStereo (*this, buffer);
    Vostrel::PluginState::limitInputSamples (buffer);

    // After bypassed blocks the engine starts from reset while the music plays: its input fades
    // in and the bypassed signal fills in what it does not give yet. The bypass delay always
    // holds the latest input, so a switch to bypass continues in time.
    if (std::exchange (bypassedLastBlock, false))
    {
        fadeOut.reset();
        handover.start();
    }
    handover.capture (bypassDelay, buffer);

    const bool silent = Vostrel::isBlockSilent (buffer);
    const auto values = readValues();

    const bool skip = gate.beginBlock (*this, preparedBlockSize, silent, values, [this] { resetEngine(); });
    handover.fadeIn (buffer);

    // Before prepareToPlay the engine's buffers are unsized: the block passes unchanged.
    engineRanLastBlock = ! skip && preparedBlockSize != 0 && buffer.getNumChannels() >= 2;
    if (engineRanLastBlock)
    {
        ++engineRunCount;
        runEngine (buffer, values);
        gate.endBlock (buffer);
    }

    handover.mix (buffer);
}

void ProductProcessor::runEngineFadingOut (juce::AudioBuffer<float>& kept, const juce::AudioBuffer<float>& bypassed) noexcept
{
    Vostrel::PluginState::limitInputSamples (kept);
    // A hand-over that has not ended goes on in the processed signal being faded out.
    handover.capture (bypassed, kept.getNumSamples());
    handover.fadeIn (kept);
    runEngine (kept, readValues());
    handover.mix (kept);
}

void ProductProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    clearAudioActive();
    Vostrel::PluginState::silenceChannelsWithoutInput (*this, buffer);
    Vostrel::PluginState::copyMonoInputToStereo (*this, buffer);
    if (! std::exchange (bypassedLastBlock, true) && std::exchange (engineRanLastBlock, false))
        fadeOut.start();

    auto kept = fadeOut.keep (buffer);
    bypassDelay.process (buffer);
    if (kept.getNumSamples() > 0)
        runEngineFadingOut (kept, buffer);
    fadeOut.mix (buffer);
    if (! fadeOut.isRunning())
        handover.reset();
}

double ProductProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool ProductProcessor::acceptsMidi() const
{
    return false;
}
bool ProductProcessor::producesMidi() const
{
    return false;
}
bool ProductProcessor::hasEditor() const
{
    return true;
}
int ProductProcessor::getNumPrograms()
{
    return 1;
}
int ProductProcessor::getCurrentProgram()
{
    return 0;
}
void ProductProcessor::setCurrentProgram (int) {}
const juce::String ProductProcessor::getProgramName (int)
{
    return {};
}
void ProductProcessor::changeProgramName (int, const juce::String&) {}

void ProductProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    Vostrel::PluginState::save (parameters, destData);
}

void ProductProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    Vostrel::PluginState::restore (parameters, data, sizeInBytes);
}

bool ProductProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return Vostrel::PluginState::isMainOutputStereo (layouts);
}
} // namespace KorvaMini
