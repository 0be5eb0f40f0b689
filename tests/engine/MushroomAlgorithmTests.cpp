#include "engine/MushroomAlgorithm.h"

#include "AlgorithmDriver.h"
#include "ReferenceForm.h"

#include <memory>
#include <string>

namespace
{
using namespace korva::test;

std::unique_ptr<MushroomAlgorithm> preparedMushroom (int sampleRate, std::int64_t seed = 31)
{
    auto mushroom = std::make_unique<MushroomAlgorithm>();
    mushroom->setSeed (seed);
    mushroom->prepare (sampleRate, 512, 2);
    return mushroom;
}

/** The reducer's twelve pre-filter sections for a hold rate and offset and its band-limited
    input path; below 44100 Hz the reducer passes audio through. */
double reducerInputDb (double holdHz, double offsetOctaves, double hz, double fs)
{
    if (fs < 44100.0)
        return 0.0;
    const double cutoff = std::min ({ holdHz * std::exp2 (offsetOctaves - 0.24), 0.5 * fs - 500.0, 21550.0, 0.5 * fs - 50.0 });
    return 12.0 * sectionDb (Section::lowPass, cutoff, 0.79, 0, hz, fs) + reducerInputPathDb (hz, fs);
}

class MushroomAtRest : public ::testing::TestWithParam<ResponseCase>
{};

// Amount 0 and depth 0: tremolo gone after 2.5 ms, level gains unity, delays at zero depth,
// equalisers, gains and width neutral, no shaping; once the reducer's blend has ramped to 0 the
// input is band-limited by its pre-filter (22000 Hz x 2^-0.24) and mode bank (flat within about
// 0.12 dB to 20 kHz, so the tolerance), then high-passed at 5 Hz.
TEST_P (MushroomAtRest, IsTheReducersBandLimitedInputHighPassedAtFiveHertz)
{
    const auto [fs, hz, tolerance] = GetParam();
    auto mushroom = preparedMushroom (fs);

    const double expected = reducerInputDb (22000.0, 0.0, hz, fs) + sectionDb (Section::highPass, 5, 0.79, 0, hz, fs);
    const auto measured = algorithmGainDb (*mushroom, 0.0f, 0.0f, hz, fs, 0.25f, 0.5, 0.2);

    std::printf ("Mushroom at rest, %d Hz, %.0f Hz: %.3f / %.3f dB, expected %.3f dB\n", fs, hz, measured.left, measured.right,
                 expected);
    EXPECT_NEAR (measured.left, expected, tolerance);
    EXPECT_NEAR (measured.right, expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Probes, MushroomAtRest,
                          ::testing::Values (ResponseCase { 48000, 5, 0.05 }, ResponseCase { 48000, 100, 0.15 },
                                             ResponseCase { 48000, 1000, 0.15 }, ResponseCase { 48000, 10000, 0.2 },
                                             ResponseCase { 48000, 16000, 0.3 }, ResponseCase { 96000, 12000, 0.2 },
                                             // Below 44100 Hz only the high-pass remains.
                                             ResponseCase { 32000, 10000, 0.01 }, ResponseCase { 22050, 8000, 0.01 }),
                          responseCaseName);

struct FullAmountCase
{
    double hz, toleranceDb;
};

class MushroomAtFullAmount : public ::testing::TestWithParam<FullAmountCase>
{};

// Amount 1, depth 0, identical channels at a low level (so the width and the shaper leave the
// fundamental alone): the four stages' peaks, second peak, shelves and gains at their full
// settings, the reducer's pre-filter at 16093 Hz x 2^(0.5 - 0.24) and the high-pass at 85 Hz.
// The reducer's 30 % held share lags by about half a hold period, which costs up to about
// 0.4 dB near 3 kHz; the tolerance grows with frequency for that.
TEST_P (MushroomAtFullAmount, StacksTheStageEqualisersAndGains)
{
    const auto [hz, tolerance] = GetParam();
    constexpr int fs = 48000;
    auto mushroom = preparedMushroom (fs);

    double expected = reducerInputDb (16093.0, 0.5, hz, fs) + sectionDb (Section::highPass, 85, 0.79, 0, hz, fs);
    for (const auto& s : MushroomAlgorithm::stageSettings)
    {
        expected += s.gainDb + sectionDb (Section::peak, s.peakHz, s.peakQ, s.peakGainDb, hz, fs)
                    + sectionDb (Section::highShelf, s.shelfHz, s.shelfQ, s.shelfGainDb, hz, fs);
        if (s.peak2GainDb > 0.0f)
            expected += sectionDb (Section::peak, s.peak2Hz, s.peak2Q, s.peak2GainDb, hz, fs);
    }
    const auto measured = algorithmGainDb (*mushroom, 1.0f, 0.0f, hz, fs, 1.0e-3f, 0.5, 0.2);

    std::printf ("Mushroom amount 1, %.0f Hz: %.3f / %.3f dB, expected %.3f dB\n", hz, measured.left, measured.right, expected);
    EXPECT_NEAR (measured.left, expected, tolerance);
    EXPECT_NEAR (measured.right, expected, tolerance);
}

INSTANTIATE_TEST_SUITE_P (Probes, MushroomAtFullAmount,
                          ::testing::Values (FullAmountCase { 150, 0.1 }, FullAmountCase { 656, 0.1 },
                                             FullAmountCase { 1000, 0.15 }, FullAmountCase { 3025, 0.6 }),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param.hz) + "Hz"; });

struct ShaperCase
{
    float amount;
    double factor; // 0.35 x sqrt (amount)
};

class MushroomShaper : public ::testing::TestWithParam<ShaperCase>
{};

// The shaper x + k x^2 turns a tone of amplitude A into a second harmonic of k A^2 / 2: against
// the fundamental, k A / 2 at the shaper. Stages 0 to 2 (and the reducer) set A; stage 3 and the
// high-pass then weigh the two components by their own response.
TEST_P (MushroomShaper, AddsTheSecondHarmonicOfItsFactor)
{
    const auto [amount, factor] = GetParam();
    constexpr int fs = 48000;
    constexpr double hz = 1000.0, atShaper = 0.1;
    const auto& stagesAt = MushroomAlgorithm::stageSettings;
    const double a = amount;
    const double hold = std::exp (std::log (22000.0) + a * (std::log (16093.0) - std::log (22000.0)));

    const auto stageDb = [&] (const MushroomAlgorithm::Stage::Settings& st, double f) {
        double db = a * st.gainDb + sectionDb (Section::peak, st.peakHz, st.peakQ, a * st.peakGainDb, f, fs)
                    + sectionDb (Section::highShelf, st.shelfHz, st.shelfQ, a * st.shelfGainDb, f, fs);
        if (st.peak2GainDb > 0.0f)
            db += sectionDb (Section::peak, st.peak2Hz, st.peak2Q, a * st.peak2GainDb, f, fs);
        return db;
    };
    const double beforeDb = stageDb (stagesAt[0], hz) + stageDb (stagesAt[1], hz) + stageDb (stagesAt[2], hz)
                            + reducerInputDb (hold, 0.5 * a, hz, fs);
    const auto afterDb = [&] (double f) {
        return stageDb (stagesAt[3], f)
               + sectionDb (Section::highPass, 5.0 * std::pow (17.0, std::sqrt (std::sqrt (a))), 0.79, 0, f, fs);
    };

    const float level = (float) (atShaper / std::pow (10.0, beforeDb / 20.0));
    auto mushroom = preparedMushroom (fs);
    const auto output = runAlgorithm (*mushroom, stereoSine ((std::size_t) fs / 2, hz, fs, level), 512, amount, 0.0f);
    const auto from = (std::size_t) fs / 4, count = (std::size_t) fs / 4;
    const double measuredDb =
        toDb (amplitudeAt (output.left, from, count, 2.0 * hz, fs) / amplitudeAt (output.left, from, count, hz, fs));
    const double expectedDb = toDb (factor * atShaper / 2.0) + afterDb (2.0 * hz) - afterDb (hz);

    std::printf ("Mushroom amount %.2f: second harmonic against the fundamental %.3f dB, expected %.3f dB (k = %.4f)\n", amount,
                 measuredDb, expectedDb, factor);
    EXPECT_NEAR (measuredDb, expectedDb, 0.3);
}

INSTANTIATE_TEST_SUITE_P (Factors, MushroomShaper, ::testing::Values (ShaperCase { 0.25f, 0.175 }, ShaperCase { 1.0f, 0.35 }),
                          [] (const auto& testInfo) {
                              return "amount" + std::to_string ((int) std::lround (testInfo.param.amount * 100));
                          });

TEST (MushroomAlgorithm, StageSettingsAreTheTable)
{
    const auto& s = MushroomAlgorithm::stageSettings;
    EXPECT_TRUE (s[0].delayEnabled && s[1].delayEnabled && ! s[2].delayEnabled && ! s[3].delayEnabled);
    EXPECT_TRUE (! s[0].mirrorRight && s[1].mirrorRight);
    EXPECT_EQ (s[2].widthSetting, 0.74f);
    EXPECT_TRUE (s[0].widthSetting >= 1.0f && s[1].widthSetting >= 1.0f && s[3].widthSetting >= 1.0f);
    EXPECT_TRUE (s[0].peak2GainDb == 0.0f && s[1].peak2GainDb == 0.0f && s[2].peak2GainDb == 0.0f);
    EXPECT_EQ (s[0].delayDepth1Ms, 6.0f);
    EXPECT_EQ (s[0].delayDepth2Ms, 3.1f);
    EXPECT_EQ (s[1].delayDepth1Ms, 4.0f);
    EXPECT_EQ (s[1].delayDepth2Ms, 1.75f);
}

struct WidthCase
{
    float amount;
    double expectedWidth; // 1 - 0.26 x stage 2's share, the share clamp(4 x amount^0.8 - 2, 0, 1)
};

class MushroomWidth : public ::testing::TestWithParam<WidthCase>
{};

// Everything but the width stage treats both channels alike and linearly at this level, so the
// side signal's gain against the mid signal's is stage 2's width.
TEST_P (MushroomWidth, NarrowsBySecondStageShare)
{
    const auto [amount, expectedWidth] = GetParam();
    constexpr int fs = 48000;
    constexpr float level = 1.0e-3f;
    const auto mid = stereoSine ((std::size_t) fs / 2, 1000.0, fs, level);
    auto side = mid;
    for (auto& x : side.right)
        x = -x;

    auto forMid = preparedMushroom (fs, 5);
    auto forSide = preparedMushroom (fs, 5);
    const auto midOut = runAlgorithm (*forMid, mid, 512, amount, 0.0f);
    const auto sideOut = runAlgorithm (*forSide, side, 512, amount, 0.0f);

    const auto component = [&] (const Stereo& s, float sign) {
        std::vector<float> x (s.size());
        for (std::size_t n = 0; n < s.size(); ++n)
            x[n] = 0.5f * (s.left[n] + sign * s.right[n]);
        return amplitudeAt (x, (std::size_t) fs / 4, (std::size_t) fs / 4, 1000.0, fs);
    };
    const double ratioDb = toDb (component (sideOut, -1.0f) / component (midOut, 1.0f));

    std::printf ("Mushroom amount %.2f: side against mid %.4f dB, expected %.4f dB (width %.5f)\n", amount, ratioDb,
                 toDb (expectedWidth), expectedWidth);
    EXPECT_NEAR (ratioDb, toDb (expectedWidth), 0.005);
}

INSTANTIATE_TEST_SUITE_P (Shares, MushroomWidth,
                          ::testing::Values (WidthCase { 0.25f, 1.0 }, WidthCase { 0.5f, 0.9226767 },
                                             WidthCase { 0.6f, 0.8288125 }, WidthCase { 1.0f, 0.74 }),
                          [] (const auto& testInfo) {
                              return "amount" + std::to_string ((int) std::lround (testInfo.param.amount * 100));
                          });

TEST (MushroomAlgorithm, DepthMovesTheLevelAfterItsOneSecondRamp)
{
    constexpr int fs = 48000;
    const auto input = stereoSine ((std::size_t) fs * 2, 1000.0, fs, 0.25f);

    for (float depth : { 0.0f, 1.0f })
    {
        auto mushroom = preparedMushroom (fs, 8);
        const auto output = runAlgorithm (*mushroom, input, 512, 0.0f, depth);
        // 2 ms windows (two periods of the tone) from 1.1 s on, after the depth's ramp.
        const auto levels = windowLevelsDb (output.left, (std::size_t) (1.1 * fs), (std::size_t) fs / 500);
        const auto [low, high] = std::minmax_element (levels.begin(), levels.end());
        const float peak = std::max (maxMagnitude (output.left), maxMagnitude (output.right));

        std::printf ("Mushroom depth %.0f: 1 kHz level over 2 ms windows %.2f..%.2f dB, peak %.3f\n", depth, *low, *high, peak);
        if (depth == 0.0f)
            EXPECT_LT (*high - *low, 0.05);
        else
            EXPECT_GT (*high - *low, 3.0);
        EXPECT_LT (peak, 0.5f);
    }
}

TEST (MushroomAlgorithm, AnAmountChangeReachesTheEqualisersIn25Milliseconds)
{
    // 656 Hz at low level: the level climbs from the amount-0 value to the amount-1 value over
    // the 1200-sample ramp at 48 kHz, and is there by its end.
    constexpr int fs = 48000;
    const auto input = stereoSine ((std::size_t) fs / 2, 656.0, fs, 1.0e-3f);
    auto mushroom = preparedMushroom (fs);
    const auto output = runAlgorithm (*mushroom, input, { 480 }, { { 0, 0.0f, 0.0f }, { fs / 4, 1.0f, 0.0f } });

    const double settled = algorithmGainDb (*preparedMushroom (fs), 1.0f, 0.0f, 656, fs, 1.0e-3f, 0.5, 0.2).left;
    const auto periodLength = (std::size_t) std::lround (fs / 656.0 * 41); // 41 periods, about 62.5 ms
    const auto after = toDb (amplitudeAt (output.left, (std::size_t) fs / 4 + 1200 + 2400, periodLength, 656.0, fs) / 1.0e-3);
    const auto during = toDb (amplitudeAt (output.left, (std::size_t) fs / 4 + 300, 300, 656.0, fs) / 1.0e-3);
    std::printf ("Mushroom 656 Hz after an amount step: %.2f dB within the ramp, %.2f dB after it, settled %.2f dB\n", during,
                 after, settled);
    EXPECT_NEAR (after, settled, 0.3);
    EXPECT_LT (during, settled - 6.0);
}

class MushroomFastPath : public ::testing::TestWithParam<FastPathRun>
{};

// process against the straightforward form on seeded noise.
TEST_P (MushroomFastPath, EqualsTheStraightforwardFormBitForBit)
{
    expectFastPathEqualsReference<MushroomAlgorithm> (GetParam(),
                                                      [] (int sampleRate) { return preparedMushroom (sampleRate, 12); });
}

INSTANTIATE_TEST_SUITE_P (MushroomAlgorithm, MushroomFastPath, ::testing::ValuesIn (fastPathRuns()), fastPathRunName);
} // namespace
