#include "foundation/PluginState.h"

#include <cstring>

namespace Vostrel
{
namespace
{
// The framework's binary XML wrapper: this number, the text length, then the text.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

// The framework stores each parameter as a child of the root with these two properties.
const juce::Identifier parameterIdProperty ("id"), parameterValueProperty ("value");

/** Gives every parameter whose stored value is not finite or out of range its default, as the
    framework would read it: the last child naming the parameter wins, and the value is taken
    as a float. */
void replaceUnusableValues (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& tree)
{
    for (auto child : tree)
    {
        auto* parameter = parameters.getParameter (child.getProperty (parameterIdProperty).toString());
        if (parameter == nullptr || ! child.hasProperty (parameterValueProperty))
            continue;

        const auto& range = parameter->getNormalisableRange();
        const auto value = (float) child.getProperty (parameterValueProperty);
        if (std::isfinite (value) && value >= range.start && value <= range.end)
            continue;

        const auto fallback = range.snapToLegalValue (parameter->convertFrom0to1 (parameter->getDefaultValue()));
        child.setProperty (parameterValueProperty, fallback, nullptr);
    }
}
} // namespace

bool PluginState::isSafeToParse (const void* data, int sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maximumStateBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return true; // the framework reads nothing from it

    // Exactly the bytes the framework hands to its parser, which also stops at a zero byte.
    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = juce::jmin (sizeInBytes - 8, stringLength);
    const auto* text = bytes + 8;

    int elements = 0;
    for (int i = 0; i < length && text[i] != 0; ++i)
    {
        if (text[i] != '<' || (i + 1 < length && text[i + 1] == '/'))
            continue;

        if (++elements > maximumStateElements)
            return false;

        constexpr char doctype[] = "<!DOCTYPE";
        constexpr auto doctypeLength = (int) sizeof (doctype) - 1;
        if (length - i >= doctypeLength && std::memcmp (text + i, doctype, (size_t) doctypeLength) == 0)
            return false;
    }
    return true;
}

void PluginState::restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (! isSafeToParse (data, sizeInBytes))
        return;

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes))
    {
        auto tree = juce::ValueTree::fromXml (*xml);
        replaceUnusableValues (parameters, tree);
        parameters.replaceState (tree);
    }
}
} // namespace Vostrel
