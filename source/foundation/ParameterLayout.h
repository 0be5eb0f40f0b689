#pragma once

#include "foundation/ParameterText.h"
#include "foundation/ProductDataTypes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <utility>

namespace KorvaMini
{
/** A parameter that keeps its value when it is handed a NaN normalised value, which the
    framework's ranges pass through into the parameter, the tree and the next saved state (they
    clamp an infinity to a range end before it gets here). Every finite value converts exactly as
    the framework's own range does. */
template <typename Base>
class FiniteValueParameter final : public Base
{
public:
    template <typename... Args>
    explicit FiniteValueParameter (Args&&... args) : Base (std::forward<Args> (args)...),
                                                     finiteRange (makeFiniteRange())
    {}

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return finiteRange; }

private:
    float currentValue() const noexcept
    {
        if constexpr (std::is_base_of_v<juce::AudioParameterChoice, Base>)
            return (float) this->getIndex();
        else
            return this->get();
    }

    // Only the conversion from 0..1 changes: the framework's setValue passes every host value
    // through it, so a non-finite one becomes the present value before it is stored. The other
    // conversions are the framework's range's own.
    juce::NormalisableRange<float> makeFiniteRange() const
    {
        const auto original = Base::getNormalisableRange();
        juce::NormalisableRange<float> guarded (
            original.start, original.end,
            [this, original] (float, float, float proportion) {
                return std::isfinite (proportion) ? original.convertFrom0to1 (proportion) : currentValue();
            },
            [original] (float, float, float v) { return original.convertTo0to1 (v); },
            [original] (float, float, float v) { return original.snapToLegalValue (v); });
        guarded.interval = original.interval;
        guarded.skew = original.skew;
        guarded.symmetricSkew = original.symmetricSkew;
        return guarded;
    }

    juce::NormalisableRange<float> finiteRange;
};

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
        return std::make_unique<FiniteValueParameter<juce::AudioParameterChoice>> (id, spec.name, choices,
                                                                                   (int) spec.defaultValue);
    }

    const auto percent = spec.kind == ParameterKind::percent;
    return std::make_unique<FiniteValueParameter<juce::AudioParameterFloat>> (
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
