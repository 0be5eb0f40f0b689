#include "foundation/dsp/NyquistGuard.h"
#include "reference/StraightforwardForm.h"
#include "engine/PizzaAlgorithm.h"

#include "AlgorithmDriver.h"
#include "ReferenceForm.h"

#include <memory>
#include <string>

namespace
{
using namespace korva::test;

std::unique_ptr<PizzaAlgorithm> preparedPizza (int sampleRate, std::int64_t seed = 21)
{
    auto pizza = std::make_unique<PizzaAlgorithm>();
    pizza->setSeed (seed);
    pizza->prepare (sampleRate, 512, 2);
    return pizza;
}

/** One band's tone chain at amount a, from the settings table, in the closed form. */
double bandToneDb (double a, double hz, double fs)
{
    const double u = 9.975808 * (1.0 - a) + 8.168203 * a;
    const auto lowPassHz = [fs] (double lnHz) {
        return (double) KorvaMini::holdBelowNyquist ((float) std::min (21500.0, std::exp (lnHz)), fs);
    };

    return sectionDb (Section::highPass, 20.0 * std::pow (2.0, 2.321928 * a), 0.79 * (1 - a) + 0.71 * a, 0, hz, fs)
           + sectionDb (Section::lowPass, lowPassHz (u + 0.988842), 1.05, 0, hz, fs)
           + sectionDb (Section::lowPass, lowPassHz (u), 0.75, 0, hz, fs)
           + sectionDb (Section::lowPass, lowPassHz (u + 1.208499), 0.9, 0, hz, fs)
           + sectionDb (Section::lowShelf, 111, 0.16, -2.5 * a, hz, fs) + sectionDb (Section::peak, 454, 0.54, 1.6 * a, hz, fs)
           + sectionDb (Section::peak, 6642, 2.82, -9.6 * a, hz, fs) + sectionDb (Section::peak, 3490, 0.46, 4.82 * a, hz, fs)
           + sectionDb (Section::peak, 3764, 0.51, -1.5 * a, hz, fs);
}

/** The per-channel LFO low-pass pairs with both oscillators at rest (21500 Hz). */
double restingCutoffPairsDb (double hz, double fs)
{
    const double top = KorvaMini::holdBelowNyquist (21500.0f, fs);
    return 2.0 * (sectionDb (Section::lowPass, top, 0.541, 0, hz, fs) + sectionDb (Section::lowPass, top, 1.306, 0, hz, fs));
}

class PizzaAtRest : public ::testing::TestWithParam<ResponseCase>
{};

// Amount 0 and depth 0: no gain, clipper or compressor; four bands' 20 Hz high-passes and
// 21500 Hz low-passes, the resting LFO low-passes, shelf and peaks flat, the delay transparent.
TEST_P (PizzaAtRest, IsTheInputBandLimitedByTheRestingFilters)
{
    const auto [fs, hz, tolerance] = GetParam();
    auto pizza = preparedPizza (fs);

    const double expected =
        4.0 * bandToneDb (0.0, hz, fs) + restingCutoffPairsDb (hz, fs) + sectionDb (Section::lowShelf, 474, 0.1, 0, hz, fs);
    const auto measured = algorithmGainDb (*pizza, 0.0f, 0.0f, hz, fs, 0.25f);

    std::printf ("Pizza at rest, %d Hz, %.0f Hz: %.3f / %.3f dB, expected %.3f dB\n", fs, hz, measured.left, measured.right,
                 expected);
    EXPECT_NEAR (measured.left, expected, tolerance);
    EXPECT_NEAR (measured.right, expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Probes, PizzaAtRest,
                          ::testing::Values (ResponseCase { 48000, 20, 0.05 }, ResponseCase { 48000, 60, 0.02 },
                                             ResponseCase { 48000, 1000, 0.02 }, ResponseCase { 48000, 8000, 0.03 },
                                             ResponseCase { 48000, 16000, 0.1 }, ResponseCase { 48000, 20000, 0.3 },
                                             // Below 43 kHz the low-passes are held under Nyquist, not
                                             // aliased down to a few hundred hertz.
                                             ResponseCase { 22050, 1000, 0.02 }, ResponseCase { 22050, 6000, 0.1 },
                                             ResponseCase { 32000, 10000, 0.1 }, ResponseCase { 44100, 18000, 0.2 }),
                          responseCaseName);

class PizzaAtFullAmount : public ::testing::TestWithParam<double>
{};

// Amount 1, depth 0, at a level where the clipper is its small-signal slope 4/pi x (pi/4 + 0.2447)
// and the compressors (threshold -20 dB, 18 dB knee) do not act: +1 dB trim, every band's pre-
// and post-gain, and the tone chain at amount 1 four times over; the output shelf +2 dB at 474 Hz.
TEST_P (PizzaAtFullAmount, StacksTheBandGainsAndFiltersFourTimes)
{
    const double hz = GetParam();
    constexpr int fs = 48000;
    auto pizza = preparedPizza (fs);

    const double clipperSlopeDb = 20.0 * std::log10 (1.2732395 * (0.7853981633974483 + 0.2447));
    const double gainsDb = 1.0 + (0.0 + 0.0) + (0.0 + 0.5) + (-1.75 - 0.75) + (-1.25 - 0.75);
    const double expected = gainsDb + 4.0 * clipperSlopeDb + 4.0 * bandToneDb (1.0, hz, fs)
                            + sectionDb (Section::lowShelf, 474, 0.1, 2.0, hz, fs) + restingCutoffPairsDb (hz, fs);
    const auto measured = algorithmGainDb (*pizza, 1.0f, 0.0f, hz, fs, 1.0e-3f);

    std::printf ("Pizza amount 1, %.0f Hz: %.3f / %.3f dB, expected %.3f dB\n", hz, measured.left, measured.right, expected);
    EXPECT_NEAR (measured.left, expected, 0.05);
    EXPECT_NEAR (measured.right, expected, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Probes, PizzaAtFullAmount, ::testing::Values (150.0, 454.0, 1000.0, 3490.0, 5000.0, 6642.0));

TEST (PizzaAlgorithm, FullAmountCompressesLoudMaterialOnly)
{
    // The same tone 40 dB louder reads about 40 dB louder at amount 0, but less at amount 1, where
    // the clipper bends and the compressors hold it down.
    constexpr int fs = 48000;
    const auto quietRest = algorithmGainDb (*preparedPizza (fs), 0.0f, 0.0f, 1000, fs, 0.002f).left;
    const auto loudRest = algorithmGainDb (*preparedPizza (fs), 0.0f, 0.0f, 1000, fs, 0.2f).left;
    const auto quietFull = algorithmGainDb (*preparedPizza (fs), 1.0f, 0.0f, 1000, fs, 0.002f).left;
    const auto loudFull = algorithmGainDb (*preparedPizza (fs), 1.0f, 0.0f, 1000, fs, 0.2f, 1.5).left;

    std::printf ("Pizza 1 kHz gain quiet/loud: amount 0 %.2f / %.2f dB, amount 1 %.2f / %.2f dB\n", quietRest, loudRest,
                 quietFull, loudFull);
    EXPECT_NEAR (loudRest - quietRest, 0.0, 0.01);
    EXPECT_LT (loudFull - quietFull, -2.0);
}

struct ClipperPoint
{
    float x, amount, expected, tolerance;
};

TEST (PizzaAlgorithm, ClipperFollowsItsCurveAndTurnsBackAboveOne)
{
    const ClipperPoint points[] = {
        { 1.0f, 1.0f, 1.0f, 1e-6f },    { 0.5f, 1.0f, 0.588f, 5e-4f },   { 2.0f, 1.0f, 1.039f, 5e-4f },
        { 3.0f, 1.0f, -0.389f, 5e-4f }, { -2.0f, 1.0f, -1.039f, 5e-4f }, { 0.7f, 0.0f, 0.7f, 0.0f },
        { 3.0f, 0.0f, 3.0f, 0.0f }, // amount 0 passes the sample unchanged
        { 0.5f, 0.5f, 0.544f, 5e-4f }, // half-way between x and the curve
        { 2.7f, 1.0f, 0.2238f, 5e-4f }, { 2.9f, 1.0f, -0.1656f, 5e-4f }, // the sign changes near 2.8
    };

    for (const auto& p : points)
    {
        const float y = PizzaAlgorithm::Band::clip (p.x, p.amount);
        std::printf ("clip (%.2f, amount %.1f) = %.6f, expected %.4f\n", p.x, p.amount, y, p.expected);
        EXPECT_NEAR (y, p.expected, p.tolerance) << p.x << " at amount " << p.amount;
    }
}

TEST (PizzaAlgorithm, DepthThrowsTheCutoffsAndSweepsTheDelayWithinBounds)
{
    // A 14 kHz tone: when an oscillator throws its pair down towards 11000 Hz, the tone drops.
    constexpr int fs = 48000;
    const auto input = stereoSine ((std::size_t) fs * 2, 14000.0, fs, 0.25f);

    for (float depth : { 0.0f, 1.0f })
    {
        auto pizza = preparedPizza (fs, 99);
        const auto output = runAlgorithm (*pizza, input, 512, 0.0f, depth);
        const auto levels = windowLevelsDb (output.left, (std::size_t) fs / 4, (std::size_t) fs / 200);
        const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
        const float peak = std::max (maxMagnitude (output.left), maxMagnitude (output.right));

        std::printf ("Pizza depth %.0f: 14 kHz level over 5 ms windows %.2f..%.2f dB, peak %.3f\n", depth, *low, *high, peak);
        if (depth == 0.0f)
            EXPECT_LT (*high - *low, 0.1);
        else
            EXPECT_GT (*high - *low, 6.0);
        EXPECT_LT (peak, 0.4f);
    }
}

TEST (PizzaAlgorithm, ResetDuringAnAmountRampHoldsTheAmountReached)
{
    // After reset the amount stays where the ramp stood (half-way after 600 of its 1200 samples)
    // until a different amount arrives.
    constexpr int fs = 48000;
    const auto input = stereoSine (fs / 2, 1000.0, fs, 1.0e-3f);
    const auto levelDb = [&] (const Stereo& s) {
        return toDb (amplitudeAt (s.left, (std::size_t) fs / 4, (std::size_t) fs / 4, 1000.0, fs) / 1.0e-3);
    };

    auto pizza = preparedPizza (fs);
    runAlgorithm (*pizza, stereoSine (600, 1000.0, fs, 1.0e-3f), 300, 1.0f, 0.0f);
    pizza->reset();
    const auto held = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { pizza->process (b); });

    auto atHalf = preparedPizza (fs);
    const double halfDb = levelDb (runAlgorithm (*atHalf, input, 512, 0.5f, 0.0f));
    const double fullDb = algorithmGainDb (*preparedPizza (fs), 1.0f, 0.0f, 1000, fs, 1.0e-3f).left;
    std::printf ("Pizza after reset mid-ramp: %.3f dB, amount 0.5 gives %.3f dB, amount 1 %.3f dB\n", levelDb (held), halfDb,
                 fullDb);
    EXPECT_NEAR (levelDb (held), halfDb, 0.01);
    EXPECT_GT (std::abs (fullDb - halfDb), 1.0);

    // The amount the ramp stood at is the target now: handing it over again starts no ramp, a
    // different one does.
    pizza->setAmount (1.0f);
    const auto moved = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { pizza->process (b); });
    EXPECT_NEAR (levelDb (moved), fullDb, 0.01);
}
} // namespace

namespace
{
class PizzaFastPath : public ::testing::TestWithParam<int>
{};

// The fast form equals the per-sample form bit for bit, through amount ramps, steady stretches in
// blocks of several sizes, a depth change and a reset; at 32 kHz the upper cutoffs are held at
// one frequency under Nyquist, where the fast cosine gives way to the exact one.
TEST_P (PizzaFastPath, EqualsTheReference)
{
    const int sampleRate = GetParam();
    const auto input = stereoNoise (30000, testSeed(), 1.2f);
    const auto run = [&input, sampleRate] (bool useReference) {
        auto pizza = preparedPizza (sampleRate, 8);
        pizza->setAmount (0.3f);
        pizza->setModulationDepth (0.4f);
        int block = 0;
        return processInBlocks (input, std::vector<int> { 512, 77, 300, 1, 512 }, [&] (juce::AudioBuffer<float>& b) {
            if (block == 5)
                pizza->setAmount (1.0f);
            if (block == 12)
                pizza->setModulationDepth (0.9f);
            if (block == 19)
                pizza->reset();
            if (block == 22)
                pizza->setAmount (0.55f);
            ++block;
            useReference ? StraightforwardForm::process (*pizza, b) : pizza->process (b);
        });
    };

    const auto fast = run (false), reference = run (true);
    std::printf ("largest difference fast - reference: %g, first at sample %zu\n", (double) maxDifference (fast, reference),
                 firstDifference (fast, reference));
    EXPECT_EQ (maxDifference (fast, reference), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, PizzaFastPath, ::testing::Values (44100, 32000, 96000, 48000, 22050));

class PizzaFastPathRuns : public ::testing::TestWithParam<FastPathRun>
{};

// The runs every algorithm's fast path is held to, and one at a low rate with blocks around the
// tone chain's nine sections, where a steady block runs either sample by sample or as a wavefront.
TEST_P (PizzaFastPathRuns, EqualsTheReference)
{
    expectFastPathEqualsReference<PizzaAlgorithm> (GetParam(), [] (int sampleRate) { return preparedPizza (sampleRate, 8); });
}

std::vector<FastPathRun> pizzaFastPathRuns()
{
    auto runs = fastPathRuns();
    runs.push_back (FastPathRun { "22.05 kHz, blocks around nine",
                                  22050,
                                  { 9, 8, 10, 1, 511, 17 },
                                  { { 0, 0.4f, 0.6f }, { 2500, 0.8f, 1.0f }, { 7000, 0.8f, 0.1f } },
                                  12000 });
    return runs;
}

INSTANTIATE_TEST_SUITE_P (PizzaAlgorithm, PizzaFastPathRuns, ::testing::ValuesIn (pizzaFastPathRuns()), fastPathRunName);
} // namespace
