/*
 * Runs a stereo block through three tone stages, a quadratic shaper, a fourth tone stage, a
 * vibrato delay, a fixed output low-pass and a trim, all driven by one amount. setAmount splits
 * the amount into four quarters, one smoothed share per stage, while the algorithm keeps its own
 * smoothed copy for the shaper and the trim. Each stage recomputes its coefficients only when its
 * smoothed share changes: per sample while gliding, not at all while steady. prepare must run
 * before process, since it sizes the per-block amount buffer and sets the delay's fixed
 * configuration.
 */
#include "engine/EggAlgorithm.h"

#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"

#include <cmath>

namespace
{
// Ramp length for the amount smoothers is 25 ms, rounded down: 1102 samples at 44100 Hz and 1200
// at 48000 Hz.
int amountRampLength (int sampleRate) noexcept
{
    return (int) std::floor (0.025f * (float) sampleRate);
}

constexpr float outputLowPassHz = 17297.0f, outputLowPassQ = 0.71f;
} // namespace

// clang-format off
const std::array<EggAlgorithm::Stage::Settings, 4> EggAlgorithm::stageSettings { {
    // gain   LP end         HP end        peak                 shelf                  peak?  shelf? HP fourth root
    { 3.25f,  7400.0f, 0.93f, 345.0f, 0.93f, 1700.0f, 0.5f, 0.5f, 16000.0f, 0.93f, -4.0f, true,  true,  true  },
    { 3.25f,  6112.0f, 0.65f, 79.8f,  0.79f, 0.0f,    0.0f, 0.0f, 16000.0f, 0.93f, -3.0f, false, true,  false },
    { 1.25f, 12672.0f, 0.59f, 79.8f,  0.79f, 0.0f,    0.0f, 0.0f, 0.0f,     0.0f,  0.0f,  false, false, false },
    { 1.25f,  3788.0f, 1.1f,  450.0f, 1.58f, 0.0f,    0.0f, 0.0f, 12638.0f, 1.24f, -5.0f, false, true,  true  },
} };
// clang-format on

//==============================================================================
EggAlgorithm::Stage::Stage (const Settings& s) noexcept : settings (s) {}

void EggAlgorithm::Stage::prepare (int newSampleRate, int, int)
{
    sampleRate = (double) newSampleRate;
    // The stage's share glides over the same 25 ms as the algorithm's own amount.
    amountSmoother.reset (amountRampLength (newSampleRate));
    highPass.prepare (sampleRate);
    lowPass.prepare ((float) newSampleRate);
    peak.prepare ((float) newSampleRate);
    shelf.prepare ((float) newSampleRate);
    reset();
}

void EggAlgorithm::Stage::reset() noexcept
{
    highPass.reset();
    lowPass.reset();
    peak.reset();
    shelf.reset();
    // A ramp in progress stops where it stands; the next differing amount moves on from there.
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getCurrentValue());
    // -1 lies outside every share's range 0..1, so the first sample processed after a reset
    // differs from it and recomputes the settings.
    lastAmount = -1.0f;
}

void EggAlgorithm::Stage::setAmount (float stageAmount) noexcept
{
    amountSmoother.setTargetValue (stageAmount);
}

// Derives every coefficient and the gain from one share a. s is its square root, and h is its
// fourth root for stages flagged highPassFourthRoot, so those high-passes climb early. At a =
// 0.0625 stage 0 has h = 0.5 and a corner of 20 * sqrt(17.25), about 83 Hz.
void EggAlgorithm::Stage::updateSettings (float a) noexcept
{
    const float s = std::sqrt (a);
    const float h = settings.highPassFourthRoot ? std::sqrt (s) : a;

    // Logarithmic sweeps: 20 Hz -> end frequency for the high-pass, 21500 Hz -> end for the low-pass.
    const float highPassHz = 20.0f * std::pow (0.05f * settings.highPassEndHz, h);
    // Q moves linearly in s, from 0.79 at a = 0 to the stage's end value at a = 1.
    const float highPassQ = 0.79f * (1.0f - s) + settings.highPassEndQ * s;
    highPass.setParameters ((double) highPassHz, (double) highPassQ, 0.0);

    const float lowPassHz = 21500.0f * std::pow (settings.lowPassEndHz / 21500.0f, a);
    const float lowPassQ = 0.71f * (1.0f - s) + settings.lowPassEndQ * s;
    // The 21500 Hz start would reach Nyquist at lower sample rates, so the corner is held below
    // it.
    lowPass.setParameters (KorvaMini::holdBelowNyquist (lowPassHz, sampleRate), lowPassQ, 0.0f);

    // Peak and shelf gains grow with the cube and stay small until late: a = 0.5 gives one eighth,
    // so -0.5 dB on stage 0's shelf.
    const float cube = a * a * a;
    if (settings.peakEnabled)
        peak.setParameters (settings.peakHz, settings.peakQ, cube * settings.peakGainDb);

    if (settings.shelfEnabled)
        shelf.setParameters (KorvaMini::holdBelowNyquist (settings.shelfHz, sampleRate), settings.shelfQ,
                             cube * settings.shelfGainDb);

    // Gain is linear in dB: a = 0 gives unity and stage 0 reaches +3.25 dB at a = 1.
    lastGain = Vostrel::decibelsToGain (a * settings.gainDb);
}

void EggAlgorithm::Stage::processWhileGliding (juce::AudioBuffer<float>& buffer) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int n = 0; n < buffer.getNumSamples(); ++n)
    {
        const float a = amountSmoother.getNextValue();
        // Coefficients are recomputed only on a changed value, so once a ramp has settled the loop
        // only filters.
        if (a != lastAmount)
            updateSettings (a);

        float x[2] = { left[n], right[n] };
        // Order per channel is peak, shelf, high-pass in double precision, low-pass, then gain;
        // the steady path in process keeps the same order.
        for (int c = 0; c < 2; ++c)
        {
            if (settings.peakEnabled)
                x[c] = peak.processSample (x[c], c);
            if (settings.shelfEnabled)
                x[c] = shelf.processSample (x[c], c);
            x[c] = (float) highPass.processSample ((double) x[c], c);
            x[c] = lowPass.processSample (x[c], c);
            x[c] *= lastGain;
        }

        left[n] = x[0];
        right[n] = x[1];
        lastAmount = a;
    }
}

void EggAlgorithm::Stage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // While the amount glides (or on the first sample after reset) the settings change per sample.
    const int numSamples = buffer.getNumSamples();
    // lastAmount is -1 after reset, so the first block always takes the gliding path and sets the
    // coefficients. An empty block also goes there and does nothing.
    if (amountSmoother.isSmoothing() || numSamples == 0 || amountSmoother.getCurrentValue() != lastAmount)
    {
        processWhileGliding (buffer);
        return;
    }

    // A steady amount: the same steps with the filter state in locals, which writes through the
    // buffer could otherwise alias.
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto pk = peak;
    auto sh = shelf;
    auto hp = highPass;
    auto lp = lowPass;
    const float gain = lastGain;
    const bool usePeak = settings.peakEnabled, useShelf = settings.shelfEnabled;

    for (int n = 0; n < numSamples; ++n)
    {
        float l = left[n], r = right[n];
        if (usePeak)
        {
            l = pk.processSample (l, 0);
            r = pk.processSample (r, 1);
        }
        if (useShelf)
        {
            l = sh.processSample (l, 0);
            r = sh.processSample (r, 1);
        }
        l = (float) hp.processSample ((double) l, 0);
        r = (float) hp.processSample ((double) r, 1);
        left[n] = lp.processSample (l, 0) * gain;
        right[n] = lp.processSample (r, 1) * gain;
    }

    // The advanced states are written back so the next block continues without a jump.
    peak = pk;
    shelf = sh;
    highPass = hp;
    lowPass = lp;
}

//==============================================================================
EggAlgorithm::EggAlgorithm()
    : stages { Stage (stageSettings[0]), Stage (stageSettings[1]), Stage (stageSettings[2]), Stage (stageSettings[3]) }
{}

void EggAlgorithm::prepare (int sampleRate, int blockSize, int numChannels)
{
    // The shaper's amount uses the same ramp length as the stages.
    amountSmoother.reset (amountRampLength (sampleRate));

    for (auto& stage : stages)
        stage.prepare (sampleRate, blockSize, numChannels);

    delay.prepare ((double) sampleRate, blockSize, numChannels);
    // Fixed delay configuration: only the second delay stage runs, both oscillators run at 1.28 Hz
    // and the first depth is zero. Only depth2Ms changes later, in process.
    delay.stage1Enabled = false;
    delay.stage2Enabled = true;
    delay.lfo1Rate.setCurrentAndTargetValue (1.28f);
    delay.lfo2Rate.setCurrentAndTargetValue (1.28f);
    delay.depth1Ms.setCurrentAndTargetValue (0.0f);

    outputLowPass.prepare ((float) sampleRate);
    outputLowPass.setParameters (KorvaMini::holdBelowNyquist (outputLowPassHz, (double) sampleRate), outputLowPassQ, 0.0f);

    amountBuffer.setSize (1, blockSize);
    trimGain.prepare (sampleRate, blockSize, numChannels);
}

void EggAlgorithm::reset() noexcept
{
    // Unlike a stage, which holds its current value, the algorithm's own amount jumps to its
    // target on reset.
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    for (auto& stage : stages)
        stage.reset();
    outputLowPass.reset();
    delay.reset();
    amountBuffer.clear();
    trimGain.reset();
}

void EggAlgorithm::repeatReset (std::uint64_t times) noexcept
{
    delay.repeatReset (times);
}

// Amount 0.6 gives stage shares 1, 1, 0.4 and 0, since 4 * 0.6 - k is clamped to 0..1. Amounts
// below 0 or above 1 leave all shares at 0 or all at 1.
void EggAlgorithm::setAmount (float amount) noexcept
{
    amountSmoother.setTargetValue (amount);

    // Stage k covers the amounts k/4 .. (k+1)/4.
    for (int k = 0; k < 4; ++k)
        stages[(size_t) k].setAmount (juce::jlimit (0.0f, 1.0f, 4.0f * amount - (float) k));
}

void EggAlgorithm::setModulationDepth (float depth) noexcept
{
    // The depth is bent by a power of 0.85, so 0.5 becomes about 0.55. process then sets the
    // vibrato depth to 6 ms times this value.
    modulationDepth = std::pow (depth, 0.85f);
}

void EggAlgorithm::setSeed (juce::int64 seed) noexcept
{
    delay.setSeed (seed);
}

void EggAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Needs two channels and at most the prepared block size, as amountBuffer holds one value per
    // sample.
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() <= amountBuffer.getNumSamples());

    const int numSamples = buffer.getNumSamples();
    // The trim follows the target, read before the loop advances the smoother, not the per-sample
    // value.
    const float gainAmount = amountSmoother.getTargetValue();

    for (int k = 0; k < 3; ++k)
        stages[(size_t) k].process (buffer);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* amounts = amountBuffer.getWritePointer (0);
    for (int n = 0; n < numSamples; ++n)
    {
        const float a = amountSmoother.getNextValue();
        amounts[n] = a;
        // The quadratic shaper x + 0.5 a x^2 turns x = 0.5 into 0.625 and x = -0.5 into -0.375 at
        // a = 1, an asymmetry that grows with the amount.
        left[n] = left[n] + 0.5f * a * left[n] * left[n];
        right[n] = right[n] + 0.5f * a * right[n] * right[n];
    }

    stages[3].process (buffer);

    delay.depth2Ms.setTargetValue (6.0f * modulationDepth);
    delay.process (buffer, 1);

    // The low-pass state in a local: the buffer writes could alias the member.
    auto lp = outputLowPass;
    for (int n = 0; n < numSamples; ++n)
    {
        left[n] = lp.processSample (left[n], 0);
        right[n] = lp.processSample (right[n], 1);
    }
    outputLowPass = lp;

    // Trim falls linearly in dB, reaching -5 dB at amount 1.
    trimGain.setGainDecibels (-5.0f * gainAmount);
    trimGain.process (buffer);
}
