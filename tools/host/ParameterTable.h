#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace korva::host
{
/** What the host knows about one parameter of a loaded plug-in. */
struct ParameterDescription
{
    int index = 0;
    juce::String identifier; // the textual identifier where known, else the VST3 id
    juce::String vst3Id;
    juce::String name, label;
    float defaultValue = 0.0f, value = 0.0f; // normalised
    juce::String defaultText, valueText, minimumText, maximumText;
    int numSteps = 0; // 0 for a continuous parameter
    juce::StringArray valueTexts; // the text of every step of a discrete parameter
    bool automatable = true;
};

/** The parameters of a loaded plug-in: descriptions, and setting a value from its text by
    identifier. An identifier is the textual one (recovered, or hashed the framework's way) or
    the VST3 id in decimal. Message thread. */
class ParameterTable
{
public:
    explicit ParameterTable (juce::AudioPluginInstance& plugin);

    std::vector<ParameterDescription> describe() const;

    /** Sets "identifier=value", the value given as the parameter's own text ("Fish", "On") or
        real value ("50", "-6 dB"). Throws HostError for an unknown identifier or a value that
        the parameter cannot take. */
    void apply (const juce::String& assignment);

    /** Sets "identifier=value" with the value as the raw normalised number a host sends, unchecked:
        any number, "nan", "inf" or "-inf". Throws HostError for an unknown identifier or a value
        that is none of these. */
    void applyRaw (const juce::String& assignment);

private:
    juce::String identifierOf (juce::AudioProcessorParameter& parameter) const;
    juce::AudioProcessorParameter& find (const juce::String& identifier) const;
    static float normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& identifier,
                                     const juce::String& text);

    juce::AudioPluginInstance& plugin;
    std::map<juce::String, juce::String> textualIds;
};
} // namespace korva::host
