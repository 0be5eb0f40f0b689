/*
 * Splits arguments into positionals and named options, checks each option against the command's
 * declared flags and value options, and converts values to numbers with range checks. Every
 * failure throws a UsageError whose message names the option.
 */
#include "CommandLine.h"

#include "HostError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace korva::host
{
namespace
{
// The whole trimmed text must parse: empty text, trailing characters, out-of-range results (errno)
// and infinities or NaN are all rejected, so '12abc' or '1e999' fail.
double parseNumber (const juce::String& name, const juce::String& text)
{
    const auto utf8 = text.trim().toStdString();
    char* end = nullptr;
    errno = 0;
    const double result = std::strtod (utf8.c_str(), &end);
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || errno != 0 || ! std::isfinite (result))
        throw UsageError ("--" + name.toStdString() + " expects a number, got '" + text.toStdString() + "'");
    return result;
}
} // namespace

CommandLine::CommandLine (const juce::StringArray& arguments, const Options& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A bare '--' and anything not starting with '--' count as positional; '--' itself is kept
        // as a positional rather than ending option parsing.
        if (! argument.startsWith ("--") || argument == "--")
        {
            positional.add (argument);
            continue;
        }

        auto name = argument.substring (2);
        juce::String inlineValue;
        // For '--rate=44100' the name becomes 'rate' and the inline value '44100'; only the first
        // '=' splits, so '--set=a=b' gives the value 'a=b'.
        const bool hasInlineValue = name.containsChar ('=');
        if (hasInlineValue)
        {
            inlineValue = name.fromFirstOccurrenceOf ("=", false, false);
            name = name.upToFirstOccurrenceOf ("=", false, false);
        }

        if (options.flags.contains (name))
        {
            if (hasInlineValue)
                throw UsageError ("--" + name.toStdString() + " takes no value");
            // Flags record an empty entry so that has() sees them; each repeat adds a further
            // entry.
            named[name].add ({});
        }
        else if (options.withValue.contains (name))
        {
            if (! hasInlineValue)
            {
                if (i + 1 >= arguments.size())
                    throw UsageError ("--" + name.toStdString() + " needs a value");
                // The next argument is taken as the value even if it starts with '--'.
                inlineValue = arguments[++i];
            }
            named[name].add (inlineValue);
        }
        else
        {
            throw UsageError ("unknown option --" + name.toStdString());
        }
    }
}

juce::String CommandLine::getOnlyPositional (const juce::String& what) const
{
    if (positional.isEmpty())
        throw UsageError ("missing " + what.toStdString());
    if (positional.size() > 1)
        throw UsageError ("unexpected argument '" + positional[1].toStdString() + "'");
    return positional[0];
}

bool CommandLine::has (const juce::String& name) const
{
    return named.count (name) != 0;
}

juce::String CommandLine::value (const juce::String& name, const juce::String& fallback) const
{
    const auto found = named.find (name);
    // The last occurrence wins; a named entry always holds at least one value, so the index is
    // valid.
    return found == named.end() ? fallback : found->second[found->second.size() - 1];
}

juce::StringArray CommandLine::values (const juce::String& name) const
{
    const auto found = named.find (name);
    return found == named.end() ? juce::StringArray() : found->second;
}

int CommandLine::intValue (const juce::String& name, int fallback, int minimum, int maximum) const
{
    if (! has (name))
        return fallback;

    const double number = parseNumber (name, value (name));
    // The whole-number check comes before the range check: '2.5' fails, and '1e3' passes as 1000.
    if (number != std::floor (number) || number < minimum || number > maximum)
        throw UsageError ("--" + name.toStdString() + " expects a whole number from " + std::to_string (minimum) + " to "
                          + std::to_string (maximum) + ", got '" + value (name).toStdString() + "'");
    return (int) number;
}

double CommandLine::doubleValue (const juce::String& name, double fallback, double minimum, double maximum) const
{
    if (! has (name))
        return fallback;

    const double number = parseNumber (name, value (name));
    if (number < minimum || number > maximum)
        throw UsageError ("--" + name.toStdString() + " must lie between " + juce::String (minimum).toStdString() + " and "
                          + juce::String (maximum).toStdString());
    return number;
}
} // namespace korva::host
