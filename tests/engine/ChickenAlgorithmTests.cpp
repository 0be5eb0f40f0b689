// ChickenAlgorithm measured from outside: the curves and trims at their pinned points, the
// small-signal response at the pinned amounts against a closed-form model, the depth trim,
// block-size independence and the fast path.

#include "engine/ChickenAlgorithm.h"
#include "reference/StraightforwardForm.h"

#include "EngineTestSupport.h"
#include "ReferenceForm.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korva::test;

namespace
{
constexpr int blockSize = 512;

struct ChickenRig
{
    ChickenAlgorithm chicken;

    ChickenRig (int sampleRate, float amount, float depth = 0.0f, juce::int64 seed = 11)
    {
        chicken.setSeed (seed);
        chicken.setModulationDepth (depth);
        chicken.prepare (sampleRate, blockSize, 2);
        chicken.setAmount (amount);
    }

    BlockProcessor processor()
    {
        return [this] (juce::AudioBuffer<float>& b) { chicken.process (b); };
    }
};

// The shaper is almost exactly 0 at 0 and strongly asymmetric; the clipper is exact at +-1 and
// turns back beyond, changing sign near 2.8.
TEST (ChickenCurves, PassThroughTheirPinnedPoints)
{
    struct Point
    {
        bool isShape;
        float x, expected, tolerance;
    };
    for (const auto& p :
         { Point { true, 0.0f, 0.0f, 1e-6f }, Point { true, 1.0f, 2.63f, 0.01f }, Point { true, -1.0f, -0.545f, 0.003f },
           Point { false, 0.0f, 0.0f, 0.0f }, Point { false, 1.0f, 1.0f, 1e-6f }, Point { false, -1.0f, -1.0f, 1e-6f },
           Point { false, 1.5f, 1.17f, 0.005f }, Point { false, 2.5f, 0.54f, 0.005f }, Point { false, 3.0f, -0.39f, 0.005f },
           Point { false, -3.0f, 0.39f, 0.005f } })
    {
        const float y = p.isShape ? ChickenAlgorithm::Band::shape (p.x) : ChickenAlgorithm::Band::clip (p.x);
        std::printf ("%s(%g): measured %.6f, expected %.6f\n", p.isShape ? "shape" : "clip", (double) p.x, (double) y,
                     (double) p.expected);
        EXPECT_NEAR (y, p.expected, p.tolerance) << (p.isShape ? "shape" : "clip") << " at " << p.x;
    }
}

TEST (ChickenCurves, SlopesAtZeroAndTheClipperSignChange)
{
    const float h = 1e-3f;
    const float shapeSlope = (ChickenAlgorithm::Band::shape (h) - ChickenAlgorithm::Band::shape (-h)) / (2 * h);
    const float clipSlope = (ChickenAlgorithm::Band::clip (h) - ChickenAlgorithm::Band::clip (-h)) / (2 * h);
    std::printf ("slopes at 0: shape %.4f (expected about 1.59), clip %.4f (expected about 1.31)\n", (double) shapeSlope,
                 (double) clipSlope);
    EXPECT_NEAR (shapeSlope, 1.59f, 0.01f);
    EXPECT_NEAR (clipSlope, 1.31f, 0.01f);
    EXPECT_GT (ChickenAlgorithm::Band::clip (2.75f), 0.0f);
    EXPECT_LT (ChickenAlgorithm::Band::clip (2.85f), 0.0f);
}

// The bands' curves are not bounded beyond full scale, and four of them in series turn back and
// grow there: that is the algorithm's sound, and its input is held at full scale by the second
// product's limiter (the third drives it at amount 0). Up to +6 dBFS at full amount the output
// stays bounded; at about +9.5 dBFS a rare run of samples reaches the curves' turning points and
// the output can spike (to 142 with seed 3290580148), but it stays finite.
TEST (ChickenAlgorithm, FullAmountStaysFiniteUpToHotInput)
{
    const auto seed = testSeed();
    for (float amplitude : { 1.0f, 2.0f, 3.0f })
    {
        ChickenRig rig (48000, 1.0f);
        const auto output = processInBlocks (stereoNoise (9600, seed, amplitude), blockSize, rig.processor());
        const float largest = std::max (maxMagnitude (output.left), maxMagnitude (output.right));
        std::printf ("noise of amplitude %.0f at amount 1: largest output %.3f\n", (double) amplitude, (double) largest);
        EXPECT_TRUE (allFinite (output)) << amplitude;
        if (amplitude <= 2.0f)
        {
            EXPECT_LT (largest, 2.0f * amplitude) << amplitude;
        }
    }
}

TEST (ChickenTrims, BreakpointsOfTheTable)
{
    struct Row
    {
        float a, t1, t2, t3;
    };
    for (const auto& r :
         { Row { 0.0f, 0, 0, 0 }, Row { 0.25f, 0, 0, -2 }, Row { 0.5f, -10, 0, 7 }, Row { 0.75f, -10, -4, 12.25f },
           Row { 1.0f, -10, -9, 18.5f }, Row { 0.375f, -5, 0, 2.5f }, Row { 0.875f, -10, -6.5f, 15.375f } })
    {
        SCOPED_TRACE (r.a);
        EXPECT_NEAR (ChickenAlgorithm::trim1Db (r.a), r.t1, 1e-5f);
        EXPECT_NEAR (ChickenAlgorithm::trim2Db (r.a), r.t2, 1e-5f);
        EXPECT_NEAR (ChickenAlgorithm::trim3Db (r.a), r.t3, 1e-5f);
    }
}

/** Small-signal model: the compressor does not act far below its knee, the dynamic shelf stays
    near 0 dB, and each curve contributes its slope at 0. */
double chickenSmallSignalDb (float a, double hz, double fs)
{
    const double shapeSlope = 0.01 * 316.22775 * [] {
        const double sigma = 1.0 / (1.0 + std::exp (-0.005));
        return sigma + 0.005 * sigma * (1.0 - sigma);
    }();
    const double clipSlope = 1.2732395 * (0.7853981633974483 + 0.2447);

    double band = sectionDb (Section::lowShelf, 2500, 0.1, 1.5 * a, hz, fs)
                  + sectionDb (Section::highShelf, 7750, 0.25, -0.75 * a, hz, fs) + toDb ((1 - a) + a * shapeSlope)
                  + sectionDb (Section::highPass, 10, 0.78f, 0, hz, fs) + toDb ((1 - a) + a * clipSlope) - 6.0 * a;
    const double q = a > 0.75f ? 4.0 * a - 3.0 : 0.0;
    return 4.0 * band + ChickenAlgorithm::trim1Db (a) + ChickenAlgorithm::trim2Db (a) + ChickenAlgorithm::trim3Db (a)
           + sectionDb (Section::lowShelf, 100, 0.1, -1.5 * q, hz, fs);
}

class ChickenSmallSignal : public ::testing::TestWithParam<float>
{};

// Amount 0: four 10 Hz high-passes and nothing else. Amount 1: only the compressed, shaped path,
// shelves +1.5 / -0.75 dB, band gains -6 dB, trims -10, -9 and +18.5 dB, low shelf -1.5 dB.
TEST_P (ChickenSmallSignal, MatchesTheChainAtThePinnedAmounts)
{
    constexpr double fs = 48000.0;
    const float amount = GetParam();
    for (double hz : { 20.0, 100.0, 1000.0, 6000.0, 15000.0 })
    {
        ChickenRig rig ((int) fs, amount);
        const auto measured = sineGainDb (rig.processor(), hz, fs, blockSize, 3e-4f);
        const double expected = chickenSmallSignalDb (amount, hz, fs);

        std::printf ("amount %.2f at %6.0f Hz: measured %8.4f / %8.4f dB, expected %8.4f dB\n", amount, hz, measured.left,
                     measured.right, expected);
        EXPECT_NEAR (measured.left, expected, 0.03) << hz << " Hz";
        EXPECT_NEAR (measured.right, expected, 0.03) << hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (PinnedAmounts, ChickenSmallSignal, ::testing::Values (0.0f, 0.25f, 0.5f, 0.75f, 1.0f));

// Amount 0 with depth m: the mono fold-down cancels the chorus's wet signal, leaving the dry signal
// through the chorus shelf (-4 m dB above 5 kHz) and the -1.4 m dB depth trim.
TEST (ChickenAlgorithm, DepthTrimAndChorusShelfOnTheMonoFoldDown)
{
    constexpr double fs = 44100.0;
    for (float m : { 0.5f, 1.0f })
        for (double hz : { 300.0, 9000.0 })
        {
            ChickenRig rig ((int) fs, 0.0f, m);
            const auto settle = (std::size_t) (0.4 * fs), measured = (std::size_t) (0.2 * fs);
            const auto output = processInBlocks (stereoSine (settle + measured, hz, fs, 0.25f), blockSize, rig.processor());
            std::vector<float> mono (output.size());
            for (std::size_t n = 0; n < mono.size(); ++n)
                mono[n] = 0.5f * (output.left[n] + output.right[n]);

            const double measuredDb = toDb (amplitudeAt (mono, settle, measured, hz, fs) / 0.25);
            const double expected = -1.4 * m + sectionDb (Section::highShelf, 5000, 0.19f, -4.0 * m, hz, fs)
                                    + 4 * sectionDb (Section::highPass, 10, 0.78f, 0, hz, fs);
            std::printf ("depth %.1f at %5.0f Hz: mono measured %.4f dB, expected %.4f dB\n", (double) m, hz, measuredDb,
                         expected);
            EXPECT_NEAR (measuredDb, expected, 0.02);
        }
}

TEST (ChickenAlgorithm, BlockSizesDoNotChangeTheOutput)
{
    const auto input = stereoNoise (6000, testSeed(), 0.9f);
    const std::vector<int> events { 0, 1800, 4400 };

    std::vector<Stereo> outputs;
    for (const auto& [name, sizes] : blockLayouts ((int) input.size()))
    {
        ChickenRig rig (48000, 0.0f, 0.0f, 5);
        Stereo output (input.size());
        juce::AudioBuffer<float> buffer;
        runBlocks (
            sizes, events,
            [&] (int p) {
                rig.chicken.setAmount (p == 0 ? 0.6f : p == 1800 ? 1.0f : 0.2f);
                rig.chicken.setModulationDepth (p == 4400 ? 0.1f : 0.7f);
            },
            [&] (int start, int n) {
                processInPieces (input, output, start, n, blockSize, buffer,
                                 [&] (juce::AudioBuffer<float>& piece) { rig.chicken.process (piece); });
            });
        outputs.push_back (output);
        std::printf ("%s: largest difference from one block %g\n", name, (double) maxDifference (outputs.front(), output));
    }

    for (const auto& output : outputs)
        EXPECT_EQ (maxDifference (outputs.front(), output), 0.0f);
}

TEST (ChickenAlgorithm, FastPathEqualsTheReference)
{
    // Stereo, then mono (equal channels, which share the shaper's work), then silence with a
    // negative zero against a positive one, then stereo again.
    auto input = stereoNoise (20000, testSeed(), 1.2f);
    std::copy (input.left.begin() + 6000, input.left.begin() + 12000, input.right.begin() + 6000);
    std::fill (input.left.begin() + 12000, input.left.begin() + 13000, 0.0f);
    std::fill (input.right.begin() + 12000, input.right.begin() + 13000, -0.0f);
    ChickenRig fast (44100, 0.3f, 0.4f, 8), reference (44100, 0.3f, 0.4f, 8);

    const auto run = [&input] (ChickenRig& rig, bool useReference) {
        int block = 0;
        return processInBlocks (input, std::vector<int> { 512, 77, 300, 1, 512 }, [&] (juce::AudioBuffer<float>& b) {
            if (block == 5)
                rig.chicken.setAmount (1.0f);
            if (block == 19)
                rig.chicken.reset();
            if (block == 22)
                rig.chicken.setAmount (0.55f);
            ++block;
            useReference ? StraightforwardForm::process (rig.chicken, b) : rig.chicken.process (b);
        });
    };

    const auto a = run (fast, false), b = run (reference, true);
    std::printf ("largest difference fast - reference: %g\n", (double) maxDifference (a, b));
    EXPECT_EQ (maxDifference (a, b), 0.0f);
}

class ChickenFastPath : public ::testing::TestWithParam<FastPathRun>
{};

// Steady and gliding amount and depth, blocks of every length, and a rate low enough that the
// fixed corners are held below Nyquist.
TEST_P (ChickenFastPath, EqualsTheReferenceOnTheSharedRuns)
{
    expectFastPathEqualsReference<ChickenAlgorithm> (GetParam(), [] (int sampleRate) {
        auto chicken = std::make_unique<ChickenAlgorithm>();
        chicken->setSeed (12);
        chicken->prepare (sampleRate, blockSize, 2);
        return chicken;
    });
}

INSTANTIATE_TEST_SUITE_P (ChickenAlgorithm, ChickenFastPath, ::testing::ValuesIn (fastPathRuns()), fastPathRunName);
} // namespace
