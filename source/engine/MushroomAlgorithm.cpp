/*
 * Runs a stereo chain of four equaliser stages, a sample-rate reducer, a shaper with a high-pass
 * and several oscillators, all driven by one amount and one modulation depth. process first runs
 * the stages' vibrato oscillators as one group of lanes. modulateLevels then fills the per-sample
 * amount and depth buffers and applies tremolo and level gains, and the chain runs stage 0, the
 * reducer, stages 1 and 2, the shaper and stage 3. setAmount and setModulationDepth split their
 * values into staggered shares, so each stage comes in as the ones before it reach full.
 * Coefficients follow the amount buffer sample by sample only where it changes; amountSteadyFrom
 * lets the rest of the block run in stretches with fixed coefficients.
 */
#include "engine/MushroomAlgorithm.h"

#include "engine/BiquadPairWavefront.h"
#include "engine/LfoLanes.h"
#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/FastDecibels.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int cosineShape = 1, warbleShape = 8;

float clampUnit (float x) noexcept
{
    return x <= 0.0f ? 0.0f : (x >= 1.0f ? 1.0f : x);
}

/** exp of a linear sweep between the logarithms of two rates, each held to its range first. */
float geometricSweep (float fromHz, float toHz, float position) noexcept
{
    // The two ends are held to different ranges. Example: from 8000 to 2000 Hz, position 0.5 gives
    // sqrt(8000 x 2000) = 4000 Hz.
    const float l0 = std::log (juce::jlimit (7000.0f, 48000.0f, fromHz));
    const float l1 = std::log (juce::jlimit (1000.0f, 21500.0f, toHz));
    return std::exp (l0 + position * (l1 - l0));
}

/** The end of the stretch from i on whose amounts equal value (amount[i] among them); no amount
    changes from steadyFrom on. */
int stretchEnd (const float* amount, int i, int n, int steadyFrom, float value) noexcept
{
    // From the ramp's end on every amount is the same, so no scan is needed. Example: amounts 0.2,
    // 0.2, 0.3 scanned from i = 0 with value 0.2 end at 2.
    if (i >= steadyFrom)
        return n;
    // The caller has already matched amount[i], so the scan starts one sample later.
    int end = i + 1;
    while (end < n && amount[end] == value)
        ++end;
    return end;
}
} // namespace

// The second peak of stages 0 to 2 is switched off by its 0 dB gain; its frequency and Q only
// keep its (unused) coefficients finite. A width of 1 or more switches the width stage off.
const std::array<MushroomAlgorithm::Stage::Settings, 4> MushroomAlgorithm::stageSettings { {
    { true, false, 2.0f, 1.0f, 656.0f, 0.12f, 7.48f, 3025.0f, 0.36f, 0.0f, 9884.0f, 0.5f, -4.25f, 6.0f, 3.1f },
    { true, true, 2.55f, 2.0f, 656.0f, 0.12f, 6.48f, 3025.0f, 0.36f, 0.0f, 5450.0f, 0.44f, -2.0f, 4.0f, 1.75f },
    { false, false, 2.25f, 0.74f, 656.0f, 0.12f, 6.48f, 3025.0f, 0.36f, 0.0f, 5450.0f, 0.44f, -0.25f, 0.0f, 0.0f },
    { false, false, 2.0f, 1.0f, 656.0f, 0.12f, 4.25f, 3025.0f, 0.36f, 7.48f, 2064.0f, 0.39f, -2.0f, 0.0f, 0.0f },
} };

//==============================================================================
MushroomAlgorithm::Stage::Stage (const Settings& s) noexcept
    : settings (s),
      peakHzInUse (s.peakHz),
      peak2HzInUse (s.peak2Hz),
      shelfHzInUse (s.shelfHz)
{}

void MushroomAlgorithm::Stage::setSeed (std::int64_t seed) noexcept
{
    delay.setSeed (seed);
}

void MushroomAlgorithm::Stage::prepare (int sampleRate, int blockSize, int numChannels)
{
    // At low sample rates some corners lie at or above Nyquist, where the designs are unstable:
    // they are held under it there (unchanged where they lie below).
    peakHzInUse = KorvaMini::holdBelowNyquist (settings.peakHz, (double) sampleRate);
    peak2HzInUse = KorvaMini::holdBelowNyquist (settings.peak2Hz, (double) sampleRate);
    shelfHzInUse = KorvaMini::holdBelowNyquist (settings.shelfHz, (double) sampleRate);
    // All three start flat at 0 dB; setEqualisers applies the gains scaled by the amount.
    peak.prepare ((float) sampleRate);
    peak.setParameters (peakHzInUse, settings.peakQ, 0.0f);
    peak2.prepare ((float) sampleRate);
    peak2.setParameters (peak2HzInUse, settings.peak2Q, 0.0f);
    shelf.prepare ((float) sampleRate);
    shelf.setParameters (shelfHzInUse, settings.shelfQ, 0.0f);

    // A stage without vibrato never prepares its delay, and reset and repeatReset skip it too.
    if (settings.delayEnabled)
    {
        delay.prepare ((double) sampleRate, blockSize, numChannels);
        delay.reset();
        delay.mirrorRight = settings.mirrorRight;
        // Fixed rates set without a ramp; the delay copies them into its oscillators every sample.
        delay.lfo1Rate.setCurrentAndTargetValue (0.3f);
        delay.lfo2Rate.setCurrentAndTargetValue (6.0f);
        for (auto* lfo : { &delay.lfo1, &delay.lfo2 })
        {
            lfo->setWander (10.0f, true);
            lfo->setSmoothing (50.0f, true);
        }
    }

    stereoWidth.prepare (sampleRate, blockSize, numChannels);
    stereoWidth.reset();
    // The setting given here is the full width; process scales it by the amount share each block.
    stereoWidth.setWidth (settings.widthSetting);
    stereoWidth.reset();

    // Forces new coefficients and a new gain on the first sample processed, for any amount other
    // than -1.
    lastEqAmount = -1.0f;
    lastGainAmount = -1.0f;
}

void MushroomAlgorithm::Stage::reset() noexcept
{
    peak.reset();
    peak2.reset();
    shelf.reset();
    if (settings.delayEnabled)
        delay.reset();
    stereoWidth.reset();
    lastEqAmount = -1.0f;
    lastGainAmount = -1.0f;
}

void MushroomAlgorithm::Stage::repeatReset (std::uint64_t times) noexcept
{
    if (settings.delayEnabled)
        delay.repeatReset (times);
}

void MushroomAlgorithm::Stage::setEqualisers (float a) noexcept
{
    // Each gain in dB scales linearly with a; a = 0 gives flat filters.
    peak.setParameters (peakHzInUse, settings.peakQ, a * settings.peakGainDb);
    // peak2 stays at 0 dB when its gain setting is 0 or less, keeping the coefficients that
    // prepare gave it.
    if (settings.peak2GainDb > 0.0f)
        peak2.setParameters (peak2HzInUse, settings.peak2Q, a * settings.peak2GainDb);
    shelf.setParameters (shelfHzInUse, settings.shelfQ, a * settings.shelfGainDb);
    lastEqAmount = a;
}

void MushroomAlgorithm::Stage::updateGain (float a) noexcept
{
    // Example: a = 0.5 with a gainDb of -4 gives -2 dB.
    stageGain = Vostrel::decibelsToGain (a * settings.gainDb);
    lastGainAmount = a;
}

void MushroomAlgorithm::Stage::equalise (float* left, float* right, const float* amount, int n, int steadyFrom,
                                         bool withGain) noexcept
{
    // withGain: the stage gain follows at once (nothing stands between them).
    const bool peak2Active = settings.peak2GainDb > 0.01f;
    for (int i = 0; i < n;)
    {
        // Each changed amount costs a coefficient update and a one-sample pass; the sample after
        // it goes to the stretch path.
        if (amount[i] != lastEqAmount)
        {
            // The amount moves: new coefficients for this sample, one channel at a time.
            setEqualisers (amount[i]);
            float l = peak.processSample (left[i], 0);
            float r = peak.processSample (right[i], 1);
            if (peak2Active)
            {
                l = peak2.processSample (l, 0);
                r = peak2.processSample (r, 1);
            }
            left[i] = shelf.processSample (l, 0);
            right[i] = shelf.processSample (r, 1);
            // When the width stage is active the gain waits for applyGain, after the width.
            if (withGain)
            {
                if (amount[i] != lastGainAmount)
                    updateGain (amount[i]);
                left[i] *= stageGain;
                right[i] *= stageGain;
            }
            ++i;
            continue;
        }

        // A stretch of unchanged amount: fixed coefficients and gain, two sections at a time.
        const int end = stretchEnd (amount, i, n, steadyFrom, lastEqAmount);
        if (withGain && amount[i] != lastGainAmount)
            updateGain (amount[i]);
        const float gain = withGain ? stageGain : 1.0f; // a factor of 1 changes no sample
        if (peak2Active)
            BiquadPairWavefront::process (peak, peak2, shelf, left + i, right + i, end - i, gain);
        else
            BiquadPairWavefront::process (peak, shelf, left + i, right + i, end - i, gain);
        i = end;
    }
}

void MushroomAlgorithm::Stage::applyGain (float* left, float* right, const float* amount, int n, int steadyFrom) noexcept
{
    for (int i = 0; i < n;)
    {
        if (amount[i] != lastGainAmount)
            updateGain (amount[i]);
        const float gain = stageGain;
        // The gain is fixed for the stretch; the outer loop's next pass starts where the amount
        // changes.
        for (const int end = stretchEnd (amount, i, n, steadyFrom, lastGainAmount); i < end; ++i)
        {
            left[i] *= gain;
            right[i] *= gain;
        }
    }
}

int MushroomAlgorithm::Stage::vibratoLanes (float* values1, float* values2, LfoLanes::Lane* lanes) noexcept
{
    // Returning 0 leaves vibratoValues null, so process runs the delay with its own oscillators.
    if (! settings.delayEnabled || ! delay.oscillatorRatesHeld())
        return 0;
    // Kept until process uses them.
    vibratoValues[0] = values1;
    vibratoValues[1] = values2;
    return delay.oscillatorLanes (cosineShape, values1, values2, lanes);
}

void MushroomAlgorithm::Stage::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts,
                                        int amountSteadyFrom) noexcept
{
    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* amount = amounts.getReadPointer (0);

    if (settings.delayEnabled)
    {
        // The depth targets follow this block's depth share; the delay ramps towards them.
        delay.depth1Ms.setTargetValue (depthShare * settings.delayDepth1Ms);
        delay.depth2Ms.setTargetValue (depthShare * settings.delayDepth2Ms);
        // Non-null only when this block's vibratoLanes call wrote the values.
        if (vibratoValues[0] != nullptr)
            delay.processWithOscillators (buffer, vibratoValues[0], vibratoValues[1]);
        else
            delay.process (buffer, cosineShape);
        // Cleared so that a later block without lanes does not read stale values.
        vibratoValues[0] = vibratoValues[1] = nullptr;
    }

    const bool widthActive = settings.widthSetting < 1.0f;
    // The gain rides in equalise only when no width stage follows.
    equalise (left, right, amount, n, amountSteadyFrom, ! widthActive);

    if (widthActive)
    {
        // Example: a setting of 0.6 at an amount share of 0.5 gives 0.8; a share of 0 gives 1.
        stereoWidth.setWidth (1.0f + (settings.widthSetting - 1.0f) * amountShare);
        stereoWidth.process (buffer);
        applyGain (left, right, amount, n, amountSteadyFrom);
    }
}

//==============================================================================
MushroomAlgorithm::MushroomAlgorithm()
    : stages { Stage (stageSettings[0]), Stage (stageSettings[1]), Stage (stageSettings[2]), Stage (stageSettings[3]) }
{}

void MushroomAlgorithm::prepare (int sampleRate, int blockSize, int numChannels)
{
    // About 25 ms of steps; setting current to target ends any ramp left from before.
    amountSmoother.reset ((int) std::floor ((double) sampleRate * (double) 0.025f));
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    // sampleRate steps, one second of samples.
    depthSmoother.reset (sampleRate);
    depthSmoother.setCurrentAndTargetValue (depthSmoother.getTargetValue());

    for (auto& stage : stages)
        stage.prepare (sampleRate, blockSize, numChannels);

    // Sized once here; process asserts that no block is longer.
    amountBuffer.setSize (1, blockSize);
    depthBuffer.setSize (1, blockSize);
    // Two channels per stage, one for each of its vibrato oscillators.
    vibratoBuffer.setSize (2 * (int) stages.size(), blockSize);

    tremoloDepthLfo.prepare (sampleRate, blockSize);
    tremoloDepthLfo.setRate (0.12f, true);
    tremoloDepthLfo.setDepth (30.0f, true);
    tremoloDepthLfo.setWander (10.0f, true);
    tremoloDepthLfo.setSmoothing (50.0f, true);

    tremoloLfo.prepare (sampleRate, blockSize);
    tremoloLfo.reset();
    // About 2.5 ms of steps, so the target that modulateLevels moves every sample is followed
    // closely.
    tremoloDepth.reset ((int) std::floor ((double) sampleRate * (double) 0.0025f));
    tremoloDepth.setCurrentAndTargetValue (0.08f);
    tremoloLfo.setRate (26.0f, true);
    tremoloLfo.setDepth (100.0f, true);

    reducer.prepare (sampleRate, blockSize, numChannels);
    // 32 bits lies above 16, so the reducer never quantises; the blend starts at 0.5 until
    // setReducerTargets ramps it.
    reducer.setBitDepth (32.0f, true);
    reducer.setPreFilterOffset (0.0f, true);
    reducer.setBlend (0.5f, true);

    outputHighPass.prepare ((double) sampleRate);
    outputHighPass.setParameters (5.0, (double) 0.79f, 0.0);

    const auto setUp = [&] (Lfo& lfo, float rate, float depth, float wander, float smoothing) {
        lfo.prepare (sampleRate, blockSize);
        lfo.setRate (rate, true);
        lfo.setDepth (depth, true);
        lfo.setWander (wander, true);
        lfo.setSmoothing (smoothing, true);
    };
    setUp (levelDepthLfo, 0.17f, 80.3f, 24.0f, 88.0f);
    setUp (leftLevelLfo, 0.88f, 100.0f, 69.0f, 50.0f);
    setUp (rightLevelLfo, 0.88f, 100.0f, 69.0f, 50.0f);
    setUp (levelRateLfo, 0.88f, 100.0f, 16.0f, 59.0f);
    setUp (levelLfo, 5.0f, 100.0f, 58.0f, 3.0f);

    reset();
}

void MushroomAlgorithm::reset() noexcept
{
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    depthSmoother.setCurrentAndTargetValue (depthSmoother.getTargetValue());
    for (auto& stage : stages)
        stage.reset();
    for (auto* lfo : { &tremoloDepthLfo, &tremoloLfo, &levelDepthLfo, &leftLevelLfo, &rightLevelLfo, &levelRateLfo, &levelLfo })
        lfo->reset();
    amountBuffer.clear();
    depthBuffer.clear();
    reducer.reset();
    outputHighPass.reset();
    // Makes the first sample set the shaper and the high-pass again.
    lastShaperAmount = -1.0f;
}

void MushroomAlgorithm::repeatReset (std::uint64_t times) noexcept
{
    for (auto& stage : stages)
        stage.repeatReset (times);
    for (auto* lfo : { &tremoloDepthLfo, &tremoloLfo, &levelDepthLfo, &leftLevelLfo, &rightLevelLfo, &levelRateLfo, &levelLfo })
        lfo->repeatReset (times);
}

void MushroomAlgorithm::setAmount (float amount) noexcept
{
    amountSmoother.setTargetValue (amount);
    // Example: amount 0.5 gives p of about 0.574 and 4p of about 2.30, so shares of 1, 1, 0.30 and
    // 0.
    const float p = std::pow (amount, 0.8f);
    for (size_t k = 0; k < stages.size(); ++k)
        stages[k].setAmountShare (clampUnit (4.0f * p - (float) k));
}

void MushroomAlgorithm::setModulationDepth (float depth) noexcept
{
    depthSmoother.setTargetValue (depth);
    // Example: depth 0.6 gives 2.4, so shares of 1, 1, 0.4 and 0.
    for (size_t k = 0; k < stages.size(); ++k)
        stages[k].setDepthShare (clampUnit (4.0f * depth - (float) k));
}

void MushroomAlgorithm::setSeed (std::int64_t seed) noexcept
{
    // Each stage takes two seeds, since its delay uses seed and seed + 1; the seven oscillators
    // and the reducer take one each. Example: seed 10 gives stages 10, 12, 14 and 16, oscillators
    // 18 to 24 and the reducer 25.
    std::int64_t next = seed;
    for (auto& stage : stages)
    {
        stage.setSeed (next);
        next += 2;
    }
    for (auto* lfo : { &tremoloDepthLfo, &tremoloLfo, &levelDepthLfo, &leftLevelLfo, &rightLevelLfo, &levelRateLfo, &levelLfo })
        lfo->setSeed (next++);
    reducer.setSeed (next);
}

void MushroomAlgorithm::setReducerTargets (float x) noexcept
{
    const float xc = clampUnit (x);
    // A bend that keeps both ends: 0 gives 0, 1 gives 1, and 0.5 gives 0.546875.
    const float s = xc + 0.75f * xc * (1.0f - xc) * (1.0f - xc) * (1.0f - xc);
    reducer.setBlend (blendAtZero + s * (blendAtOne - blendAtZero), false);
    // The offset uses x unclamped.
    reducer.setPreFilterOffset (x * offsetScale, false);
    reducer.setHoldRate (geometricSweep (rateAtZero, rateAtOne, xc), false);
    // Example: x = 0.25 gives 0.18; from x = 0.5 up the jitter stays at 0.33, and below 0 it is
    // 0.03.
    reducer.setJitter (2.0f * x < 0.0f ? 0.03f : 0.03f + 0.3f * juce::jmin (1.0f, 2.0f * x), false);
}

void MushroomAlgorithm::setShaper (float a) noexcept
{
    shaperRoot = std::sqrt (a);
    // 5 x 17^(a^(1/4)) Hz: 5 Hz at amount 0, 85 Hz at amount 1
    const float hz = 5.0f * std::exp2 (4.087462902069092f * std::sqrt (shaperRoot));
    outputHighPass.setParameters ((double) hz, (double) 0.79f, 0.0);
    lastShaperAmount = a;
}

void MushroomAlgorithm::shapeAndHighPass (float* left, float* right, int numSamples) noexcept
{
    const float* amount = amountBuffer.getReadPointer (0);
    using Pair = Vostrel::FloatPair;
    using Wide = Vostrel::DoublePair;

    for (int i = 0; i < numSamples;)
    {
        if (amount[i] != lastShaperAmount)
        {
            setShaper (amount[i]);
            // Example: amount 0.25 gives a root of 0.5 and k = 0.175, so 0.5 becomes 0.5 + 0.175 x
            // 0.25 = 0.54375.
            const float k = 0.35f * shaperRoot;
            const float l = left[i] + k * left[i] * left[i];
            const float r = right[i] + k * right[i] * right[i];
            left[i] = (float) outputHighPass.processSample ((double) l, 0);
            right[i] = (float) outputHighPass.processSample ((double) r, 1);
            ++i;
            continue;
        }

        // A stretch of unchanged amount: fixed factor and coefficients, both channels at once.
        const auto k = Pair::broadcast (0.35f * shaperRoot);
        // A local copy of the high-pass state, stored back after the stretch.
        Vostrel::StereoBiquad<double> highPass (outputHighPass);
        for (const int end = stretchEnd (amount, i, numSamples, amountSteadyFrom, lastShaperAmount); i < end; ++i)
        {
            const auto x = Pair::load (left + i, right + i);
            highPass.process (Wide::widen (x + k * x * x)).narrow().store (left + i, right + i);
        }
        highPass.storeState (outputHighPass);
    }
}

void MushroomAlgorithm::modulateLevels (float* left, float* right, int numSamples) noexcept
{
    float* amount = amountBuffer.getWritePointer (0);
    float* depth = depthBuffer.getWritePointer (0);

    // The ramps as local copies: stores into the buffers cannot touch them, so they stay in
    // registers for the block.
    auto amountRamp = amountSmoother, depthRamp = depthSmoother, tremoloRamp = tremoloDepth;
    // amountSteadyFrom: the sample whose step ends the ramp (it lands on the target).
    amountSteadyFrom = amountRamp.isSmoothing() ? numSamples : 0;
    // Example: with three steps of ramp left in an 8-sample block, samples 0 to 2 ramp, step 2
    // lands on the target and amountSteadyFrom becomes 2; with no ramp it stays 0.
    for (int i = 0; i < numSamples; ++i)
    {
        amount[i] = amountRamp.getNextValue();
        if (amountSteadyFrom == numSamples && ! amountRamp.isSmoothing())
            amountSteadyFrom = i;
    }
    for (int i = 0; i < numSamples; ++i)
        depth[i] = depthRamp.getNextValue();

    // Each oscillator a stretch at a time (they share no state), then the gains sample by sample.
    const auto& decibels = FastDecibelTables::get(); // once, not per conversion
    constexpr int stretch = 64;
    float b[stretch], t[stretch], c[stretch], e[stretch], f[stretch], r[stretch], levelDepth[stretch], g[stretch];
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int m = std::min (stretch, numSamples - start);
        // Four oscillators in one register, then the level oscillator (whose rate and depth
        // follow two of them) with the other two.
        const LfoLanes::Lane firstLanes[] { { &tremoloDepthLfo, warbleShape, nullptr, b },
                                            { &levelDepthLfo, warbleShape, nullptr, c },
                                            { &leftLevelLfo, warbleShape, nullptr, e },
                                            { &levelRateLfo, warbleShape, nullptr, r } };
        // Each lane fills m samples of its output array.
        LfoLanes::getNextValues (firstLanes, 4, m);

        // The level oscillator's rate follows r only once per block, from its first value.
        if (start == 0)
            levelLfo.setRate (4.0f + 14.0f * r[0], true);
        // The depth is held within 80 to 100.
        for (int i = 0; i < m; ++i)
            levelDepth[i] = juce::jlimit (80.0f, 100.0f, 90.0f + 10.0f * c[i]);
        const LfoLanes::Lane secondLanes[] { { &levelLfo, warbleShape, levelDepth, g },
                                             { &rightLevelLfo, warbleShape, nullptr, f },
                                             { &tremoloLfo, cosineShape, nullptr, t } };
        LfoLanes::getNextValues (secondLanes, 3, m);

        float* l = left + start;
        float* rr = right + start;
        const float* d = depth + start;
        float tremolo[stretch], common[stretch], leftOnly[stretch], rightOnly[stretch];
        for (int i = 0; i < m; ++i)
        {
            // The target moves every sample; the short ramp follows it.
            tremoloRamp.setTargetValue (std::abs (d[i]) * 3.1f * (0.05f * b[i] + 0.07f));
            tremolo[i] = 1.0f - tremoloRamp.getNextValue() * (0.5f + 0.5f * t[i]);
            // Level offsets in dB, scaled by the depth and turned into gains below.
            common[i] = d[i] * (g[i] - 1.0f);
            leftOnly[i] = 1.5f * e[i] * d[i];
            rightOnly[i] = 1.5f * f[i] * d[i];
        }
        // The three level gains, each converted over the stretch.
        for (float* levels : { common, leftOnly, rightOnly })
            decibels.decibelsToGains (levels, levels, m);
        for (int i = 0; i < m; ++i)
        {
            l[i] = l[i] * tremolo[i] * common[i] * leftOnly[i];
            rr[i] = rr[i] * tremolo[i] * common[i] * rightOnly[i];
        }
    }

    // Written back so that the next block continues the ramps.
    amountSmoother = amountRamp;
    depthSmoother = depthRamp;
    tremoloDepth = tremoloRamp;
}

void MushroomAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    // A longer block would run past the end of amountBuffer.
    jassert (n <= amountBuffer.getNumSamples() && buffer.getNumChannels() >= 2);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // The stages' vibrato oscillators as one group of lanes, ahead of the chain: they share
    // nothing with the audio or with each other.
    LfoLanes::Lane vibratoLanes[LfoLanes::maxLanes];
    int lanes = 0;
    // Stops before a stage whose two lanes would no longer fit; any stage left out runs its delay
    // with its own oscillators.
    for (int k = 0; k < (int) stages.size() && lanes + 2 <= LfoLanes::maxLanes; ++k)
        lanes += stages[(size_t) k].vibratoLanes (vibratoBuffer.getWritePointer (2 * k),
                                                  vibratoBuffer.getWritePointer (2 * k + 1), vibratoLanes + lanes);
    LfoLanes::getNextValues (vibratoLanes, lanes, n);

    // The target rather than the ramp's current value, since the reducer ramps through its own
    // smoothed settings.
    const float x = amountSmoother.getTargetValue();
    // Fills amountBuffer and amountSteadyFrom, which every stage and the shaper read.
    modulateLevels (left, right, n);
    setReducerTargets (x);

    stages[0].process (buffer, amountBuffer, amountSteadyFrom);
    reducer.process (buffer);
    stages[1].process (buffer, amountBuffer, amountSteadyFrom);
    stages[2].process (buffer, amountBuffer, amountSteadyFrom);
    shapeAndHighPass (left, right, n);
    stages[3].process (buffer, amountBuffer, amountSteadyFrom);
}
