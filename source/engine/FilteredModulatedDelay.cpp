/*
 * Runs a stereo chorus. Each channel's input is pushed into its own ring delay and read back at a
 * delay swept by its oscillator, and the wet read is scaled, low-passed and mixed into the dry
 * input by a smoothed mix. The sum then passes through a high shelf set by the mix. process works
 * in chunks of 64 samples: it fills the phases for the chunk, then takes a paired path when the
 * mix is steady and both sweeps and both lines agree, or else a per-sample path that follows a
 * gliding mix. The phase, the lastMix marker and the filter and delay states carry across blocks
 * until reset clears them.
 */
#include "engine/FilteredModulatedDelay.h"

#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

FilteredModulatedDelay::FilteredModulatedDelay() = default;

void FilteredModulatedDelay::setSeed (juce::int64 seed) noexcept
{
    lfoLeft.setSeed (seed);
    // The right oscillator gets seed + 1, so the two are seeded apart.
    lfoRight.setSeed (seed + 1);
}

void FilteredModulatedDelay::prepare (double newSampleRate, int blockSize, int numChannels)
{
    jassert (numChannels >= 2);
    juce::ignoreUnused (numChannels);
    sampleRate = (float) newSampleRate;

    // Lines hold 200 ms, 8820 samples at 44100 Hz, well above the 18 ms longest delay that
    // delayFor asks for.
    const int maximumDelay = (int) std::ceil (0.2f * sampleRate);
    for (auto* line : { &delayLeft, &delayRight })
        line->prepare (maximumDelay);

    lfoLeft.prepare ((int) sampleRate, blockSize);
    lfoRight.prepare ((int) sampleRate, blockSize);

    // The mix glides over 50 ms, 2205 samples at 44100 Hz.
    mix.reset ((int) std::floor (0.05 * (double) sampleRate));

    wetLowPass.prepare (sampleRate);
    wetLowPass.setParameters (KorvaMini::holdBelowNyquist (lowPassFrequency, sampleRate), lowPassQ, 0.0f);
    highShelf.prepare (sampleRate);
    // The shelf starts set for a mix of 1, matching the mix smoother's initial value.
    setShelf (1.0f);

    reset();
}

void FilteredModulatedDelay::reset() noexcept
{
    lfoLeft.reset();
    lfoRight.reset();
    // -1 differs from any mix in the normal range, so the first chunk after a reset takes the
    // per-sample path and sets the shelf.
    lastMix = -1.0f;
    phase = 0.0f;
    mix.setCurrentAndTargetValue (mix.getCurrentValue());
    wetLowPass.reset();
    highShelf.reset();
    delayLeft.reset();
    delayRight.reset();
}

void FilteredModulatedDelay::repeatReset (std::uint64_t times) noexcept
{
    lfoLeft.repeatReset (times);
    lfoRight.repeatReset (times);
}

void FilteredModulatedDelay::setMix (float value, bool immediately) noexcept
{
    if (immediately)
        mix.setCurrentAndTargetValue (value);
    else
        mix.setTargetValue (value);
}

void FilteredModulatedDelay::setShelf (float mixValue) noexcept
{
    // At low sample rates the shelf's corner lies at or above Nyquist, where the design is
    // unstable: it is held under it there.
    highShelf.setParameters (KorvaMini::holdBelowNyquist (shelfFrequency, sampleRate), shelfQ, shelfDbPerMix * mixValue);
}

float FilteredModulatedDelay::delayFor (float sweep) const noexcept
{
    const float samplesPerMs = 0.001f * sampleRate;
    const float maximumDelay = (float) delayLeft.getMaximumDelayInSamples();
    return juce::jlimit (0.0f, maximumDelay, samplesPerMs * (modDepthMs * (0.5f + 0.5f * sweep) + baseDelayMs));
}

void FilteredModulatedDelay::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2);
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    // One phase cycle every two seconds, a step of 0.5 / 44100 per sample at 44100 Hz.
    const float phaseStep = modRate / sampleRate;

    float phases[chunkLength], sweepLeft[chunkLength], sweepRight[chunkLength];
    for (int start = 0; start < n; start += chunkLength)
    {
        const int m = std::min (chunkLength, n - start);
        for (int i = 0; i < m; ++i)
        {
            phase += phaseStep;
            // A single wrap suffices because the step is far below one cycle.
            if (phase >= 1.0f)
                phase -= 1.0f;
            phases[i] = phase;
        }
        lfoLeft.getNextValuesAt (1, phases, sweepLeft, m);
        lfoRight.getNextValuesAt (1, phases, sweepRight, m);

        float* l = left + start;
        float* r = right + start;

        // The mix counts as steady only if no glide runs and the per-sample path has already
        // applied the current target to the shelf.
        const bool steadyMix = ! mix.isSmoothing() && mix.getTargetValue() == lastMix;
        if (steadyMix && std::equal (sweepLeft, sweepLeft + m, sweepRight) && delayLeft.inLockstepWith (delayRight))
        {
            // The mix holds still, so do both filters' coefficients: both channels in one
            // register through each filter, state in registers for the chunk. Both oscillators
            // gave the same sweep (as they do with their fixed settings) and both lines stand at
            // the same positions, so each read's position and fraction serve both lines, and
            // the delays are worked out ahead of the filter loop.
            float* delays = sweepLeft;
            // Delays overwrite the left sweep in place, and each slot is read before it is
            // written.
            for (int i = 0; i < m; ++i)
                delays[i] = delayFor (sweepLeft[i]);

            using Pair = Vostrel::FloatPair;
            const auto h = Pair::broadcast (lastMix);
            const auto gain = Pair::broadcast (wetGain);
            Vostrel::StereoBiquad<float> lowPass (wetLowPass), shelf (highShelf);
            auto lines = delayLeft.pairWith (delayRight);
            for (int i = 0; i < m; ++i)
            {
                const auto x = Pair::load (l + i, r + i);
                lines.push (l[i], r[i]);
                float readLeft, readRight;
                lines.pop (delays[i], readLeft, readRight);
                // The right wet read is negated here just as in the per-sample path.
                const auto wet = gain * Pair::of (readLeft, -readRight);
                shelf.process (x + h * lowPass.process (wet)).store (l + i, r + i);
            }
            lowPass.storeState (wetLowPass);
            shelf.storeState (highShelf);
            // Both lines moved on together.
            delayLeft.take (lines.first);
            delayRight.take (lines.first);
            continue;
        }

        auto lineLeft = delayLeft.cursor(), lineRight = delayRight.cursor();
        for (int i = 0; i < m; ++i)
        {
            const float h = mix.getNextValue();
            // The shelf depends on the mix, so it is redesigned only when the mix value changes.
            if (h != lastMix)
                setShelf (h);
            lastMix = h;

            const float xL = l[i];
            lineLeft.push (xL);
            const float wetL = wetGain * lineLeft.pop (delayFor (sweepLeft[i]));
            l[i] = highShelf.processSample (xL + h * wetLowPass.processSample (wetL, 0), 0);

            const float xR = r[i];
            lineRight.push (xR);
            const float wetR = wetGain * -lineRight.pop (delayFor (sweepRight[i]));
            r[i] = highShelf.processSample (xR + h * wetLowPass.processSample (wetR, 1), 1);
        }

        // The cursors advanced over the chunk, and their positions are stored back into the lines.
        delayLeft.take (lineLeft);
        delayRight.take (lineRight);
    }
}
