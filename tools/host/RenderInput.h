#pragma once

#include "AudioFiles.h"
#include "CommandLine.h"

namespace korva::host
{
/** The input of the rendering commands, from --in (a file at its own rate) or --signal (a test
    signal at --rate, --channels); --seconds cuts or pads either. Throws UsageError, naming
    `command`, for a missing or contradictory choice. */
namespace RenderInput
{
AudioClip make (const CommandLine& args, const juce::String& command);
} // namespace RenderInput
} // namespace korva::host
