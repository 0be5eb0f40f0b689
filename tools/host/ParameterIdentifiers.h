#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace korva::host
{
/** A plug-in built on the framework exposes each parameter to VST3 under a number derived from
    its textual identifier (the string's hash with the sign bit cleared), so a VST3 host sees
    only the number. The text comes back from the state such a plug-in saves when that state is
    a parameter tree: its elements carry the identifiers as "id" attributes. Message thread. */
class ParameterIdentifiers
{
public:
    /** The VST3 parameter id, in decimal, that the framework's wrapper gives `textualId`. */
    static juce::String vst3IdFor (const juce::String& textualId);

    /** VST3 id -> textual identifier, for every identifier found in the plug-in's state that
        maps to one of its parameters; empty when the state holds no such XML. */
    static std::map<juce::String, juce::String> recover (juce::AudioPluginInstance& plugin);
};
} // namespace korva::host
