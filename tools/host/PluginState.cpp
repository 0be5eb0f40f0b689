/*
 * Saves the plug-in's state blob to a file and loads it back, resolving paths against the current
 * working directory. load() checks the size and the outer XML structure, then hands the unchanged
 * bytes to setStateInformation.
 */
#include "PluginState.h"

#include "HostError.h"

namespace korva::host
{
namespace
{
// 256 MiB cap on a file that is read into memory in one go.
constexpr juce::int64 maximumStateBytes = 256 * 1024 * 1024;

juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

void PluginState::save (juce::AudioPluginInstance& plugin, const juce::String& path)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    // An empty state is refused rather than written as an empty file.
    if (state.isEmpty())
        throw HostError ("the plug-in returned an empty state");
    if (! fileFor (path).replaceWithData (state.getData(), state.getSize()))
        throw HostError ("cannot write the state file " + path.toStdString());
}

void PluginState::load (juce::AudioPluginInstance& plugin, const juce::String& path)
{
    const auto file = fileFor (path);
    if (! file.existsAsFile())
        throw HostError ("no such state file: " + path.toStdString());
    if (file.getSize() > maximumStateBytes)
        throw HostError ("state file too large: " + path.toStdString());

    juce::MemoryBlock state;
    if (! file.loadFileAsData (state))
        throw HostError ("cannot read the state file " + path.toStdString());

    // The hosted VST3 state: binary XML holding the component (and controller) state.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // Only the root tag and an IComponent child are required; nothing else inside is inspected.
    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState") || xml->getChildByName ("IComponent") == nullptr)
        throw HostError ("not a saved plug-in state: " + path.toStdString());

    // The whole original blob is passed on, not the parsed XML.
    plugin.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace korva::host
