#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::host
{
/** State files: exactly the blob a host stores in its project (the hosted plug-in's
    getStateInformation). Message thread. Both throw HostError on failure. */
namespace PluginState
{
void save (juce::AudioPluginInstance& plugin, const juce::String& path);

/** Refuses a file that is not a saved VST3 plug-in state before the plug-in sees it. */
void load (juce::AudioPluginInstance& plugin, const juce::String& path);
} // namespace PluginState
} // namespace korva::host
