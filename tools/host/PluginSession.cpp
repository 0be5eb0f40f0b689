#include "PluginSession.h"

#include "PluginState.h"

namespace korva::host
{
PluginSession::PluginSession (const juce::String& bundlePath, double sampleRate, int blockSize)
    : plugin (loader.load (bundlePath, sampleRate, blockSize)),
      parameters (std::make_unique<ParameterTable> (*plugin))
{
}

void PluginSession::restore (const juce::String& stateFile, const juce::StringArray& assignments)
{
    if (stateFile.isNotEmpty())
        PluginState::load (*plugin, stateFile);
    for (const auto& assignment : assignments)
        parameters->apply (assignment);
}
} // namespace korva::host
