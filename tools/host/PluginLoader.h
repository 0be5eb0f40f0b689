#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace korva::host
{
/** Loads a VST3 bundle through the framework's VST3 hosting. Keep the loader alive as long as
    the instance it made. Message thread only. */
class PluginLoader
{
public:
    PluginLoader();

    /** The first plug-in class of the bundle, created for the given rate and block size.
        Throws HostError when the path does not exist or holds no loadable VST3 plug-in. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& bundlePath, double sampleRate, int blockSize);

    /** Another instance of the plug-in class that load() found last, as a host makes one for a
        new track. Throws HostError when it cannot be made. */
    std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);

    /** The description of the plug-in that load() made last. */
    const juce::PluginDescription& getDescription() const noexcept { return description; }

private:
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace korva::host
