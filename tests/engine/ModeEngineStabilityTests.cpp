// Every algorithm inside the engine, at every sample rate: finite output on full-scale noise, DC and
// extreme input, decaying once the input stops; no allocation while processing; block sizes that
// do not change the output.

#include "engine/ModeEngine.h"

#include "EngineTestSupport.h"
#include "LowRateEngineRun.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva::test;

namespace
{
constexpr int blockSize = 512;

void drive (ModeEngine& engine, unsigned algorithm, float amount, float depth, juce::AudioBuffer<float>& buffer)
{
    engine.requestAlgorithm (algorithm);
    engine.setFilterTargets (21500.0f, 10.0f);
    engine.setAmount (amount);
    engine.setModulationDepth (depth);
    engine.process (buffer);
}

// Each input with the settings a product can feed it with: the second product limits the engine's
// input to full scale and drives the amount; the third has no limiter and drives only the depth.
// Nothing may become infinite or NaN, and the output must die away once the input stops (the 10 Hz
// high-passes ring for a few hundred milliseconds).
void checkStability (int sampleRate, unsigned algorithm)
{
    const auto seed = testSeed();
    const auto length = (std::size_t) (0.15 * sampleRate), silence = (std::size_t) (0.7 * sampleRate);

    struct Input
    {
        const char* name;
        Stereo signal;
        float amount, depth;
    };
    const Input inputs[] = {
        { "full-scale noise", stereoNoise (length, seed, 1.0f), 1.0f, 1.0f },
        { "DC", stereoConstant (length, 1.0f), 0.5f, 0.5f },
        { "noise at +18 dBFS, depth only", stereoNoise (length, seed + 1, 8.0f), 0.0f, 1.0f },
        { "full-scale sine near Nyquist", stereoSine (length, sampleRate * 0.49, sampleRate, 1.0f), 1.0f, 1.0f },
    };

    for (const auto& input : inputs)
    {
        auto owned = std::make_unique<ModeEngine>(); // about a megabyte
        auto& engine = *owned;
        engine.setSeed (seed);
        engine.prepare (sampleRate, blockSize, 2);
        engine.setAlgorithm (algorithm);

        Stereo signal = input.signal;
        signal.left.resize (length + silence, 0.0f);
        signal.right.resize (length + silence, 0.0f);
        const auto output = processInBlocks (
            signal, blockSize, [&] (juce::AudioBuffer<float>& b) { drive (engine, algorithm, input.amount, input.depth, b); });

        const float loud = maxMagnitude (std::vector<float> (output.left.begin(), output.left.begin() + (long) length));
        const float last =
            std::max (maxMagnitude (output.left, output.size() - 2048), maxMagnitude (output.right, output.size() - 2048));
        std::printf ("algorithm %u, %6d Hz, %-28s: largest %.3g while loud, %.3g at the end\n", algorithm, sampleRate, input.name,
                     (double) loud, (double) last);
        EXPECT_TRUE (allFinite (output)) << "algorithm " << algorithm << ", " << input.name;
        EXPECT_LT (last, 1e-3f) << "algorithm " << algorithm << ", " << input.name;
    }
}

class ModeEngineStability : public ::testing::TestWithParam<int>
{};

// Every algorithm where the engine's own guard matters (the peak at or above Nyquist); Egg and
// Chicken, whose guards are exercised here alone, at every rate.
TEST_P (ModeEngineStability, FiniteAndDecayingOnHardInput)
{
    const int sampleRate = GetParam();
    for (unsigned algorithm = 0; algorithm < 5; ++algorithm)
        if (algorithm <= 1 || sampleRate <= 44100)
            checkStability (sampleRate, algorithm);
}

INSTANTIATE_TEST_SUITE_P (AllRates, ModeEngineStability, ::testing::ValuesIn (engineSampleRates()));

class ModeEngineLowRateStability : public ::testing::TestWithParam<int>
{};

// Hosts also run at 8, 11.025 and 16 kHz, where fixed corners of the algorithms' filters (band
// shelves and peaks, the chorus's filters, Mushroom's stages) would lie at or above Nyquist and
// are held below it.
TEST_P (ModeEngineLowRateStability, FiniteAndDecayingOnHardInput)
{
    const int sampleRate = GetParam();
    for (unsigned algorithm = 0; algorithm < 5; ++algorithm)
        checkStability (sampleRate, algorithm);
}

// Half a second of full-scale noise or DC with amount and depth both 0 or both 1, then silence:
// the output stays finite and lets go.
TEST_P (ModeEngineLowRateStability, SettlesAfterLoudInputAtEitherEndOfTheSettings)
{
    const int sampleRate = GetParam();
    const auto seed = testSeed();
    for (unsigned algorithm = 0; algorithm < 5; ++algorithm)
        for (const bool dc : { false, true })
            for (const float setting : { 0.0f, 1.0f })
            {
                const auto outcome = runInEngine (algorithm, sampleRate, dc, setting, seed);
                std::printf ("algorithm %u at %d Hz, %s, amount and depth %.0f: finite %d, tail %g\n", algorithm, sampleRate,
                             dc ? "DC" : "noise", (double) setting, outcome.finite, (double) outcome.tail);
                EXPECT_TRUE (outcome.finite)
                    << "algorithm " << algorithm << ", " << (dc ? "DC" : "noise") << ", setting " << setting;
                EXPECT_LT (outcome.tail, 1.0e-2f)
                    << "algorithm " << algorithm << ", " << (dc ? "DC" : "noise") << ", setting " << setting;
            }
}

INSTANTIATE_TEST_SUITE_P (LowRates, ModeEngineLowRateStability, ::testing::Values (8000, 11025, 16000));

// After prepare: blocks of every algorithm, switches with fades, setAlgorithm, resets and every
// setter stay off the heap.
TEST (ModeEngine, ProcessingAllocatesNothing)
{
    auto owned = std::make_unique<ModeEngine>();
    auto& engine = *owned;
    engine.prepare (48000, blockSize, 2);
    engine.setAlgorithm (0);
    const auto input = stereoNoise (blockSize, testSeed(), 0.7f);
    juce::AudioBuffer<float> buffer (2, blockSize);

    korva::test::AllocationCounter::Scope scope;
    for (int block = 0; block < 200; ++block)
    {
        buffer.copyFrom (0, 0, input.left.data(), blockSize);
        buffer.copyFrom (1, 0, input.right.data(), blockSize);
        const auto algorithm = (unsigned) (block / 8) % 5;
        if (block == 60)
            engine.setAlgorithm (3);
        if (block == 120)
            engine.reset (true);
        drive (engine, algorithm, float (block % 11) / 10.0f, float (block % 7) / 6.0f, buffer);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}

void expectLayoutFree (const Stereo& input, unsigned algorithm, float depth)
{
    std::vector<Stereo> outputs;
    for (const auto& [name, sizes] : blockLayouts ((int) input.size()))
    {
        auto owned = std::make_unique<ModeEngine>(); // about a megabyte
        auto& engine = *owned;
        engine.setSeed (1234);
        engine.prepare (44100, blockSize, 2);
        engine.setAlgorithm (algorithm);
        float amount = 0.3f;
        Stereo output (input.size());
        juce::AudioBuffer<float> buffer;
        runBlocks (
            sizes, { 2100 }, [&] (int) { amount = 0.9f; },
            [&] (int start, int n) {
                processInPieces (input, output, start, n, blockSize, buffer,
                                 [&] (juce::AudioBuffer<float>& piece) { drive (engine, algorithm, amount, depth, piece); });
            });
        outputs.push_back (output);
        std::printf ("algorithm %u, %s: largest difference from one block %g\n", algorithm, name,
                     (double) maxDifference (outputs.front(), output));
    }

    for (const auto& output : outputs)
        EXPECT_EQ (maxDifference (outputs.front(), output), 0.0f) << "algorithm " << algorithm << ", depth " << depth;
}

// Without a switch, one block, single samples and odd sizes give the same output bit for bit
// (seeded random sources, an amount change at a fixed sample). Algorithm 3 takes its level oscillator's rate once per block, so above depth 0 its block layout
// is part of its sound.
TEST (ModeEngine, BlockSizesDoNotChangeTheOutput)
{
    struct Case
    {
        unsigned algorithm;
        float depth;
    };
    const auto input = stereoNoise (5000, testSeed(), 0.8f);
    for (const auto& c : { Case { 0, 0.0f }, Case { 0, 0.6f }, Case { 1, 0.0f }, Case { 1, 0.6f }, Case { 2, 0.0f },
                           Case { 2, 1.0f }, Case { 3, 0.0f }, Case { 4, 0.0f }, Case { 4, 1.0f } })
        expectLayoutFree (input, c.algorithm, c.depth);
}
} // namespace
