// EggAlgorithm measured from outside: responses at the pinned amounts against a closed-form model
// of its chain, the shaper's second harmonic, block-size independence and the fast path.

#include "engine/EggAlgorithm.h"
#include "reference/StraightforwardForm.h"
#include "foundation/dsp/NyquistGuard.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace korva::test;

namespace
{
constexpr int blockSize = 512;

struct EggRig
{
    EggAlgorithm egg;

    EggRig (int sampleRate, float amount, float depth = 0.0f, juce::int64 seed = 7)
    {
        egg.setSeed (seed);
        egg.prepare (sampleRate, blockSize, 2);
        egg.setAmount (amount);
        egg.setModulationDepth (depth);
    }

    BlockProcessor processor()
    {
        return [this] (juce::AudioBuffer<float>& b) { egg.process (b); };
    }
};

/** Linear response of the stages whose amounts are 0 or 1, from first to last (exclusive). */
double stagesDb (const float (&stageAmounts)[4], int first, int last, double hz, double fs)
{
    double db = 0.0;
    for (int k = first; k < last; ++k)
    {
        const auto& s = EggAlgorithm::stageSettings[(size_t) k];
        const bool full = stageAmounts[k] >= 1.0f;
        if (full)
        {
            db += sectionDb (Section::highPass, s.highPassEndHz, s.highPassEndQ, 0, hz, fs);
            db += sectionDb (Section::lowPass, s.lowPassEndHz, s.lowPassEndQ, 0, hz, fs);
            if (s.peakEnabled)
                db += sectionDb (Section::peak, s.peakHz, s.peakQ, s.peakGainDb, hz, fs);
            if (s.shelfEnabled)
                db +=
                    sectionDb (Section::highShelf, KorvaMini::holdBelowNyquist (s.shelfHz, fs), s.shelfQ, s.shelfGainDb, hz, fs);
            db += s.gainDb;
        }
        else
        {
            db += sectionDb (Section::highPass, 20.0, 0.79f, 0, hz, fs);
            db += sectionDb (Section::lowPass, KorvaMini::holdBelowNyquist (21500.0f, fs), 0.71f, 0, hz, fs);
        }
    }
    return db;
}

double outputDb (float amount, double hz, double fs)
{
    return sectionDb (Section::lowPass, KorvaMini::holdBelowNyquist (17297.0f, fs), 0.71f, 0, hz, fs) - 5.0 * amount;
}

double eggDb (float amount, double hz, double fs)
{
    float stageAmounts[4];
    for (int k = 0; k < 4; ++k)
        stageAmounts[k] = juce::jlimit (0.0f, 1.0f, 4.0f * amount - (float) k);
    return stagesDb (stageAmounts, 0, 4, hz, fs) + outputDb (amount, hz, fs);
}

struct ResponseCase
{
    int sampleRate;
    float amount;
    std::vector<double> probes;
};

void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, amount " << c.amount;
}

class EggResponse : public ::testing::TestWithParam<ResponseCase>
{};

// Amount 0: four 20 Hz high-passes, four 21.5 kHz low-passes and the 17297 Hz output low-pass, all
// else at 0 dB. Amount 0.5: stages 0 and 1 at their end settings, -2.5 dB trim. Amount 1: every
// stage at its end settings, stage gains +9 dB, trim -5 dB. The small input keeps the shaper's
// harmonics far below the fundamental, which the projection measures alone.
TEST_P (EggResponse, MatchesTheChainAtThePinnedAmounts)
{
    const auto c = GetParam();
    for (double hz : c.probes)
    {
        EggRig rig (c.sampleRate, c.amount);
        const auto measured = sineGainDb (rig.processor(), hz, c.sampleRate, blockSize, 0.02f);
        const double expected = eggDb (c.amount, hz, c.sampleRate);
        const double tolerance = expected > -30.0 ? 0.03 : 0.3;

        std::printf ("amount %.2f at %6.0f Hz (%d Hz): measured %8.3f / %8.3f dB, expected %8.3f dB\n", c.amount, hz,
                     c.sampleRate, measured.left, measured.right, expected);
        EXPECT_NEAR (measured.left, expected, tolerance) << hz << " Hz";
        EXPECT_NEAR (measured.right, expected, tolerance) << hz << " Hz";
    }
}

const std::vector<double> probes48k { 40.0, 200.0, 1000.0, 1700.0, 4000.0, 9000.0, 16000.0 };

INSTANTIATE_TEST_SUITE_P (PinnedAmounts, EggResponse,
                          ::testing::Values (ResponseCase { 48000, 0.0f, probes48k }, ResponseCase { 48000, 0.5f, probes48k },
                                             ResponseCase { 48000, 1.0f, probes48k },
                                             ResponseCase { 32000, 0.0f, { 40.0, 1000.0, 12000.0, 15000.0 } }));

// At amount 1 the shaper adds 0.5 x^2 between stages 2 and 3, so a sine of amplitude B there gives
// a second harmonic of B^2 / 4, which then passes stage 3 and the output stage.
TEST (EggAlgorithm, ShaperAddsHalfTheSquareAtFullAmount)
{
    constexpr double fs = 48000.0, hz = 500.0;
    constexpr float amplitude = 0.1f;
    EggRig rig ((int) fs, 1.0f);

    const auto settle = (std::size_t) (0.4 * fs), measured = (std::size_t) (0.1 * fs);
    const auto output = processInBlocks (stereoSine (settle + measured, hz, fs, amplitude), blockSize, rig.processor());

    const float full[4] = { 1, 1, 1, 1 };
    const double b = amplitude * std::pow (10.0, stagesDb (full, 0, 3, hz, fs) / 20.0);
    const double expected =
        0.25 * b * b * std::pow (10.0, (stagesDb (full, 3, 4, 2 * hz, fs) + outputDb (1.0f, 2 * hz, fs)) / 20.0);
    const double second = amplitudeAt (output.left, settle, measured, 2 * hz, fs);

    std::printf ("second harmonic: measured %.6f, expected %.6f (shaper input amplitude %.4f)\n", second, expected, b);
    EXPECT_NEAR (toDb (second / expected), 0.0, 0.05);
}

// The trim ramps from the gain a fresh stage holds (0) to its first target over 50 ms.
TEST (EggAlgorithm, FirstBlocksAfterConstructionRiseFromSilence)
{
    constexpr double fs = 48000.0, hz = 1500.0; // 32 samples per period
    EggRig rig ((int) fs, 0.0f);
    const auto output = processInBlocks (stereoSine (9600, hz, fs, 0.5f), blockSize, rig.processor());
    const auto level = [&output] (std::size_t n) { return amplitudeAt (output.left, n - 16, 32, hz, fs) / 0.5; };

    std::printf ("level at 5 ms %.4f, 25 ms %.4f, 60 ms %.4f, 150 ms %.4f (ramp of 50 ms from 0)\n", level (256), level (1200),
                 level (2880), level (7200));
    EXPECT_LT (std::abs (output.left[0]), 1e-3f);
    EXPECT_NEAR (level (256), 256.0 / 2400.0, 0.02);
    EXPECT_NEAR (level (1200), 0.5, 0.02);
    EXPECT_NEAR (level (2880), 1.0, 0.01);
    EXPECT_NEAR (level (7200), 1.0, 0.01);
}

// reset during a ramp: every stage stops at the amount it reached and stays there (the repeated
// request for the same amount changes nothing in the algorithm), until a later setAmount differs
// from the frozen stage targets and they ramp on to it.
TEST (EggAlgorithm, ResetDuringARampFreezesTheStages)
{
    constexpr double fs = 48000.0, hz = 1500.0; // 32 samples per period
    EggRig rig ((int) fs, 0.0f);
    Stereo history;
    const auto run = [&] (int samples) {
        const auto out = processInBlocks (stereoSine ((std::size_t) samples, hz, fs, 0.05f), blockSize, rig.processor());
        history.left.insert (history.left.end(), out.left.begin(), out.left.end());
    };
    const auto levelDb = [&] (std::size_t from) { return toDb (amplitudeAt (history.left, from, 3200, hz, fs) / 0.05); };

    run (12000); // settled at amount 0
    rig.egg.setAmount (1.0f);
    run (240); // 5 ms into the 25 ms ramp
    rig.egg.reset();
    run (24000);
    const double frozenEarly = levelDb (12240 + 4800), frozenLate = levelDb (12240 + 19200);
    rig.egg.setAmount (1.0f);
    run (24000);
    const double full = levelDb (36240 + 19200);

    const double expectedFull = eggDb (1.0f, hz, fs), expectedZero = eggDb (0.0f, hz, fs);
    std::printf ("after reset: %.3f dB and %.3f dB 300 ms later; after setAmount (1): %.3f dB (amount 0: %.3f, amount 1: %.3f)\n",
                 frozenEarly, frozenLate, full, expectedZero, expectedFull);
    EXPECT_NEAR (frozenEarly, frozenLate, 0.01);
    EXPECT_GT (std::abs (frozenEarly - expectedZero), 0.3);
    EXPECT_GT (std::abs (frozenEarly - expectedFull), 0.3);
    EXPECT_NEAR (full, expectedFull, 0.03);
}

// Seeded oscillators, amount and depth changes at fixed samples: one block, single samples and odd
// sizes give the same output bit for bit.
TEST (EggAlgorithm, BlockSizesDoNotChangeTheOutput)
{
    const auto input = stereoNoise (6000, testSeed(), 0.8f);
    const std::vector<int> events { 0, 2500, 4100 };
    const auto event = [] (EggAlgorithm& egg, int position) {
        egg.setAmount (position == 0 ? 0.3f : position == 2500 ? 0.95f : 0.1f);
        egg.setModulationDepth (position == 4100 ? 0.2f : 0.9f);
    };

    std::vector<Stereo> outputs;
    for (const auto& [name, sizes] : blockLayouts ((int) input.size()))
    {
        EggRig rig (44100, 0.0f, 0.0f, 99);
        Stereo output (input.size());
        juce::AudioBuffer<float> buffer (2, blockSize);
        runBlocks (
            sizes, events, [&] (int p) { event (rig.egg, p); },
            [&] (int start, int n) {
                processInPieces (input, output, start, n, blockSize, buffer,
                                 [&] (juce::AudioBuffer<float>& piece) { rig.egg.process (piece); });
            });
        outputs.push_back (output);
        std::printf ("%s: largest difference from one block %g\n", name, (double) maxDifference (outputs.front(), output));
    }

    for (const auto& output : outputs)
        EXPECT_EQ (maxDifference (outputs.front(), output), 0.0f);
}

// The fast stage loop computes exactly what the per-sample form computes, also while the amounts
// ramp and across reset.
TEST (EggAlgorithm, FastPathEqualsTheReference)
{
    const auto input = stereoNoise (20000, testSeed(), 0.9f);
    EggRig fast (48000, 0.2f, 0.5f, 3), reference (48000, 0.2f, 0.5f, 3);

    const auto run = [&input] (EggRig& rig, bool useReference) {
        int block = 0;
        return processInBlocks (input, std::vector<int> { 512, 97, 301, 1, 512 }, [&] (juce::AudioBuffer<float>& b) {
            if (block == 7)
                rig.egg.setAmount (0.85f);
            if (block == 21)
                rig.egg.reset();
            if (block == 23)
                rig.egg.setAmount (0.4f);
            ++block;
            useReference ? StraightforwardForm::process (rig.egg, b) : rig.egg.process (b);
        });
    };

    const auto a = run (fast, false), b = run (reference, true);
    std::printf ("largest difference fast - reference: %g\n", (double) maxDifference (a, b));
    EXPECT_EQ (maxDifference (a, b), 0.0f);
}
} // namespace
