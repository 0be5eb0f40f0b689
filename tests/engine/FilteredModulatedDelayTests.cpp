// The chorus unit: the swept delay in samples, the inverted right wet signal and its mono
// fold-down, mix 0, and the mix ramp that reset freezes.

#include "engine/FilteredModulatedDelay.h"

#include "DelayMeasure.h"
#include "EngineTestSupport.h"

#include <cmath>

namespace
{
using namespace korva::test;

// Dividing half the left-minus-right difference by this gain recovers the wet path at unit gain.
constexpr float wetGain = 1.2956867f;

class FilteredModulatedDelaySweep : public ::testing::TestWithParam<int>
{};

TEST_P (FilteredModulatedDelaySweep, ReadsBetweenTenAndEighteenMilliseconds)
{
    const int fs = GetParam();
    FilteredModulatedDelay unit;
    unit.setSeed (5);
    unit.prepare (fs, 512, 2);

    // Impulses in both channels: the difference of the outputs is the wet path alone, the
    // delayed impulse through the wet low-pass and the shelf.
    const int spacing = 1500, first = 1000;
    // At 0.5 cycles per second the sweep period is 2 s, so 2.3 s of input covers a whole cycle and
    // both ends of the delay range appear among the impulses.
    Stereo input ((size_t) (2.3 * fs));
    std::vector<int> starts;
    // Each impulse keeps a full 1500-sample window inside the input. The longest expected delay,
    // 18 ms (864 samples at 48 kHz), plus the filters' delay fits in that window.
    for (int t = first; t + spacing < (int) input.size(); t += spacing)
    {
        input.left[(size_t) t] = input.right[(size_t) t] = 1.0f;
        starts.push_back (t);
    }
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });

    std::vector<double> wet (input.size());
    for (size_t n = 0; n < wet.size(); ++n)
        wet[n] = 0.5 * (double (output.left[n]) - double (output.right[n])) / wetGain;

    // The two filters' own delay, from their impulse response.
    Vostrel::TwoPoleLowPassFilter<float> lowPass;
    Vostrel::HighShelfFilter<float> shelf;
    lowPass.prepare ((float) fs);
    lowPass.setParameters (3750.0f, 0.71f, 0.0f);
    shelf.prepare ((float) fs);
    shelf.setParameters (5000.0f, 0.19f, -4.0f);
    std::vector<double> response (2000);
    for (size_t n = 0; n < response.size(); ++n)
        response[n] = shelf.processSample (lowPass.processSample (n == 0 ? 1.0f : 0.0f, 0), 0);
    // Subtracting the filters' own centroid from each measured centroid leaves the delay-line
    // delay alone.
    const double filterDelay = centroidDelay (response, 0, response.size(), 0.0);

    // The unit's phase, accumulated in single precision as the unit does (the rounding of each
    // step makes it run measurably off the exact rate over seconds).
    std::vector<double> phaseAt (input.size());
    float phase = 0.0f;
    for (auto& p : phaseAt)
    {
        // This matches the unit's float accumulation of a 0.5 Hz phase. A double-precision phase
        // drifts measurably away over the 2.3 s run.
        phase += 0.5f / (float) fs;
        if (phase >= 1.0f)
            phase -= 1.0f;
        p = phase;
    }

    double shortest = 1.0e9, longest = 0.0, worst = 0.0;
    for (int t : starts)
    {
        const double measured = centroidDelay (wet, (size_t) t, (size_t) spacing, t) - filterDelay;
        // The phase is taken where the impulse leaves the line, not where it enters. That is the
        // instant whose delay the impulse actually got.
        const double arrivalPhase = phaseAt[(size_t) std::lround (t + measured)];
        // At phase 0 the cosine term is 1, giving 18 ms (864 samples at 48 kHz). At phase 0.5 it
        // is 0, giving 10 ms (480 samples).
        const double expected = 0.001 * fs * (8.0 * (0.5 + 0.5 * std::cos (2.0 * M_PI * arrivalPhase)) + 10.0);
        worst = std::max (worst, std::abs (measured - expected));
        shortest = std::min (shortest, measured);
        longest = std::max (longest, measured);
    }
    std::printf ("%d Hz: delay %.2f..%.2f samples (expected %.2f..%.2f), largest error %.3f\n", fs, shortest, longest, 0.010 * fs,
                 0.018 * fs, worst);
    EXPECT_LT (worst, 0.25);
    // The half-sample tolerance on the extremes checks the sweep's range. The 0.25-sample bound
    // above checks its shape over the whole cycle.
    EXPECT_NEAR (shortest, 0.010 * fs, 0.5);
    EXPECT_NEAR (longest, 0.018 * fs, 0.5);
}

INSTANTIATE_TEST_SUITE_P (FilteredModulatedDelay, FilteredModulatedDelaySweep, ::testing::Values (44100, 48000));

/** The output shelf alone at the given mix, on one channel. */
std::vector<float> shelfOnly (const std::vector<float>& x, int fs, float mixValue)
{
    Vostrel::HighShelfFilter<float> shelf;
    shelf.prepare ((float) fs);
    // The shelf gain scales with the mix, from 0 dB at mix 0 to -4 dB at mix 1. This is what the
    // fold-down still carries once the wet parts cancel.
    shelf.setParameters (5000.0f, 0.19f, -4.0f * mixValue);
    std::vector<float> y (x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = shelf.processSample (x[n], 0);
    return y;
}

float foldDownError (const Stereo& output, const std::vector<float>& expected)
{
    float error = 0.0f;
    for (size_t n = 0; n < expected.size(); ++n)
        error = std::max (error, std::abs (0.5f * (output.left[n] + output.right[n]) - expected[n]));
    return error;
}

TEST (FilteredModulatedDelay, RightWetIsInvertedSoTheMonoFoldDownIsDryThroughTheShelf)
{
    const auto seed = testSeed();
    const int fs = 44100;
    FilteredModulatedDelay unit;
    unit.prepare (fs, 512, 2);
    unit.setMix (1.0f, true);
    Stereo input;
    input.left = input.right = seededNoise (fs, seed, 0.5f);
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });

    const float error = foldDownError (output, shelfOnly (input.left, fs, 1.0f));
    float wetSize = 0.0f;
    for (size_t n = 0; n < input.size(); ++n)
        wetSize = std::max (wetSize, std::abs (output.left[n] - output.right[n]));
    std::printf ("mono fold-down against the dry shelf: largest error %.2e; wet difference up to %.3f\n", error, wetSize);
    EXPECT_LT (error, 1.0e-5f);
    EXPECT_GT (wetSize, 0.3f);
}

TEST (FilteredModulatedDelay, MixZeroPassesTheInput)
{
    const auto seed = testSeed();
    FilteredModulatedDelay unit;
    unit.prepare (48000, 512, 2);
    unit.setMix (0.0f, true);
    const auto input = stereoNoise (48000, seed);
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });
    const float error = maxDifference (input, output);
    std::printf ("mix 0: largest difference from the input %.2e\n", error);
    EXPECT_LT (error, 1.0e-6f);
}

TEST (FilteredModulatedDelay, ResetFreezesARunningMixRamp)
{
    const auto seed = testSeed();
    const int fs = 44100;
    FilteredModulatedDelay unit;
    unit.prepare (fs, 512, 2);
    unit.setMix (0.0f, true);
    // The ramp spans 2205 samples, 50 ms at 44100 Hz, starting from the mix of 0 set at once just
    // before.
    unit.setMix (1.0f, false); // 2205 samples to 1
    Stereo input;
    input.left = input.right = seededNoise (1000, seed, 0.5f);
    // After 1000 samples the ramp has reached 1000 / 2205 ≈ 0.4535, the mix that reset should
    // hold.
    processInBlocks (input, 500, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });
    unit.reset();

    input.left = input.right = seededNoise ((size_t) fs, seed + 1, 0.5f);
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });
    const float frozen = 1000.0f / 2205.0f;
    const float errorFrozen = foldDownError (output, shelfOnly (input.left, fs, frozen));
    const float errorFull = foldDownError (output, shelfOnly (input.left, fs, 1.0f));
    std::printf ("after reset the shelf acts for mix %.4f: error %.2e (against mix 1: %.2e)\n", frozen, errorFrozen, errorFull);
    EXPECT_LT (errorFrozen, 1.0e-4f);
    // This check requires the frozen mix to differ clearly from mix 1. Otherwise a ramp that kept
    // running after reset would also pass the frozen check.
    EXPECT_GT (errorFull, 1.0e-2f);
}
} // namespace
