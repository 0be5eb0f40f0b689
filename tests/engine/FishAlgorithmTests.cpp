#include "engine/FishAlgorithm.h"
#include "engine/ModulatedFilterUnit.h"
#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"

#include "AlgorithmDriver.h"
#include "ReferenceForm.h"

#include <memory>
#include <string>

namespace
{
using namespace korva::test;

std::unique_ptr<FishAlgorithm> preparedFish (int sampleRate, std::int64_t seed = 41)
{
    auto fish = std::make_unique<FishAlgorithm>();
    fish->setSeed (seed);
    fish->prepare (sampleRate, 512, 2);
    return fish;
}

double reducerInputDb (double holdHz, double hz, double fs)
{
    if (fs < 44100.0)
        return 0.0;
    const double cutoff = std::min ({ holdHz * std::exp2 (2.16 - 0.24), 0.5 * fs - 500.0, 21550.0, 0.5 * fs - 50.0 });
    return 12.0 * sectionDb (Section::lowPass, cutoff, 0.79, 0, hz, fs) + reducerInputPathDb (hz, fs);
}

double lowPassPairDb (double cutoff, double hz, double fs)
{
    cutoff = KorvaMini::holdBelowNyquist ((float) cutoff, fs);
    return sectionDb (Section::lowPass, cutoff, 0.49, 0, hz, fs) + sectionDb (Section::lowPass, cutoff, 1.3, 0, hz, fs);
}

class FishAtRest : public ::testing::TestWithParam<ResponseCase>
{};

// Amount 0 and depth 0: 0 dB trim, the reducer's band-limited input only (pre-filter at its
// limit, mode bank flat within about 0.12 dB), the low-pass pair at 21500 Hz, 0 dB output gain
// and the chorus at mix 0.
TEST_P (FishAtRest, IsTheReducersBandLimitedInputThroughTheLowPassPair)
{
    const auto [fs, hz, tolerance] = GetParam();
    auto fish = preparedFish (fs);

    const double expected = reducerInputDb (12019.0, hz, fs) + lowPassPairDb (21500.0, hz, fs);
    const auto measured = algorithmGainDb (*fish, 0.0f, 0.0f, hz, fs, 0.25f);

    std::printf ("Fish at rest, %d Hz, %.0f Hz: %.3f / %.3f dB, expected %.3f dB\n", fs, hz, measured.left, measured.right,
                 expected);
    EXPECT_NEAR (measured.left, expected, tolerance);
    EXPECT_NEAR (measured.right, expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Probes, FishAtRest,
                          ::testing::Values (ResponseCase { 48000, 50, 0.15 }, ResponseCase { 48000, 1000, 0.15 },
                                             ResponseCase { 48000, 10000, 0.2 }, ResponseCase { 48000, 18000, 0.3 },
                                             // Below 44100 Hz the reducer passes audio through and the
                                             // pair is held under Nyquist.
                                             ResponseCase { 32000, 12000, 0.02 }, ResponseCase { 22050, 6000, 0.02 }),
                          responseCaseName);

// Amount 1 and depth 0: +1 dB trim, the reducer at 40 % reduced signal quantised to 12 bits, the
// pair at 15000 Hz, +1 dB output. A tone below half a 12-bit step (1/4096) leaves the reduced
// share silent, so only the 60 % band-limited share passes; a tone of one to two steps is no
// longer silent there (it would be at 11 bits); a loud tone passes both shares.
TEST (FishAlgorithm, FullAmountQuantisesItsReducedShareToTwelveBits)
{
    constexpr int fs = 48000;
    constexpr double hz = 500.0;
    const double chainDb = 2.0 + reducerInputDb (8143.0, hz, fs) + lowPassPairDb (15000.0, hz, fs);

    struct Level
    {
        float amplitude;
        double expectedDb, toleranceDb;
    };
    const Level levels[] = {
        { 2.0e-4f, chainDb + toDb (0.6), 0.1 }, // 2.24e-4 after the trim: rounds to 0
        { 4.2e-4f, chainDb + toDb (0.6), -1.0 }, // 4.7e-4: rounds to one step, well above the 60 % share
        { 0.25f, chainDb, 0.15 }, // the held share lags by half a hold period
    };

    for (const auto& level : levels)
    {
        const auto measured = algorithmGainDb (*preparedFish (fs), 1.0f, 0.0f, hz, fs, level.amplitude, 0.3, 0.2);
        std::printf ("Fish amount 1, %g at %.0f Hz: %.3f dB, %s %.3f dB\n", level.amplitude, hz, measured.left,
                     level.toleranceDb > 0 ? "expected" : "expected more than", level.expectedDb);
        if (level.toleranceDb > 0)
            EXPECT_NEAR (measured.left, level.expectedDb, level.toleranceDb) << level.amplitude;
        else
            EXPECT_GT (measured.left, level.expectedDb - level.toleranceDb) << level.amplitude;
    }
}

// The same chain built from the reducer alone, with the pinned settings set on it the way the
// algorithm's stage sets them: +1 dB trim, hold 8143 Hz, 12 bits, jitter 0.33, blend 0.4,
// pre-filter offset 2.16 octaves, then the pair at 15000 Hz and +1 dB. A wrong hold rate or
// jitter moves every hold instant and the two outputs part at once.
TEST (FishAlgorithm, FullAmountHoldsAt8143HzWithJitter)
{
    constexpr int fs = 48000;
    const auto input = stereoNoise ((std::size_t) fs / 2, testSeed(), 0.5f);

    FishAlgorithm fish;
    fish.setSeed (77);
    fish.setAmount (1.0f);
    fish.prepare (fs, 512, 2);
    const auto output = runAlgorithm (fish, input, 512, 1.0f, 0.0f);

    ModulatedFilterUnit reducer;
    reducer.setSeed (77);
    reducer.prepare (fs, 512, 2);
    reducer.setBitDepth (12.0f, false);
    reducer.setBlend (0.5f, true);
    reducer.setJitter (0.33f, true);
    Vostrel::TwoPoleLowPassFilter<float> lowPass1, lowPass2;
    lowPass1.prepare ((float) fs);
    lowPass2.prepare ((float) fs);
    lowPass1.setParameters (15000.0f, 0.49f, 0.0f);
    lowPass2.setParameters (15000.0f, 1.3f, 0.0f);
    const float decibel = Vostrel::decibelsToGain (1.0f);
    // The end of the geometric sweep from 12019 Hz, as the stage computes it: a hold rate a few
    // ulps off moves the hold instants as surely as a wrong one.
    const float holdHz = std::exp (std::log (12019.0f) + 1.0f * (std::log (8143.0f) - std::log (12019.0f)));

    const auto reference = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& buffer) {
        buffer.applyGain (decibel);
        reducer.setBlend (0.4f, false);
        reducer.setHoldRate (holdHz, false);
        reducer.setPreFilterOffset (2.16f, false);
        reducer.process (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i,
                                  decibel * lowPass2.processSample (lowPass1.processSample (buffer.getSample (c, i), c), c));
    });

    // The chorus starts at its construction mix of 1 and fades to 0 over 50 ms; compare after it.
    const auto from = (std::size_t) fs / 10;
    float difference = 0.0f;
    for (std::size_t n = from; n < output.size(); ++n)
        difference = std::max (
            { difference, std::abs (output.left[n] - reference.left[n]), std::abs (output.right[n] - reference.right[n]) });
    std::printf ("Fish amount 1 against the reducer chain with the pinned settings: largest difference %g "
                 "(peak %g, expected below 1e-4)\n",
                 difference, maxMagnitude (reference.left));
    EXPECT_LT (difference, 1.0e-4f);
}

TEST (FishAlgorithm, DepthMixesTheChorusInAndTrimsTheInput)
{
    constexpr int fs = 48000;

    // Depth 1 folds to mono as the dry signal alone (the wet parts of the two channels cancel),
    // trimmed by 1.4 dB.
    {
        auto fish = preparedFish (fs);
        const auto input = stereoSine ((std::size_t) fs, 1000.0, fs, 0.1f);
        const auto output = runAlgorithm (*fish, input, 512, 0.0f, 1.0f);
        std::vector<float> mono (output.size());
        for (std::size_t n = 0; n < mono.size(); ++n)
            mono[n] = 0.5f * (output.left[n] + output.right[n]);
        const double monoDb = toDb (amplitudeAt (mono, (std::size_t) fs / 2, (std::size_t) fs / 2, 1000.0, fs) / 0.1);
        const double expected = -1.4 + reducerInputDb (12019.0, 1000.0, fs) + lowPassPairDb (21500.0, 1000.0, fs)
                                + sectionDb (Section::highShelf, 5000, 0.19, -4.0, 1000.0, fs);
        std::printf ("Fish depth 1: mono fold-down %.3f dB, expected %.3f dB\n", monoDb, expected);
        EXPECT_NEAR (monoDb, expected, 0.15);
    }

    // The swept delay makes a moving comb: a tone's level in one channel wanders.
    for (float depth : { 0.0f, 1.0f })
    {
        auto fish = preparedFish (fs);
        const auto input = stereoSine ((std::size_t) fs * 2, 3000.0, fs, 0.1f);
        const auto output = runAlgorithm (*fish, input, 512, 0.0f, depth);
        const auto levels = windowLevelsDb (output.left, (std::size_t) fs / 4, (std::size_t) fs / 100);
        const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
        const float peak = std::max (maxMagnitude (output.left), maxMagnitude (output.right));
        std::printf ("Fish depth %.0f: 3 kHz level over 10 ms windows %.2f..%.2f dB, peak %.3f\n", depth, *low, *high, peak);
        if (depth == 0.0f)
            EXPECT_LT (*high - *low, 0.05);
        else
            EXPECT_GT (*high - *low, 3.0);
        EXPECT_LT (peak, 0.3f);
    }
}

class FishFastPath : public ::testing::TestWithParam<FastPathRun>
{};

// process against the straightforward form on seeded noise.
TEST_P (FishFastPath, EqualsTheStraightforwardFormBitForBit)
{
    expectFastPathEqualsReference<FishAlgorithm> (GetParam(), [] (int sampleRate) { return preparedFish (sampleRate, 13); });
}

INSTANTIATE_TEST_SUITE_P (FishAlgorithm, FishFastPath, ::testing::ValuesIn (fastPathRuns()), fastPathRunName);
} // namespace
