#pragma once

#include <juce_core/juce_core.h>

/** Value-to-text of the "%" parameters: the value rounded to a whole number. */
inline juce::String percentText (float value, int /*maximumStringLength*/)
{
    return juce::String (juce::roundToInt (value));
}

/** Value-to-text of the gain parameters: one decimal place, never in scientific notation. */
inline juce::String decibelText (float value, int /*maximumStringLength*/)
{
    return juce::String (value, 1, false);
}
