// GainDrivenShelf against the shelf it stands for: a HighShelfFilter<float> set to each sample's
// gain where that changes and run sample by sample, bit for bit.

#include "engine/GainDrivenShelf.h"

#include "EngineTestSupport.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace korva::test;

namespace
{
constexpr float hz = 391.0f, q = 0.34f;

/** The same bits, or both NaN. */
bool sameFloat (float a, float b)
{
    return (std::isnan (a) && std::isnan (b)) || std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Every lane must be the design of its own gain, over the range an envelope drive reaches and
// beyond it, signed zeros and a NaN included.
TEST (GainDrivenShelf, DesignOfFourGainsIsTheFilterDesignOfEach)
{
    const auto seed = testSeed();
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> wide (-60.0f, 60.0f);

    for (const double rate : { 22050.0, 48000.0, 192000.0 })
    {
        GainDrivenShelf::Shelf filter;
        filter.prepare ((float) rate);
        const auto angle = filter.angleFor (hz);

        std::vector<float> gains { 0.0f, -0.0f, 1e-30f, 14.5f, -120.0f, 90.0f, std::numeric_limits<float>::quiet_NaN(), 0.25f };
        for (int i = 0; i < 4000; ++i)
            gains.push_back (i % 2 == 0 ? wide (rng) : std::ldexp (wide (rng), -(i % 40)));

        for (std::size_t j = 0; j + 4 <= gains.size(); j += 4)
        {
            float k[5][4];
            GainDrivenShelf::designFour (gains.data() + j, hz, q, angle, { k[0], k[1], k[2], k[3], k[4] });
            for (int lane = 0; lane < 4; ++lane)
            {
                filter.setParameters (hz, q, gains[j + (std::size_t) lane]);
                const auto s = filter.getSnapshot();
                const float expected[5] { s.b0, s.b1, s.b2, s.a1, s.a2 };
                for (int c = 0; c < 5; ++c)
                    ASSERT_TRUE (sameFloat (k[c][lane], expected[c]))
                        << "coefficient " << c << " at " << gains[j + (std::size_t) lane] << " dB: " << k[c][lane] << " against "
                        << expected[c];
            }
        }
    }
}

struct GainPattern
{
    const char* name;
    std::vector<int> blockSizes;
    int stepEvery; // the gain holds for this many samples (1: a new gain on every sample)
    bool returnToStart;
};

class GainDrivenShelfRun : public ::testing::TestWithParam<GainPattern>
{};

// The shelf starts at another corner, as the algorithm prepares it, so a block whose gain leaves
// its first value and comes back must still end with the new corner's coefficients.
TEST_P (GainDrivenShelfRun, EqualsSettingTheFilterSampleBySample)
{
    const auto& pattern = GetParam();
    const auto seed = testSeed();
    const auto input = stereoNoise (6000, seed, 0.8f);
    std::mt19937 rng (seed + 1);
    std::uniform_real_distribution<float> drive (0.0f, 12.0f);

    std::vector<float> gains (input.size());
    for (std::size_t n = 0; n < gains.size(); ++n)
        gains[n] = n < 700 ? 0.0f : n % (std::size_t) pattern.stepEvery == 0 ? drive (rng) : gains[n - 1];
    if (pattern.returnToStart)
        for (std::size_t n = 3000; n < gains.size(); n += 37)
            gains[n] = 0.0f;

    const auto makeShelf = [] {
        GainDrivenShelf::Shelf shelf;
        shelf.prepare (48000.0f);
        shelf.setParameters (6000.0f, 0.25f, 0.0f);
        return shelf;
    };
    auto fast = makeShelf(), reference = makeShelf();
    const auto angle = fast.angleFor (hz);
    float fastGain = 0.0f, referenceGain = 0.0f;

    Stereo expected = input;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        if (gains[n] != referenceGain)
        {
            reference.setParameters (hz, q, gains[n]);
            referenceGain = gains[n];
        }
        expected.left[n] = reference.processSample (input.left[n], 0);
        expected.right[n] = reference.processSample (input.right[n], 1);
    }

    Stereo output = input;
    std::size_t start = 0;
    for (std::size_t b = 0; start < input.size(); ++b)
    {
        const auto n = std::min ((std::size_t) pattern.blockSizes[b % pattern.blockSizes.size()], input.size() - start);
        GainDrivenShelf::process (fast, hz, q, angle, fastGain, gains.data() + start, output.left.data() + start,
                                  output.right.data() + start, (int) n);
        start += n;
    }

    for (std::size_t n = 0; n < input.size(); ++n)
    {
        ASSERT_EQ (output.left[n], expected.left[n]) << "left, sample " << n;
        ASSERT_EQ (output.right[n], expected.right[n]) << "right, sample " << n;
    }
    EXPECT_EQ (fastGain, referenceGain);
}

INSTANTIATE_TEST_SUITE_P (
    Patterns, GainDrivenShelfRun,
    ::testing::Values (GainPattern { "new gain every sample, 512", { 512 }, 1, false },
                       GainPattern { "new gain every sample, odd blocks", { 1, 3, 64, 65, 130, 7 }, 1, false },
                       GainPattern { "gain held for 5, odd blocks", { 77, 2, 300 }, 5, false },
                       GainPattern { "gain back at its start value", { 512, 100 }, 1000, true }),
    [] (const ::testing::TestParamInfo<GainPattern>& testInfo) { return testNameOf (testInfo.param.name); });
} // namespace
