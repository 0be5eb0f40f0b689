// The block conversion against the per-value one: the same bits for every element, whatever
// its place in a group of four and whichever branch (below the table, inside it, above it) the
// other elements of its group take.

#include "foundation/dsp/FastDecibels.h"

#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
std::uint32_t bitsOf (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

TEST (FastDecibelBlock, EqualsTheConversionOfEachValueBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> values { nan,      -inf,   -1000.0f,   -180.0f, -179.99998f, -179.95f, -120.0f, -0.0f,  0.0f,     0.05f,
                                12.3456f, 59.95f, 59.999996f, 60.0f,   60.0001f,    75.0f,    inf,     -30.0f, 1.0e-30f, -6.02f };
    // Seeded values across the whole range and beyond it, so that groups of four mix the branches.
    const auto seed = korva::test::testSeed();
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-200.0f, 80.0f);
    for (int i = 0; i < 4000; ++i)
        values.push_back (uniform (engine));

    const auto& tables = FastDecibelTables::get();
    for (const std::size_t offset : { (std::size_t) 0, (std::size_t) 1, (std::size_t) 3 })
    {
        const std::vector<float> in (values.begin() + (std::ptrdiff_t) offset, values.end());
        std::vector<float> out (in.size(), -1.0f), inPlace = in;
        tables.decibelsToGains (in.data(), out.data(), (int) in.size());
        tables.decibelsToGains (inPlace.data(), inPlace.data(), (int) inPlace.size());
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const float expected = fastDecibelsToGain (in[i]);
            ASSERT_EQ (bitsOf (out[i]), bitsOf (expected)) << "offset " << offset << ", element " << i << ", " << in[i] << " dB";
            ASSERT_EQ (bitsOf (inPlace[i]), bitsOf (expected)) << "in place, offset " << offset << ", element " << i;
        }
    }
}

#if VOSTREL_STEREO_PAIR_SSE2
// The lane form of gainToDecibels, with values below, inside and above the tables' range sharing
// a register.
TEST (FastDecibelBlock, GainToDecibelsOfEachLaneEqualsTheScalarConversion)
{
    const auto& tables = FastDecibelTables::get();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bottom = tables.gains[0], top = tables.gains[FastDecibelTables::gainTableLast];
    std::vector<float> values { nan,      -inf,
                                -1.0f,    -0.0f,
                                0.0f,     1.0e-40f,
                                1.0e-10f, std::nextafter (bottom, 0.0f),
                                bottom,   std::nextafter (bottom, 1.0f),
                                0.5f,     1.0f,
                                2.0f,     std::nextafter (top, 0.0f),
                                top,      std::nextafter (top, 2000.0f),
                                1000.0f,  1.0e30f,
                                inf,      0.1f };
    const auto seed = korva::test::testSeed();
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> exponent (-45.0f, 5.0f);
    for (int i = 0; i < 4000; ++i)
        values.push_back (std::pow (10.0f, exponent (engine)));

    for (std::size_t offset = 0; offset < 4; ++offset)
        for (std::size_t i = offset; i + 4 <= values.size(); i += 4)
        {
            alignas (16) float out[4];
            _mm_store_ps (out, tables.gainToDecibels (_mm_loadu_ps (values.data() + i)));
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ (bitsOf (out[k]), bitsOf (fastGainToDecibels (values[i + k])))
                    << "offset " << offset << ", gain " << values[i + k];
        }
}
#endif
} // namespace
