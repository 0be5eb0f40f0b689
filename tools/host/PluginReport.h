#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace korva::host
{
/** The tool's reports as data (a JSON-shaped var), printed either as JSON or as readable text.
    A report may hold the plug-in's properties ("name", "buses", ...) and/or "parameters". */
namespace PluginReport
{
juce::var describeParameters (const std::vector<ParameterDescription>& parameters);

/** Writes the report to stdout. */
void print (const juce::var& report, bool asJson);
} // namespace PluginReport
} // namespace korva::host
