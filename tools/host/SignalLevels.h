#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korva::host
{
/** Peak and RMS over every channel and sample of a buffer. */
struct SignalLevels
{
    double peak = 0.0;
    double rms = 0.0;
    int nonFinite = 0; // NaN and infinite samples, left out of peak and RMS

    static SignalLevels of (const juce::AudioBuffer<float>& buffer);

    /** "-6.02", or "-inf" for silence. */
    static juce::String toDbfs (double linear);
};
} // namespace korva::host
