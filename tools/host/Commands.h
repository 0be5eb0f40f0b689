#pragma once

#include <juce_core/juce_core.h>

namespace korva::host
{
/** The sub-commands. Each takes the arguments after its name, prints its result to stdout and
    returns the exit code; failures throw HostError or UsageError. Message thread. */
namespace Commands
{
int info (const juce::StringArray& arguments);
int render (const juce::StringArray& arguments);
int state (const juce::StringArray& arguments);
int editor (const juce::StringArray& arguments);
int editorLoad (const juce::StringArray& arguments);
int blocks (const juce::StringArray& arguments);
int layouts (const juce::StringArray& arguments);
int restoreCalls (const juce::StringArray& arguments);
int levels (const juce::StringArray& arguments);
int damagedStates (const juce::StringArray& arguments);

/** The usage text, one sub-command per paragraph. */
juce::String usage();
} // namespace Commands
} // namespace korva::host
