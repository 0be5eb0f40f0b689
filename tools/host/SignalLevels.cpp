/*
 * Measures peak and RMS over all channels and samples of a float buffer, counting NaN and infinite
 * samples apart, and formats linear levels as dBFS text.
 */
#include "SignalLevels.h"

#include <algorithm>
#include <cmath>

namespace korva::host
{
SignalLevels SignalLevels::of (const juce::AudioBuffer<float>& buffer)
{
    SignalLevels levels;
    double sumOfSquares = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double x = samples[i];
            if (! std::isfinite (x))
            {
                ++levels.nonFinite;
                continue;
            }
            levels.peak = std::max (levels.peak, std::abs (x));
            sumOfSquares += x * x;
        }
    }

    // Only finite samples count towards the mean, so one NaN in 100 samples divides by 99.
    const auto count = (double) buffer.getNumChannels() * (double) buffer.getNumSamples() - levels.nonFinite;
    // An empty or wholly non-finite buffer gives an RMS of 0.
    levels.rms = count > 0.0 ? std::sqrt (sumOfSquares / count) : 0.0;
    return levels;
}

juce::String SignalLevels::toDbfs (double linear)
{
    // Also catches NaN, since any comparison with NaN is false.
    if (! (linear > 0.0))
        return "-inf";
    return juce::String (20.0 * std::log10 (linear), 2);
}
} // namespace korva::host
