#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace KorvaMini
{
/** Defines a product's host-visible parameters. Each product compiles its own body. */
class Parameters
{
public:
    static juce::AudioProcessorValueTreeState::ParameterLayout createParamLayout();
};
} // namespace KorvaMini
