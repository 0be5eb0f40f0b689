#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace korva::host
{
/** The arguments after the sub-command: positional arguments and options, either
    `--name value`, `--name=value` or a bare `--flag`. Options not declared by the command are
    usage errors, and so are values that do not parse; every option may repeat (values()
    returns all, value() the last). */
class CommandLine
{
public:
    struct Options
    {
        juce::StringArray withValue;
        juce::StringArray flags;
    };

    CommandLine (const juce::StringArray& arguments, const Options& options);

    const juce::StringArray& getPositional() const noexcept { return positional; }
    /** The single positional argument, named `what` in the error when missing or repeated. */
    juce::String getOnlyPositional (const juce::String& what) const;

    bool has (const juce::String& name) const;
    juce::String value (const juce::String& name, const juce::String& fallback = {}) const;
    juce::StringArray values (const juce::String& name) const;

    int intValue (const juce::String& name, int fallback, int minimum, int maximum) const;
    double doubleValue (const juce::String& name, double fallback, double minimum, double maximum) const;

private:
    juce::StringArray positional;
    std::map<juce::String, juce::StringArray> named;
};
} // namespace korva::host
