/*
 * Builds the plugin's parameter layout for the value-tree state: a five-entry mode choice that
 * defaults to its first entry, plus the percent parameters amount (0 to 100, default 0), rise (0
 * to 200, default 100) and fall (0 to 200, default 36), all at parameter version 1.
 */
#include "foundation/Parameters.h"
#include "foundation/ParameterText.h"

namespace KorvaMini
{
namespace
{
std::unique_ptr<juce::AudioParameterFloat> percentParameter (const char* id, const char* name,
                                                             float maximum, float defaultValue)
{
    // Linear range from 0 to maximum in 0.01 steps (skew 1.0), labelled % and shown as text
    // through percentText.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (0.0f, maximum, 0.01f, 1.0f),
        defaultValue, juce::AudioParameterFloatAttributes().withLabel ("%").withStringFromValueFunction (percentText));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout Parameters::createParamLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterChoice> (
                    juce::ParameterID { "mode", 1 }, "Mode",
                    juce::StringArray { "Egg", "Chicken", "Fish", "Mushroom", "Pizza" }, 0),
                percentParameter ("amount", "Quib", 100.0f, 0.0f));

    layout.add (percentParameter ("rise", "Rise", 200.0f, 100.0f),
                percentParameter ("fall", "Fall", 200.0f, 36.0f));

    return layout;
}
} // namespace KorvaMini
