#include "engine/FilteredModulatedDelay.h"

#include <cmath>

FilteredModulatedDelay::FilteredModulatedDelay() = default;

void FilteredModulatedDelay::setSeed (juce::int64 seed) noexcept
{
    lfoLeft.setSeed (seed);
    lfoRight.setSeed (seed + 1);
}

void FilteredModulatedDelay::prepare (double newSampleRate, int blockSize, int numChannels)
{
    jassert (numChannels >= 2);
    juce::ignoreUnused (numChannels);
    sampleRate = (float) newSampleRate;

    const int maximumDelay = (int) std::ceil (0.2f * sampleRate);
    for (auto* line : { &delayLeft, &delayRight })
        line->prepare (maximumDelay);

    lfoLeft.prepare ((int) sampleRate, blockSize);
    lfoRight.prepare ((int) sampleRate, blockSize);

    mix.reset ((int) std::floor (0.05 * (double) sampleRate));

    wetLowPass.prepare (sampleRate);
    wetLowPass.setParameters (lowPassFrequency, lowPassQ, 0.0f);
    highShelf.prepare (sampleRate);
    highShelf.setParameters (shelfFrequency, shelfQ, shelfDbPerMix);

    reset();
}

void FilteredModulatedDelay::reset() noexcept
{
    lfoLeft.reset();
    lfoRight.reset();
    lastMix = -1.0f;
    phase = 0.0f;
    mix.setCurrentAndTargetValue (mix.getCurrentValue());
    wetLowPass.reset();
    highShelf.reset();
    delayLeft.reset();
    delayRight.reset();
}

void FilteredModulatedDelay::setMix (float value, bool immediately) noexcept
{
    if (immediately)
        mix.setCurrentAndTargetValue (value);
    else
        mix.setTargetValue (value);
}

void FilteredModulatedDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2);
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    const float phaseStep = modRate / sampleRate;
    const float samplesPerMs = 0.001f * sampleRate;
    const float maximumDelay = (float) delayLeft.getMaximumDelayInSamples();
    const auto delayFor = [&] (float sweep) {
        return juce::jlimit (0.0f, maximumDelay, samplesPerMs * (modDepthMs * (0.5f + 0.5f * sweep) + baseDelayMs));
    };

    for (int i = 0; i < n; ++i)
    {
        const float h = mix.getNextValue();
        if (h != lastMix)
            highShelf.setParameters (shelfFrequency, shelfQ, shelfDbPerMix * h);
        lastMix = h;

        phase += phaseStep;
        if (phase >= 1.0f)
            phase -= 1.0f;

        const float tL = lfoLeft.getNextValue (1, phase);
        const float tR = lfoRight.getNextValue (1, phase);

        const float xL = left[i];
        delayLeft.pushSample (xL);
        const float wetL = wetGain * delayLeft.popSample (delayFor (tL));
        left[i] = highShelf.processSample (xL + h * wetLowPass.processSample (wetL, 0), 0);

        const float xR = right[i];
        delayRight.pushSample (xR);
        const float wetR = wetGain * -delayRight.popSample (delayFor (tR));
        right[i] = highShelf.processSample (xR + h * wetLowPass.processSample (wetR, 1), 1);
    }
}
