/*
 * Builds the bit-exact oracles for the engine's units. Each overload runs a unit one sample at a
 * time over that unit's own members, advancing every smoother and oscillator once per sample. The
 * algorithm forms call the stage forms in a fixed order: modulated delays, the reducer, each
 * band's processWhileGliding, then their own per-sample shelves, trims and shapers. Per-sample
 * amounts are written into the algorithm's amountBuffer, so later stages read the same values.
 * ModeEngine's form runs the current algorithm, then the fade and output chain, consuming the same
 * state in the same order as the fast path.
 */
#include "StraightforwardForm.h"

#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/FastDecibels.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float referenceRate = 44100.0f; // the reducer's hold rates are relative to it
constexpr int cosineShape = 1, warbleShape = 8; // Mushroom's oscillator shapes
constexpr float chickenShelfHz = 391.0f, chickenShelfQ = 0.34f; // Chicken's envelope-driven shelf

float roundHalfUp (float x) noexcept
{
    // Callers pass magnitudes, so x is never negative here. From 8388608 up every float is already
    // whole and the int cast could overflow, so such values, and NaN, pass through. Otherwise
    // halves round up: 2.5 gives 3 and 2.49 gives 2.
    if (! (x < 8388608.0f))
        return x;
    const float t = (float) (int) x;
    return x - t >= 0.5f ? t + 1.0f : t;
}
} // namespace

void StraightforwardForm::process (ModulatedDelay& d, juce::AudioBuffer<float>& buffer, int shape) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();
    const bool mirrored = d.mirrorRight && numChannels > 1;

    // The rate and depth smoothers and both oscillators step once per sample before the channel
    // loop, so every channel reads the same modulation. A disabled stage's oscillator is not
    // advanced, because the ternary skips getNextValue.
    for (int i = 0; i < n; ++i)
    {
        const float a1 = d.lfo1Rate.getNextValue();
        const float d1 = d.depth1Ms.getNextValue();
        const float a2 = d.lfo2Rate.getNextValue();
        const float d2 = d.depth2Ms.getNextValue();
        d.lfo1.setRate (a1, false);
        d.lfo2.setRate (a2, false);

        const float w1 = d.stage1Enabled ? 0.5f + 0.5f * d.lfo1.getNextValue (shape, Lfo::ownPhase) : 0.0f;
        const float w2 = d.stage2Enabled ? 0.5f + 0.5f * d.lfo2.getNextValue (shape, Lfo::ownPhase) : 0.0f;
        // Milliseconds become samples: 2 ms at 48 kHz is 96.
        const float D1 = d1 * 0.001f * d.sampleRate;
        const float D2 = d2 * 0.001f * d.sampleRate;

        for (int c = 0; c < numChannels; ++c)
        {
            // The mirrored right channel uses 1 - w, so its delay swings opposite to the left's.
            const bool mirror = mirrored && c == 1;
            float x = channels[c][i];

            if (d.stage1Enabled)
            {
                auto& line = d.stage1Lines[(size_t) c];
                const float limit = (float) line.getMaximumDelayInSamples();
                line.pushSample (x);
                // The read delay sweeps from D/2 at w = 0 to D at w = 1. With D1 = 96 and w1 = 0.5
                // it reads 0.5 * 96 * 1.5 = 72 samples, clamped to the line's capacity.
                x = line.popSample (juce::jlimit (0.0f, limit, 0.5f * D1 * (1.0f + (mirror ? 1.0f - w1 : w1))));
            }

            if (d.stage2Enabled)
            {
                auto& line = d.stage2Lines[(size_t) c];
                const float limit = (float) line.getMaximumDelayInSamples();
                line.pushSample (x);
                // Stage 2 takes stage 1's output, so the two stages run in series.
                x = line.popSample (juce::jlimit (0.0f, limit, 0.5f * D2 * (1.0f + (mirror ? 1.0f - w2 : w2))));
            }

            channels[c][i] = x;
        }
    }
}

void StraightforwardForm::process (FilteredModulatedDelay& d, juce::AudioBuffer<float>& buffer) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    // Two channels are required here.
    float* right = buffer.getWritePointer (1);

    // The step is computed once per block, so a modRate change takes effect only at the next
    // block. The phase stays in [0, 1).
    const float phaseStep = d.modRate / d.sampleRate;

    for (int i = 0; i < n; ++i)
    {
        const float h = d.mix.getNextValue();
        // The shelf is recomputed only when the smoothed mix moves. lastMix is updated every
        // sample so that a steady mix costs nothing.
        if (h != d.lastMix)
            d.setShelf (h);
        d.lastMix = h;

        d.phase += phaseStep;
        if (d.phase >= 1.0f)
            d.phase -= 1.0f;

        const float tL = d.lfoLeft.getNextValue (1, d.phase);
        const float tR = d.lfoRight.getNextValue (1, d.phase);

        const float xL = left[i];
        d.delayLeft.pushSample (xL);
        const float wetL = d.wetGain * d.delayLeft.popSample (d.delayFor (tL));
        // The dry sample plus the mix-scaled, low-passed wet signal goes through the high shelf.
        // Channel indices keep separate filter states.
        left[i] = d.highShelf.processSample (xL + h * d.wetLowPass.processSample (wetL, 0), 0);

        const float xR = right[i];
        d.delayRight.pushSample (xR);
        // Only the right wet signal is inverted.
        const float wetR = d.wetGain * -d.delayRight.popSample (d.delayFor (tR));
        right[i] = d.highShelf.processSample (xR + h * d.wetLowPass.processSample (wetR, 1), 1);
    }
}

void StraightforwardForm::process (ModulatedFilterUnit& u, juce::AudioBuffer<float>& buffer) noexcept
{
    // Below 44.1 kHz the reducer leaves the buffer untouched; the 32 kHz fast-path run relies on
    // this pass-through.
    if (u.sampleRate < 44100)
        return;

    const int numChannels = buffer.getNumChannels();
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();

    // Starting at -1 forces the first sample to compute period and increment.
    float ratioInUse = -1.0f;
    float period = 1.0f, increment = 1.0f;

    for (int i = 0; i < n; ++i)
    {
        const float G = u.blend.getNextValue();
        const float J = u.jitter.getNextValue();
        const float R = u.holdRate.getNextValue();
        u.updateRateAndCutoff (R, u.preFilterOffset.getNextValue());

        // One random value per sample is shared by both channels.
        u.jitterRandom = u.jitterGenerator.nextFloat();

        const float D = u.bitDepth.getNextValue();
        if (D != u.lastBitDepth)
            u.updateQuantiser (D);

        if (u.holdRatio != ratioInUse)
        {
            ratioInUse = u.holdRatio;
            // Example: a holdRatio of 11025 gives a period of 4 and an increment of 0.25, so the
            // phase crosses 1 every fourth sample. Ratios above 44100 are held to a period of 1.
            period = std::max (referenceRate / u.holdRatio, 1.0f);
            increment = 1.0f / period;
        }
        const float Q = period, a = increment;
        // Below depth 2 the quantised value is scaled down, so D = 1 halves it. Quantising applies
        // only below 16.
        const float S = D < 2.0f ? 0.5f * D : 1.0f;
        const bool quantise = D < 16.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto ch = (size_t) c;
            const float h = PreFilterCascade<ModulatedFilterUnit::numPreFilters>::processSample (
                u.cascade.coefficients(), u.cascade.state[ch], channels[c][i]);
            // The jitter widens the phase drop after each hold, changing the timing of the next
            // one.
            const float g = J > 0.0f ? 1.0f + J * u.jitterRandom : 1.0f;

            auto& stepBank = u.stepBanks[ch];
            auto& inputBank = u.inputBanks[ch];
            stepBank.advance();
            inputBank.advance();

            u.phase[ch] += a;
            if (u.phase[ch] >= 1.0f)
            {
                // Z is how many samples before this one the phase crossed 1; phase 1.1 with period
                // 4 gives Z = 0.4. s is interpolated back toward the previous input by that
                // fraction.
                const float Z = (u.phase[ch] - 1.0f) * Q;
                float s = h + Z * (u.previousInput[ch] - h);

                if (quantise)
                {
                    // The magnitude is rounded to the nearest step, the sign restored, the result
                    // clamped to ±4 and scaled by S.
                    const float q = roundHalfUp (std::abs (s) / u.quantStep) * u.quantStep;
                    s = juce::jlimit (-4.0f, 4.0f, s >= 0.0f ? q : -q) * S;
                }

                // The drop is g, capped at a + Q.
                u.phase[ch] -= std::min (g, a + Q);
                // The step bank records the jump in held value together with its sub-sample
                // position. The input bank records every input change immediately, for the dry
                // path.
                stepBank.addStep (s - u.heldValue[ch], Z);
                u.heldValue[ch] = s;
            }

            inputBank.addStepNow (h - u.previousInput[ch]);
            u.previousInput[ch] = h;

            float wet = stepBank.outputPlus (u.heldValue[ch]);
            // At blend 1 the dry path is skipped, but both banks were still advanced and fed, so
            // their state stays in step.
            if (G != 1.0f)
            {
                const float dry = h + inputBank.output();
                wet = dry + G * (wet - dry);
            }
            channels[c][i] = wet;
        }
    }
}

//==============================================================================
void StraightforwardForm::process (EggAlgorithm& egg, juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    // The final trim uses the smoother's target, not the per-sample values.
    const float gainAmount = egg.amountSmoother.getTargetValue();

    // Stages 0 to 2 run before the quadratic shaper and stage 3 after it.
    for (int k = 0; k < 3; ++k)
        egg.stages[(size_t) k].processWhileGliding (buffer);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* amounts = egg.amountBuffer.getWritePointer (0);
    for (int n = 0; n < numSamples; ++n)
    {
        const float a = egg.amountSmoother.getNextValue();
        amounts[n] = a;
        // This computes x + 0.5·a·x²: at a = 1 and x = 0.5 the output is 0.625.
        left[n] = left[n] + 0.5f * a * left[n] * left[n];
        right[n] = right[n] + 0.5f * a * right[n] * right[n];
    }

    egg.stages[3].processWhileGliding (buffer);

    // The second delay depth is set once per block from modulationDepth, up to 6 ms.
    egg.delay.depth2Ms.setTargetValue (6.0f * egg.modulationDepth);
    process (egg.delay, buffer, 1);

    for (int c = 0; c < 2; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int n = 0; n < numSamples; ++n)
            x[n] = egg.outputLowPass.processSample (x[n], c);
    }

    // The trim is -5 dB at amount 1.
    egg.trimGain.setGainDecibels (-5.0f * gainAmount);
    egg.trimGain.process (buffer);
}

//==============================================================================
void StraightforwardForm::process (ChickenAlgorithm& chicken, juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* amounts = chicken.amountBuffer.getWritePointer (0);
    auto* depths = chicken.depthBuffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = chicken.amountSmoother.getNextValue();
        amounts[i] = a;
        // Depth is not smoothed; every sample of the block gets the same value.
        depths[i] = chicken.modulationDepth;

        // The detector high-pass runs in double. The envelope folds both channels into one value,
        // so both share one shelf gain.
        const auto detectorLeft = (float) chicken.sidechainHighPass.processSample ((double) left[i], 0);
        const auto detectorRight = (float) chicken.sidechainHighPass.processSample ((double) right[i], 1);
        const float e = chicken.envelope.processStereo (detectorLeft, detectorRight);

        // Shelf gain in dB is 14.5·a·e; a = 0.5 and e = 0.2 give 1.45 dB. Coefficients are rebuilt
        // only when this value changes.
        const float g = a * 14.5f * e;
        if (g != chicken.dynamicShelfGainDb)
        {
            chicken.dynamicShelf.setParameters (chickenShelfHz, chickenShelfQ, g);
            chicken.dynamicShelfGainDb = g;
        }

        left[i] = chicken.dynamicShelf.processSample (left[i], 0);
        right[i] = chicken.dynamicShelf.processSample (right[i], 1);
    }

    chicken.bands[0].processWhileGliding (buffer, chicken.amountBuffer);
    chicken.applyTrim (buffer, 0, ChickenAlgorithm::trim1Db, false);
    chicken.bands[1].processWhileGliding (buffer, chicken.amountBuffer);
    chicken.applyTrim (buffer, 1, ChickenAlgorithm::trim2Db, false);

    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amounts[i];
        // q rises from 0 at amount 0.75 to 1 at amount 1. At a = 0.875, q is 0.5 and the shelf is
        // -0.75 dB.
        const float q = a > 0.75f ? 4.0f * a - 3.0f : 0.0f;
        const double gainDb = -1.5 * (double) q;
        if (gainDb != chicken.lowShelfGainDb)
        {
            chicken.lowShelf.setParameters (100.0, 0.1, gainDb);
            chicken.lowShelfGainDb = gainDb;
        }
        left[i] = (float) chicken.lowShelf.processSample ((double) left[i], 0);
        right[i] = (float) chicken.lowShelf.processSample ((double) right[i], 1);
    }

    chicken.bands[2].processWhileGliding (buffer, chicken.amountBuffer);
    chicken.bands[3].processWhileGliding (buffer, chicken.amountBuffer);

    chicken.applyTrim (buffer, 2, ChickenAlgorithm::trim3Db, false);
    for (int i = 0; i < numSamples; ++i)
    {
        const float m = depths[i];
        if (m != chicken.depthGainFor)
        {
            // Recomputed only when depth changes: depth 1 gives -1.4 dB.
            chicken.depthGain = Vostrel::decibelsToGain (-1.4f * m);
            chicken.depthGainFor = m;
        }
        left[i] *= chicken.depthGain;
        right[i] *= chicken.depthGain;
    }

    process (chicken.delay, buffer);
}

//==============================================================================
void StraightforwardForm::process (FishAlgorithm::Stage& stage, juce::AudioBuffer<float>& buffer, const Amounts& amounts) noexcept
{
    // Reducer targets are set once per block, before the reducer runs.
    stage.setReducerTargets();
    process (stage.reducer, buffer);

    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* amount = amounts.getReadPointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        // followAmount runs before filtering, so a new amount already shapes this sample.
        const bool changed = a != stage.lastAmount;
        if (changed)
            stage.followAmount (a);

        float l = stage.lowPasses[1].processSample (stage.lowPasses[0].processSample (left[i], 0), 0);
        float r = stage.lowPasses[1].processSample (stage.lowPasses[0].processSample (right[i], 1), 1);

        if (changed)
            stage.outputLevel = Vostrel::decibelsToGain (a * stage.outputGainDb);

        left[i] = l * stage.outputLevel;
        right[i] = r * stage.outputLevel;
        stage.lastAmount = a;
    }
}

void StraightforwardForm::process (FishAlgorithm& fish, juce::AudioBuffer<float>& buffer) noexcept
{
    fish.trimInput (buffer);
    process (fish.stage, buffer, fish.amountBuffer);
    process (fish.delay, buffer);
}

//==============================================================================
void StraightforwardForm::process (MushroomAlgorithm::Stage& stage, juce::AudioBuffer<float>& buffer,
                                   const Amounts& amounts) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* amount = amounts.getReadPointer (0);

    if (stage.settings.delayEnabled)
    {
        // Delay depths are scaled by depthShare and the cosine shape is used.
        stage.delay.depth1Ms.setTargetValue (stage.depthShare * stage.settings.delayDepth1Ms);
        stage.delay.depth2Ms.setTargetValue (stage.depthShare * stage.settings.delayDepth2Ms);
        process (stage.delay, buffer, cosineShape);
    }

    // The second peak is skipped when its gain is at most 0.01 dB; this is decided once per block.
    const bool peak2Active = stage.settings.peak2GainDb > 0.01f;
    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != stage.lastEqAmount)
            stage.setEqualisers (a);

        float l = stage.peak.processSample (left[i], 0);
        float r = stage.peak.processSample (right[i], 1);
        if (peak2Active)
        {
            l = stage.peak2.processSample (l, 0);
            r = stage.peak2.processSample (r, 1);
        }
        left[i] = stage.shelf.processSample (l, 0);
        right[i] = stage.shelf.processSample (r, 1);
    }

    if (stage.settings.widthSetting < 1.0f)
    {
        // Width moves from 1 at amountShare 0 toward widthSetting at 1: a setting of 0.4 with a
        // share of 0.5 gives 0.7.
        stage.stereoWidth.setWidth (1.0f + (stage.settings.widthSetting - 1.0f) * stage.amountShare);
        stage.stereoWidth.process (buffer);
    }

    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != stage.lastGainAmount)
        {
            stage.stageGain = Vostrel::decibelsToGain (a * stage.settings.gainDb);
            stage.lastGainAmount = a;
        }
        left[i] *= stage.stageGain;
        right[i] *= stage.stageGain;
    }
}

void StraightforwardForm::process (MushroomAlgorithm& m, juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    // x is the amount target; it sets the reducer targets after the loop.
    const float x = m.amountSmoother.getTargetValue();

    // Tremolo and random level movement.
    float* amount = m.amountBuffer.getWritePointer (0);
    float* depth = m.depthBuffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const float a = m.amountSmoother.getNextValue();
        amount[i] = a;
        const float d = m.depthSmoother.getNextValue();
        depth[i] = d;

        const float b = m.tremoloDepthLfo.getNextValue (warbleShape, Lfo::ownPhase);
        // Example: |d| = 1 and b = 0 give a target of 3.1 * 0.07 = 0.217.
        m.tremoloDepth.setTargetValue (std::abs (d) * 3.1f * (0.05f * b + 0.07f));

        const float t = m.tremoloLfo.getNextValue (cosineShape, Lfo::ownPhase);
        const float depthNow = m.tremoloDepth.getNextValue();
        // At t = 1 the level drops by depthNow; at t = -1 it is untouched.
        const float tremolo = 1.0f - depthNow * (0.5f + 0.5f * t);
        float l = left[i] * tremolo;
        float r = right[i] * tremolo;

        const float c = m.levelDepthLfo.getNextValue (warbleShape, Lfo::ownPhase);
        const float e = m.leftLevelLfo.getNextValue (warbleShape, Lfo::ownPhase);
        const float f = m.rightLevelLfo.getNextValue (warbleShape, Lfo::ownPhase);
        const float rate = m.levelRateLfo.getNextValue (warbleShape, Lfo::ownPhase);

        // The level oscillator's rate is set only on each block's first sample, at 4 + 14·rate Hz.
        if (i == 0)
            m.levelLfo.setRate (4.0f + 14.0f * rate, true);

        // The depth is clamped to the range 80 to 100.
        m.levelLfo.setDepth (juce::jlimit (80.0f, 100.0f, 90.0f + 10.0f * c), true);
        const float g = m.levelLfo.getNextValue (warbleShape, Lfo::ownPhase);

        // g1 is common to both channels, while g2 and g3 wobble each channel separately. These use
        // the fast decibel conversion, so the fast path must use the same one.
        const float g1 = fastDecibelsToGain (d * (g - 1.0f));
        const float g2 = fastDecibelsToGain (1.5f * e * d);
        const float g3 = fastDecibelsToGain (1.5f * f * d);
        left[i] = l * g1 * g2;
        right[i] = r * g1 * g3;
    }

    m.setReducerTargets (x);

    // The order is stage 0, reducer, stages 1 and 2, shaper with high-pass, then stage 3.
    process (m.stages[0], buffer, m.amountBuffer);
    process (m.reducer, buffer);
    process (m.stages[1], buffer, m.amountBuffer);
    process (m.stages[2], buffer, m.amountBuffer);

    // Shaper and output high-pass.
    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != m.lastShaperAmount)
            m.setShaper (a);

        // shaperRoot is refreshed by setShaper only when the amount changes.
        const float k = 0.35f * m.shaperRoot;
        const float l = left[i] + k * left[i] * left[i];
        const float r = right[i] + k * right[i] * right[i];
        left[i] = (float) m.outputHighPass.processSample ((double) l, 0);
        right[i] = (float) m.outputHighPass.processSample ((double) r, 1);
    }

    process (m.stages[3], buffer, m.amountBuffer);
}

//==============================================================================
void StraightforwardForm::process (PizzaAlgorithm& pizza, juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // Depth is taken from the smoother's target. The smoother is still stepped per sample below so
    // its state matches the fast path.
    const float d = pizza.modulationDepth.getTargetValue();
    for (auto& lfo : pizza.cutoffLfos)
    {
        lfo.setDepth (50.0f * d, false);
        lfo.setOffset (-50.0f * d, false);
    }
    pizza.delay.depth1Ms.setTargetValue (5.25f * d);
    pizza.delay.depth2Ms.setTargetValue (0.828f * d);

    float* amount = pizza.amountBuffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        const float a = pizza.amountSmoother.getNextValue();
        amount[i] = a;
        pizza.modulationDepth.getNextValue();

        if (a != pizza.lastGainAmount)
        {
            // The input trim is 4·a dB up to a = 0.25 and 1 dB from there on; a = 0.1 gives 0.4
            // dB.
            pizza.inputTrim = Vostrel::decibelsToGain (a < 0.25f ? 4.0f * a : 1.0f);
            pizza.lastGainAmount = a;
        }
        left[i] *= pizza.inputTrim;
        right[i] *= pizza.inputTrim;
    }

    for (auto& band : pizza.bands)
        band.processWhileGliding (buffer, pizza.amountBuffer);

    // The rate is 5 + 5√d Hz: d = 0.25 gives 7.5 Hz.
    pizza.delay.lfo2Rate.setTargetValue (5.0f + 5.0f * std::sqrt (d));
    process (pizza.delay, buffer, 1);

    // The low shelf, then per channel the two pairs of low-passes that the oscillators retune.
    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != pizza.lastShelfAmount)
        {
            // The shelf gain is 2·a dB, rebuilt only when the amount changes.
            pizza.lowShelf.setParameters (474.0, (double) 0.1f, (double) (2.0f * a));
            pizza.lastShelfAmount = a;
        }

        float l = (float) pizza.lowShelf.processSample ((double) left[i], 0);
        float r = (float) pizza.lowShelf.processSample ((double) right[i], 1);

        for (int k = 0; k < 4; ++k)
        {
            // All four cutoff oscillators step every sample. Filters are retuned only when an
            // oscillator's value changes.
            const float v = pizza.cutoffLfos[(size_t) k].getNextValue (7, Lfo::ownPhase);
            if (v != pizza.lastLfoValues[(size_t) k])
                pizza.followLfo (k, v);
        }

        auto& f = pizza.lowPasses;
        // The left channel passes through filters 0, 1, 4 and 5 in series, and the right through
        // 2, 3, 6 and 7.
        l = f[5].processSample (f[4].processSample (f[1].processSample (f[0].processSample (l, 0), 0), 0), 0);
        r = f[7].processSample (f[6].processSample (f[3].processSample (f[2].processSample (r, 1), 1), 1), 1);

        left[i] = l;
        right[i] = r;
    }
}

//==============================================================================
void StraightforwardForm::process (ModeEngine& engine, juce::AudioBuffer<float>& buffer) noexcept
{
    // Resets the engine has only counted so far come first, as in its own process.
    engine.catchUpOnResets();
    using KorvaMini::ModeSlot;
    switch ((ModeSlot) engine.currentAlgorithm)
    {
        case ModeSlot::egg: process (engine.egg, buffer); break;
        case ModeSlot::chicken: process (engine.chicken, buffer); break;
        case ModeSlot::fish: process (engine.fish, buffer); break;
        case ModeSlot::mushroom: process (engine.mushroom, buffer); break;
        case ModeSlot::pizza: process (engine.pizza, buffer); break;
    }

    const int numSamples = buffer.getNumSamples();
    // An empty block returns before the fade, so a pending switch stays pending until a non-empty
    // block.
    if (numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    // Targets are followed once per block; then each sample gets the fade followed by the output
    // chain.
    engine.outputChain.followTargets();
    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];
        engine.applyFade (l, r);
        engine.outputChain.processWhileGliding (l, r);
        left[i] = l;
        right[i] = r;
    }

    // After the block in which a switch happened, the fade-in starts from counter 0.
    if (engine.switched)
    {
        engine.switched = false;
        engine.fadeCounter = 0;
        engine.fadingOut = false;
        engine.fadingIn = true;
    }
}
