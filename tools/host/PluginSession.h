#pragma once

#include "ParameterTable.h"
#include "PluginLoader.h"

#include <memory>

namespace korva::host
{
/** A loaded plug-in with its parameter table: what every sub-command starts from. The plug-in
    is deleted before the loader that made it. Message thread. */
class PluginSession
{
public:
    PluginSession (const juce::String& bundlePath, double sampleRate, int blockSize);

    juce::AudioPluginInstance& getPlugin() noexcept { return *plugin; }
    ParameterTable& getParameters() noexcept { return *parameters; }
    const juce::PluginDescription& getDescription() const noexcept { return loader.getDescription(); }

    /** Loads the state file when one is named, then applies each "identifier=value". */
    void restore (const juce::String& stateFile, const juce::StringArray& assignments);

    /** Deletes the plug-in and makes a fresh instance of it in its place: nothing that the old
        one did carries over. */
    void startAfresh();

private:
    const double sampleRate;
    const int blockSize;
    PluginLoader loader;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<ParameterTable> parameters;
};
} // namespace korva::host
