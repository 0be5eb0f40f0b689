/*
 * Maps between a hosted plug-in's parameters and the identifiers, names and value texts that a
 * user types. The constructor recovers textual identifiers once from the plug-in's state. describe
 * lists every parameter with its texts, and find resolves an identifier by textual id, VST3 id or
 * hashed textual id, then by name. apply turns "identifier=value" into a normalised value through
 * step texts, an "@" value or a number checked against the displayed range, while applyRaw hands
 * numbers, NaN or infinities to setValue as they are.
 */
#include "ParameterTable.h"

#include "HostError.h"
#include "ParameterIdentifiers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace korva::host
{
namespace
{
// Discrete parameters with more steps than this are described by their range only.
constexpr int maximumListedSteps = 1024;
constexpr int maximumTextLength = 256;

// Falls back from the hosted VST3 id to the framework's paramID and then to the index as text, so
// every parameter gets some id.
juce::String vst3IdOf (juce::AudioProcessorParameter& parameter)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID;
    return juce::String (parameter.getParameterIndex());
}

// Returns 0 for continuous parameters and for those with fewer than 2 steps or more than the
// limit; a discrete 3-step parameter gives 3, and one with 2000 steps gives 0.
int listedSteps (const juce::AudioProcessorParameter& parameter)
{
    const int steps = parameter.getNumSteps();
    return parameter.isDiscrete() && steps >= 2 && steps <= maximumListedSteps ? steps : 0;
}

// Spreads the steps evenly over 0 to 1 inclusive: with 3 steps they are 0, 0.5 and 1. It needs at
// least 2 steps, which listedSteps ensures.
float stepValue (int step, int steps)
{
    return (float) step / (float) (steps - 1);
}

/** The number a text starts with ("-6 dB" -> -6), if it starts with one. */
std::optional<double> leadingNumber (const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    // strtod stops at the first character that is not part of a number, so "-6 dB" yields -6 while
    // "dB" yields nothing; NaN and infinity count as no number.
    const double number = std::strtod (utf8.c_str(), &end);
    if (end == utf8.c_str() || ! std::isfinite (number))
        return std::nullopt;
    return number;
}
} // namespace

// The state is read only here, so textualIds does not follow later changes to it.
ParameterTable::ParameterTable (juce::AudioPluginInstance& pluginToUse)
    : plugin (pluginToUse),
      textualIds (ParameterIdentifiers::recover (pluginToUse))
{}

juce::String ParameterTable::identifierOf (juce::AudioProcessorParameter& parameter) const
{
    const auto vst3Id = vst3IdOf (parameter);
    const auto found = textualIds.find (vst3Id);
    return found == textualIds.end() ? vst3Id : found->second;
}

std::vector<ParameterDescription> ParameterTable::describe() const
{
    std::vector<ParameterDescription> result;
    for (auto* parameter : plugin.getParameters())
    {
        ParameterDescription d;
        d.index = parameter->getParameterIndex();
        d.identifier = identifierOf (*parameter);
        d.vst3Id = vst3IdOf (*parameter);
        d.name = parameter->getName (maximumTextLength);
        d.label = parameter->getLabel();
        d.defaultValue = parameter->getDefaultValue();
        d.value = parameter->getValue();
        d.defaultText = parameter->getText (d.defaultValue, maximumTextLength);
        d.valueText = parameter->getText (d.value, maximumTextLength);
        // The texts at 0 and 1 show the two ends of the range.
        d.minimumText = parameter->getText (0.0f, maximumTextLength);
        d.maximumText = parameter->getText (1.0f, maximumTextLength);
        d.automatable = parameter->isAutomatable();
        d.numSteps = listedSteps (*parameter);
        for (int step = 0; step < d.numSteps; ++step)
            d.valueTexts.add (parameter->getText (stepValue (step, d.numSteps), maximumTextLength));
        result.push_back (d);
    }
    return result;
}

juce::AudioProcessorParameter& ParameterTable::find (const juce::String& identifier) const
{
    // The typed identifier is also hashed, so a textual id that recovery did not find still
    // matches its parameter.
    const auto hashed = ParameterIdentifiers::vst3IdFor (identifier);
    juce::StringArray known;
    for (auto* parameter : plugin.getParameters())
    {
        const auto vst3Id = vst3IdOf (*parameter);
        // The first match in parameter order wins, and any id match beats a name match from the
        // second pass.
        if (identifierOf (*parameter) == identifier || vst3Id == identifier || vst3Id == hashed)
            return *parameter;
        known.add (identifierOf (*parameter));
    }
    // A host that shows only names (Ardour's scripts) refers to a parameter by its name.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == identifier)
            return *parameter;
    throw HostError ("unknown parameter '" + identifier.toStdString()
                     + "' (the plug-in has: " + known.joinIntoString (", ").toStdString() + ")");
}

float ParameterTable::normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& identifier,
                                          const juce::String& textToParse)
{
    const auto text = textToParse.trim();
    const auto quotedId = "'" + identifier.toStdString() + "'";
    if (text.isEmpty())
        throw HostError ("no value given for parameter " + quotedId);

    // '@' skips step texts and range checks; 0 to 1 inclusive is accepted, so "@0.25" gives 0.25
    // and "@1.5" is refused.
    if (text.startsWithChar ('@'))
    {
        // A host's own normalised value, as automation lanes and scripts hold it.
        const auto normalised = leadingNumber (text.substring (1));
        if (! normalised || *normalised < 0.0 || *normalised > 1.0)
            throw HostError ("parameter " + quotedId + ": '" + text.toStdString() + "' is not @ and a value from 0 to 1");
        return (float) *normalised;
    }

    // Listed steps are matched by their text, ignoring case and surrounding spaces, and the first
    // match wins; a number matches only if some step's text reads as that number.
    if (const int steps = listedSteps (parameter); steps > 0)
    {
        juce::StringArray texts;
        for (int step = 0; step < steps; ++step)
        {
            texts.add (parameter.getText (stepValue (step, steps), maximumTextLength));
            if (texts[step].trim().equalsIgnoreCase (text))
                return stepValue (step, steps);
        }
        throw HostError ("'" + text.toStdString() + "' is not a value of parameter " + quotedId
                         + " (one of: " + texts.joinIntoString (", ").toStdString() + ")");
    }

    const auto requested = leadingNumber (text);
    if (! requested)
        throw HostError ("parameter " + quotedId + " takes a number, got '" + text.toStdString() + "'");

    // The range comes from the texts at 0 and 1, sorted because a display may run downwards; if
    // either text has no leading number, the check is skipped and getValueForText alone decides.
    const auto low = leadingNumber (parameter.getText (0.0f, maximumTextLength));
    const auto high = leadingNumber (parameter.getText (1.0f, maximumTextLength));
    if (low && high)
    {
        const double minimum = std::min (*low, *high), maximum = std::max (*low, *high);
        // The tolerance scales with the span: -60 to 0 gives 6e-5, so -60.00005 passes, and spans
        // narrower than 1 use 1e-6.
        const double tolerance = 1.0e-6 * std::max (1.0, maximum - minimum);
        if (*requested < minimum - tolerance || *requested > maximum + tolerance)
            throw HostError (juce::String (*requested).toStdString() + " is outside the range of parameter " + quotedId + " ("
                             + juce::String (minimum).toStdString() + " to " + juce::String (maximum).toStdString() + ")");
    }

    // The plug-in parses the full text, units included; a finite result is then clamped into 0 to
    // 1.
    const float value = parameter.getValueForText (text);
    if (! std::isfinite (value))
        throw HostError ("parameter " + quotedId + " cannot take '" + text.toStdString() + "'");
    return juce::jlimit (0.0f, 1.0f, value);
}

void ParameterTable::apply (const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        throw UsageError ("expected identifier=value, got '" + assignment.toStdString() + "'");

    // Only the first '=' splits, so a value may itself contain '='.
    const auto identifier = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    auto& parameter = find (identifier);
    parameter.setValue (normalisedValueFor (parameter, identifier, assignment.fromFirstOccurrenceOf ("=", false, false)));
}

void ParameterTable::applyRaw (const juce::String& assignment)
{
    if (! assignment.containsChar ('='))
        throw UsageError ("expected identifier=value, got '" + assignment.toStdString() + "'");

    const auto identifier = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    // Lower-cased, so "NaN" and "INF" are accepted too.
    const auto text = assignment.fromFirstOccurrenceOf ("=", false, false).trim().toLowerCase();
    auto& parameter = find (identifier);

    float value = 0.0f;
    if (text == "nan")
        value = std::numeric_limits<float>::quiet_NaN();
    else if (text == "inf" || text == "+inf")
        value = std::numeric_limits<float>::infinity();
    else if (text == "-inf")
        value = -std::numeric_limits<float>::infinity();
    else if (const auto number = leadingNumber (text); number && text.containsOnly ("0123456789.-+e"))
        value = (float) *number;
    else
        throw HostError ("'" + text.toStdString() + "' is not a raw value (a number, nan, inf or -inf)");
    // The value goes to setValue without clamping, so numbers outside 0 to 1 reach the parameter
    // as given.
    parameter.setValue (value);
}
} // namespace korva::host
