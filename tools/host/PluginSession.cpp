/*
 * Holds a loaded plug-in and the parameter table bound to it. It can restore a saved state plus
 * parameter assignments, or swap in a fresh instance of the same plug-in class.
 */
#include "PluginSession.h"

#include "PluginState.h"

namespace korva::host
{
// Members initialise in declaration order, so the rate, block size and loader are ready before
// load() runs.
PluginSession::PluginSession (const juce::String& bundlePath, double sampleRateToUse, int blockSizeToUse)
    : sampleRate (sampleRateToUse),
      blockSize (blockSizeToUse),
      plugin (loader.load (bundlePath, sampleRate, blockSize)),
      parameters (std::make_unique<ParameterTable> (*plugin))
{}

void PluginSession::restore (const juce::String& stateFile, const juce::StringArray& assignments)
{
    // The state loads first so that the assignments override values from the file.
    if (stateFile.isNotEmpty())
        PluginState::load (*plugin, stateFile);
    for (const auto& assignment : assignments)
        parameters->apply (assignment);
}

void PluginSession::startAfresh()
{
    // The table goes before the plug-in it refers to, and the old instance is deleted before the
    // new one is made.
    parameters.reset();
    plugin.reset();
    plugin = loader.createInstance (sampleRate, blockSize);
    parameters = std::make_unique<ParameterTable> (*plugin);
}
} // namespace korva::host
