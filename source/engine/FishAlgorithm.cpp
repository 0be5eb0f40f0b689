/*
 * Processes a stereo block through an input trim, an amount-driven lo-fi stage and a chorus.
 * setAmount feeds both the algorithm's own smoother, which trimInput advances per sample and
 * records into amountBuffer, and the stage's target. Stage::process then reads those recorded
 * amounts, so trimInput must run first in each block. The reducer takes its targets once per
 * block, while the low-pass pair and the output gain follow the per-sample amounts. The modulation
 * depth sets the chorus mix and, smoothed, lowers the input trim.
 */
#include "engine/FishAlgorithm.h"

#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/StereoBiquad.h"

#include <cmath>

namespace
{
// Qs of the two cascaded low-passes, which share one cutoff.
constexpr float lowPassQs[] = { 0.49f, 1.3f };

int rampSamples (int sampleRate) noexcept
{
    // Ramps last 25 ms, 1200 samples at 48000 Hz.
    return (int) std::floor (0.025 * (double) sampleRate);
}
} // namespace

//==============================================================================
void FishAlgorithm::Stage::prepare (int newSampleRate, int blockSize, int numChannels)
{
    sampleRate = (double) newSampleRate;

    reducer.prepare (newSampleRate, blockSize, numChannels);
    reducer.setBitDepth (12.0f, false);
    reducer.setBlend (0.5f, true);
    reducer.setJitter (0.33f, true);

    // This cutoff holds only until the first amount arrives, when followAmount replaces it.
    const float preparedHz = KorvaMini::holdBelowNyquist (20000.0f, sampleRate);
    for (size_t k = 0; k < lowPasses.size(); ++k)
    {
        lowPasses[k].prepare ((float) newSampleRate);
        lowPasses[k].setParameters (preparedHz, lowPassQs[k], 0.0f);
    }

    amountSmoother.reset (rampSamples (newSampleRate));
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    // 0 differs from every held cutoff, so the first followAmount always sets both filters.
    lastCutoff = 0.0f;
    reset();
}

void FishAlgorithm::Stage::reset() noexcept
{
    reducer.reset();
    for (auto& f : lowPasses)
        f.reset();
    // The stage never advances its ramp, so its current value is the one of the last prepare.
    amountSmoother.setTargetValue (amountSmoother.getCurrentValue());
    lastAmount = -1.0f;
}

void FishAlgorithm::Stage::setAmount (float stageAmount) noexcept
{
    amountSmoother.setTargetValue (stageAmount);
}

void FishAlgorithm::Stage::setSeed (std::int64_t seed) noexcept
{
    reducer.setSeed (seed);
}

void FishAlgorithm::Stage::setReducerTargets() noexcept
{
    // t is the stage's target amount limited to 0..1. The blend curve s lies above t in between: t
    // = 0.5 gives s = 0.546875 and a blend of 0.21875.
    const float t = juce::jlimit (0.0f, 1.0f, amountSmoother.getTargetValue());
    const float s = t + 0.75f * t * (1.0f - t) * (1.0f - t) * (1.0f - t);
    reducer.setBlend (blendStart + (blendEnd - blendStart) * s, false);

    const float l0 = std::log (juce::jlimit (7000.0f, 48000.0f, holdRateStartHz));
    const float l1 = std::log (juce::jlimit (1000.0f, 21500.0f, holdRateEndHz));
    // The hold rate moves geometrically between the limited start and end rates, so t = 0.5 gives
    // about 9890 Hz.
    reducer.setHoldRate (std::exp (l0 + t * (l1 - l0)), false);
    reducer.setPreFilterOffset (preFilterOctaves, false);
}

void FishAlgorithm::Stage::followAmount (float a) noexcept
{
    // 21500 Hz at a = 0, 15000 Hz at a = 1
    const float cutoff = KorvaMini::holdBelowNyquist (std::exp (9.975808f - 0.36000252f * a), sampleRate);
    if (cutoff != lastCutoff)
    {
        lowPasses[0].setParameters (cutoff, lowPassQs[0], 0.0f);
        lowPasses[1].setParameters (cutoff, lowPassQs[1], 0.0f);
        lastCutoff = cutoff;
    }
}

void FishAlgorithm::Stage::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts) noexcept
{
    setReducerTargets();
    reducer.process (buffer);

    const int n = buffer.getNumSamples();
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* amount = amounts.getReadPointer (0);

    for (int i = 0; i < n;)
    {
        // A sample whose amount differs from the last one recomputes the cutoff and gain. The two
        // filters take left on their channel 0 and right on channel 1.
        if (amount[i] != lastAmount)
        {
            // The amount moves: cutoff and gain for this sample, one channel at a time.
            const float a = amount[i];
            followAmount (a);
            const float l = lowPasses[1].processSample (lowPasses[0].processSample (left[i], 0), 0);
            const float r = lowPasses[1].processSample (lowPasses[0].processSample (right[i], 1), 1);
            outputLevel = Vostrel::decibelsToGain (a * outputGainDb);
            left[i] = l * outputLevel;
            right[i] = r * outputLevel;
            lastAmount = a;
            ++i;
            continue;
        }

        // A stretch of unchanged amount: both channels in one register through the pair.
        using Pair = Vostrel::FloatPair;
        const auto gain = Pair::broadcast (outputLevel);
        Vostrel::StereoBiquad<float> first (lowPasses[0]), second (lowPasses[1]);
        // The stretch ends at the block's end or at the first changed amount, which the outer loop
        // then handles per sample.
        for (; i < n && amount[i] == lastAmount; ++i)
            (second.process (first.process (Pair::load (left + i, right + i))) * gain).store (left + i, right + i);
        // State goes back into the filters so the per-sample path and the next block continue from
        // it.
        first.storeState (lowPasses[0]);
        second.storeState (lowPasses[1]);
    }
}

//==============================================================================
void FishAlgorithm::prepare (int sampleRate, int blockSize, int numChannels)
{
    stage.prepare (sampleRate, blockSize, numChannels);
    delay.prepare ((double) sampleRate, blockSize, numChannels);
    amountBuffer.setSize (1, blockSize);

    // Both smoothers are given the ramp length and moved straight to their targets, so nothing
    // glides right after prepare.
    amountSmoother.reset (rampSamples (sampleRate));
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    modulationDepth.reset (rampSamples (sampleRate));
    modulationDepth.setCurrentAndTargetValue (modulationDepth.getTargetValue());

    reset();
}

void FishAlgorithm::reset() noexcept
{
    stage.reset();
    delay.reset();
    amountBuffer.clear();
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    modulationDepth.setCurrentAndTargetValue (modulationDepth.getTargetValue());
    // -1 forces trimInput to compute inputTrim on its first sample.
    lastGainAmount = -1.0f;
    lastGainDepth = -1.0f;
}

void FishAlgorithm::repeatReset (std::uint64_t times) noexcept
{
    delay.repeatReset (times);
}

void FishAlgorithm::setAmount (float amount) noexcept
{
    amountSmoother.setTargetValue (amount);
    stage.setAmount (amount);
}

void FishAlgorithm::setModulationDepth (float depth) noexcept
{
    modulationDepth.setTargetValue (depth);
    // The depth also sets the chorus mix, which glides inside the delay.
    delay.setMix (depth, false);
}

void FishAlgorithm::setSeed (std::int64_t seed) noexcept
{
    stage.setSeed (seed);
    // The delay's oscillators then get seed + 1 and seed + 2, apart from the reducer's seed.
    delay.setSeed (seed + 1);
}

void FishAlgorithm::trimInput (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    jassert (n <= amountBuffer.getNumSamples() && buffer.getNumChannels() >= 2);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    float* amount = amountBuffer.getWritePointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float a = amountSmoother.getNextValue();
        amount[i] = a;
        const float m = modulationDepth.getNextValue();

        if (a != lastGainAmount || m != lastGainDepth)
        {
            // Trim in dB is the amount minus 1.4 times the depth: +1 dB at amount 1 and depth 0,
            // and -1.4 dB at amount 0 and depth 1.
            inputTrim = Vostrel::decibelsToGain (a - 1.4f * m);
            lastGainAmount = a;
            lastGainDepth = m;
        }
        left[i] *= inputTrim;
        right[i] *= inputTrim;
    }
}

void FishAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept
{
    trimInput (buffer);
    // Reads the amounts that trimInput has just recorded for this block.
    stage.process (buffer, amountBuffer);
    delay.process (buffer);
}
