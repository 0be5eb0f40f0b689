#pragma once

#include "foundation/ParameterText.h"
#include "foundation/ProductDataTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace KorvaMini
{
/** One parameter of a product's table: every identifier has the version hint 1, the floats step
    by 0.01 without skew and use the framework's default text-to-value parsing. */
template <typename Data>
std::unique_ptr<juce::RangedAudioParameter> makeParameter (const ParameterSpec& spec)
{
    const juce::ParameterID id { spec.id, 1 };

    if (spec.kind == ParameterKind::modeChoice)
    {
        juce::StringArray choices;
        for (const auto& mode : Data::modes)
            choices.add (modeSlotName (mode.slot));
        return std::make_unique<juce::AudioParameterChoice> (id, spec.name, choices, (int) spec.defaultValue);
    }

    const auto percent = spec.kind == ParameterKind::percent;
    return std::make_unique<juce::AudioParameterFloat> (
        id, spec.name, juce::NormalisableRange<float> (spec.minimum, spec.maximum, 0.01f, 1.0f), spec.defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel (percent ? "%" : "dB")
            .withStringFromValueFunction (percent ? percentText : decibelText));
}

/** A product's host-visible parameters, in the order of its table. */
template <typename Data>
juce::AudioProcessorValueTreeState::ParameterLayout makeParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : Data::parameters)
        layout.add (makeParameter<Data> (spec));
    return layout;
}
} // namespace KorvaMini
