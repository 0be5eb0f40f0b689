/*
 * Rebuilds the map from VST3 parameter numbers back to textual identifiers. The hosted state is
 * unwrapped to the component's own state, every binary-XML block found by its header is parsed,
 * and every "id" attribute in it is collected. Each attribute is hashed the way the wrapper
 * numbers parameters and kept only if that number belongs to one of the plug-in's parameters.
 */
#include "ParameterIdentifiers.h"

#include <cstring>
#include <set>

namespace korva::host
{
namespace
{
// The framework's binary XML header ("VC2!" as a little-endian int), used by both the hosted
// state wrapper and a plug-in that saves its parameter tree.
constexpr juce::uint8 binaryXmlMagic[] = { 'V', 'C', '2', '!' };

// Returns an empty block when the hosted state is not binary XML or has no IComponent child; that
// child's text is the component state in base64.
juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostedState)
{
    juce::MemoryBlock component;
    if (auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostedState.getData(), (int) hostedState.getSize()))
        if (auto* element = wrapper->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());
    return component;
}

// Walks the whole tree depth first, so ids at any depth count, and the set drops duplicates.
void collectIds (const juce::XmlElement& element, std::set<juce::String>& ids)
{
    if (element.hasAttribute ("id"))
        ids.insert (element.getStringAttribute ("id"));
    for (auto* child : element.getChildIterator())
        collectIds (*child, ids);
}
} // namespace

juce::String ParameterIdentifiers::vst3IdFor (const juce::String& textualId)
{
    // Gives decimal text so that the result compares directly with getParameterID strings.
    return juce::String ((juce::uint32) textualId.hashCode() & 0x7fffffffu);
}

std::map<juce::String, juce::String> ParameterIdentifiers::recover (juce::AudioPluginInstance& plugin)
{
    std::set<juce::String> vst3Ids;
    // Only parameters that expose a hosted VST3 id can be matched.
    for (auto* parameter : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            vst3Ids.insert (hosted->getParameterID());

    juce::MemoryBlock hostedState;
    plugin.getStateInformation (hostedState);
    const auto component = componentStateOf (hostedState);

    std::set<juce::String> candidates;
    const auto* bytes = static_cast<const juce::uint8*> (component.getData());
    const size_t size = component.getSize();
    // Every offset is tried, not just the first match, so any number of embedded blocks are read;
    // a match that does not parse is skipped.
    for (size_t offset = 0; offset + sizeof (binaryXmlMagic) < size; ++offset)
    {
        if (std::memcmp (bytes + offset, binaryXmlMagic, sizeof (binaryXmlMagic)) != 0)
            continue;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (bytes + offset, (int) (size - offset)))
            collectIds (*xml, candidates);
    }

    std::map<juce::String, juce::String> result;
    // Candidates whose hash matches no parameter are dropped; if two hash to the same id, emplace
    // keeps the first in sorted order.
    for (const auto& candidate : candidates)
        if (const auto id = vst3IdFor (candidate); vst3Ids.count (id) != 0)
            result.emplace (id, candidate);
    return result;
}
} // namespace korva::host
