/*
 * Widens or narrows the stereo image per sample: each sample draws the next ramped width and,
 * unless that width is exactly 1, rebuilds left and right as mid plus and minus the side scaled by
 * it.
 */
#include "engine/StereoWidth.h"

#include <cmath>

StereoWidth::StereoWidth() = default;

int StereoWidth::rampLength() const noexcept
{
    // Floored to whole samples: at 48000 Hz, 0.05 s gives 2400.
    return (int) std::floor (rampSeconds * (float) sampleRate);
}

void StereoWidth::prepare (int newSampleRate, int /*blockSize*/, int /*numChannels*/)
{
    sampleRate = newSampleRate;
    width.reset (rampLength());
}

void StereoWidth::reset() noexcept
{
    width.reset (rampLength());
    width.setCurrentAndTargetValue (1.0f);
}

void StereoWidth::setWidth (float factor) noexcept
{
    width.setTargetValue (factor);
}

void StereoWidth::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2);
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float w = width.getNextValue();
        // Skipped rather than computed, because m + s need not round back to exactly l.
        if (w == 1.0f)
            continue;

        const float l = left[i], r = right[i];
        const float m = 0.5f * (l + r);
        // With w = 0 the side term is 0, so both channels become the mid.
        const float s = 0.5f * w * (l - r);
        left[i] = m + s;
        right[i] = m - s;
    }
}
