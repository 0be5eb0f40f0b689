#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::test
{
/** Sets a parameter of a product's processor (anything with a public parameter tree named
    parameters) to a plain value, as a host would, notifying listeners. */
template <typename Processor>
void setParameter (Processor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The raw (plain) value the processor reads on the audio thread. */
template <typename Processor>
float parameterValue (Processor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
} // namespace korva::test
