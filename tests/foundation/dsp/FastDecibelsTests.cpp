/*
 * Checks the table-based decibel and gain conversions. Parameterised rows pin exact outputs at the
 * edges: below the table, interpolated midpoints, the power path from 60 dB up, NaN and the
 * infinities. Looped tests then bound the read just below 60 dB, the monotonic rise of the gain,
 * its error against log10, and a round trip.
 */
#include "foundation/dsp/FastDecibels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Table entries 0, 1 and 2399: 2^(0.01660964 i - 29.897352) with one fused single-precision
// multiply-add for the exponent. Entry 1800 (0 dB) is 1.0000008, entry 2400 is 999.9999.
constexpr float entry0 = 0x1.12e0c6p-30f; // 1.00000042e-09
constexpr float entry1 = 0x1.160f96p-30f; // 1.0115796e-09
constexpr float entry2399 = 0x1.ee46e6p+9f; // 988.553894
// The most negative finite float; the gain rows below expect it for zero, negative, NaN and
// below-table gains.
constexpr float lowest = -3.4028235e38f;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

struct Exact
{
    float in, out;
};

// Found by gtest through argument-dependent lookup, so a failing row is named by its input and
// expected output.
void PrintTo (const Exact& row, std::ostream* os)
{
    *os << row.in << " -> " << row.out;
}

class FastDecibelsToGainExact : public ::testing::TestWithParam<Exact>
{};

TEST_P (FastDecibelsToGainExact, ReturnsTheTableValue)
{
    // Equality is exact, so each expected value is written in single precision the way the table
    // would produce it; for example, -179.95 dB lies halfway between entries 0 and 1, giving
    // entry0 + 0.5 * (entry1 - entry0).
    EXPECT_EQ (fastDecibelsToGain (GetParam().in), GetParam().out);
}

// Anything at or below -180 dB, NaN and -inf give silence. 60 dB and above leaves the table for
// the exp2 path.
INSTANTIATE_TEST_SUITE_P (Edges, FastDecibelsToGainExact,
                          ::testing::Values (Exact { 0.0f, 1.0000008f }, // entry 1800, not exactly 1
                                             Exact { -180.0f, 0.0f }, Exact { -400.0f, 0.0f }, Exact { nan, 0.0f },
                                             Exact { -inf, 0.0f }, Exact { -179.95f, entry0 + 0.5f * (entry1 - entry0) },
                                             Exact { 59.95f, entry2399 + 0.5f * (999.9999f - entry2399) },
                                             Exact { 60.0f, 999.9999f }, // the power path
                                             Exact { 80.0f, std::exp2 (80.0f * 0.1660964f) }, Exact { inf, inf }));

class FastGainToDecibelsExact : public ::testing::TestWithParam<Exact>
{};

TEST_P (FastGainToDecibelsExact, ReturnsTheTableValue)
{
    EXPECT_EQ (fastGainToDecibels (GetParam().in), GetParam().out);
}

// Gains from just below entry0 down to zero, plus negative values and NaN, all return lowest; 1000
// is the top of the table at 60 dB.
INSTANTIATE_TEST_SUITE_P (Edges, FastGainToDecibelsExact,
                          ::testing::Values (Exact { 1.0f, 0.0f }, Exact { 0.5f, -6.0206f }, Exact { 2.0f, 6.0206f },
                                             Exact { 0.25f, -12.0412f }, Exact { 0.0f, lowest }, Exact { -0.5f, lowest },
                                             Exact { nan, lowest }, Exact { 1e-10f, lowest },
                                             Exact { std::nextafter (entry0, 0.0f), lowest }, Exact { 1000.0f, 60.0f },
                                             Exact { inf, inf }));

//==============================================================================
TEST (FastDecibels, JustBelowSixtyDecibelsStaysInsideTheTable)
{
    // dB x 10 + 1800 rounds up to 2400 itself for the last few floats below 60; reading past the
    // table there is caught by the sanitizer build.
    for (float dB = std::nextafter (60.0f, 0.0f); dB > 59.9999f; dB = std::nextafter (dB, 0.0f))
    {
        // Each float from just below 60 down to 59.9999 is visited in turn, and its gain must stay
        // between the last entry and the value at 60 dB.
        const float gain = fastDecibelsToGain (dB);
        ASSERT_GE (gain, entry2399) << dB;
        ASSERT_LE (gain, 999.9999f) << dB;
    }
}

TEST (FastDecibels, GainFollowsTheExactCurveAndNeverFalls)
{
    float previous = 0.0f;
    double worstDb = 0.0;
    // Steps of 0.007 dB from -179.999 to 59.999 cover every table cell. The gain may never drop,
    // and the worst error must stay under 0.001 dB.
    for (int step = -179999; step < 60000; step += 7)
    {
        const float dB = float (step) * 0.001f;
        const float gain = fastDecibelsToGain (dB);
        ASSERT_GE (gain, previous) << dB;
        previous = gain;
        worstDb = std::max (worstDb, std::abs (20.0 * std::log10 (double (gain)) - double (dB)));
    }
    EXPECT_LT (worstDb, 0.001);
}

TEST (FastDecibels, DecibelsLieAtMostATruncatedMantissaBelowTheExactValue)
{
    // Gains from about 1e-9 to 977 stay inside the table. The result may lie up to 0.0086 dB low
    // but only 1e-4 dB high.
    for (double exponent = -8.99; exponent < 2.99; exponent += 0.000713)
    {
        const float gain = float (std::pow (10.0, exponent));
        const double error = double (fastGainToDecibels (gain)) - 20.0 * std::log10 (double (gain));
        ASSERT_LE (error, 1e-4) << gain;
        ASSERT_GE (error, -0.0086) << gain;
    }
}

TEST (FastDecibels, RoundTripOfMinus20Decibels)
{
    EXPECT_NEAR (fastGainToDecibels (fastDecibelsToGain (-20.0f)), -20.0f, 0.01f);
}
} // namespace
