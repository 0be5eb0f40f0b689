#include "engine/ModulatedDelay.h"

#include <cmath>

ModulatedDelay::ModulatedDelay() = default;

void ModulatedDelay::setSeed (juce::int64 seed) noexcept
{
    lfo1.setSeed (seed);
    lfo2.setSeed (seed + 1);
}

void ModulatedDelay::prepare (double newSampleRate, int blockSize, int numChannels)
{
    sampleRate = (float) newSampleRate;

    const int maximumDelay = (int) std::ceil (0.02f * sampleRate);
    for (auto* lines : { &stage1Lines, &stage2Lines })
    {
        lines->clear();
        lines->resize ((size_t) numChannels);
        for (auto& line : *lines)
            line.prepare (maximumDelay);
    }

    lfo1.prepare ((int) sampleRate, blockSize);
    lfo2.prepare ((int) sampleRate, blockSize);

    const auto steps = [this] (double seconds) { return (int) std::floor (seconds * (double) sampleRate); };
    lfo1Rate.reset (steps (0.05));
    lfo2Rate.reset (steps (0.05));
    depth1Ms.reset (steps (0.5));
    depth2Ms.reset (steps (0.1));

    reset();
}

void ModulatedDelay::reset() noexcept
{
    lfo1.reset();
    lfo2.reset();
    for (auto* value : { &lfo1Rate, &depth1Ms, &lfo2Rate, &depth2Ms })
        value->setCurrentAndTargetValue (value->getTargetValue());
    for (auto* lines : { &stage1Lines, &stage2Lines })
        for (auto& line : *lines)
            line.reset();
}

void ModulatedDelay::process (juce::AudioBuffer<float>& buffer, int shape) noexcept
{
    const int numChannels = buffer.getNumChannels();
    jassert ((size_t) numChannels <= stage1Lines.size());
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();
    const bool mirrored = mirrorRight && numChannels > 1;

    for (int i = 0; i < n; ++i)
    {
        const float a1 = lfo1Rate.getNextValue();
        const float d1 = depth1Ms.getNextValue();
        const float a2 = lfo2Rate.getNextValue();
        const float d2 = depth2Ms.getNextValue();
        lfo1.setRate (a1, false);
        lfo2.setRate (a2, false);

        const float w1 = stage1Enabled ? 0.5f + 0.5f * lfo1.getNextValue (shape, Lfo::ownPhase) : 0.0f;
        const float w2 = stage2Enabled ? 0.5f + 0.5f * lfo2.getNextValue (shape, Lfo::ownPhase) : 0.0f;
        const float D1 = d1 * 0.001f * sampleRate;
        const float D2 = d2 * 0.001f * sampleRate;

        for (int c = 0; c < numChannels; ++c)
        {
            const bool mirror = mirrored && c == 1;
            float x = channels[c][i];

            if (stage1Enabled)
            {
                auto& line = stage1Lines[(size_t) c];
                const float limit = (float) line.getMaximumDelayInSamples();
                line.pushSample (x);
                x = line.popSample (juce::jlimit (0.0f, limit, 0.5f * D1 * (1.0f + (mirror ? 1.0f - w1 : w1))));
            }

            if (stage2Enabled)
            {
                auto& line = stage2Lines[(size_t) c];
                const float limit = (float) line.getMaximumDelayInSamples();
                line.pushSample (x);
                x = line.popSample (juce::jlimit (0.0f, limit, 0.5f * D2 * (1.0f + (mirror ? 1.0f - w2 : w2))));
            }

            channels[c][i] = x;
        }
    }
}
