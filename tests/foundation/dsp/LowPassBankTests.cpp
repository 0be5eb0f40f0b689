#include "foundation/dsp/LowPassBank.h"

#include "DspTestSupport.h"

namespace
{
std::vector<float> run (LowPassBank& bank, const std::vector<float>& input, int channel = 0)
{
    std::vector<float> output (input);
    for (auto& s : output)
        bank.processSample (s, channel);
    return output;
}

double bankGainDb (LowPassBank& bank, double hz, double sampleRate)
{
    bank.reset();
    return korva::test::sineGainDb (
        [&] (float x) {
            bank.processSample (x, 0);
            return x;
        },
        hz, sampleRate);
}

// A 1 kHz cutoff at 48 kHz keeps the sections' frequency warping below 0.01 dB, so the measured
// response is that of the analog prototype of the section Q table.
TEST (LowPassBankResponse, RoundsOffTheCornerWithoutAPeak)
{
    constexpr double rate = 48000.0, cutoff = 1000.0;
    LowPassBank bank (20000.0f);
    bank.prepare (float (rate), 512, 2);
    bank.setCutoff (float (cutoff));

    EXPECT_NEAR (bankGainDb (bank, 0.5 * cutoff, rate), -0.37, 0.02);
    EXPECT_NEAR (bankGainDb (bank, 0.8 * cutoff, rate), -2.23, 0.02);
    EXPECT_NEAR (bankGainDb (bank, cutoff, rate), -9.96, 0.03);

    // A Butterworth bank would be 3 dB down at the cutoff; this one is never above unity below it.
    for (double ratio = 0.05; ratio < 1.0; ratio += 0.05)
        EXPECT_LT (bankGainDb (bank, ratio * cutoff, rate), 0.005) << ratio << " x cutoff";

    EXPECT_LT (bankGainDb (bank, 1.25 * cutoff, rate), -35.0);
}

TEST (LowPassBankResponse, IsUnchangedBeforePrepare)
{
    LowPassBank bank (20000.0f);
    bank.setCutoff (500.0f);
    const auto input = korva::test::seededNoise (512, korva::test::testSeed());
    EXPECT_EQ (run (bank, input), input);
}

//==============================================================================
/** Each row: a requested cutoff behaves exactly like another one (or differs from it). */
struct LimitRow
{
    float sampleRate, requested, behavesLike;
    bool same;
};

class LowPassBankLimit : public ::testing::TestWithParam<LimitRow>
{};

TEST_P (LowPassBankLimit, HoldsTheSectionsFiftyHertzBelowHalfTheRate)
{
    const auto& row = GetParam();
    const auto input = korva::test::seededNoise (4096, korva::test::testSeed());

    LowPassBank requested (row.requested), reference (row.behavesLike);
    requested.prepare (row.sampleRate, 512, 2);
    reference.prepare (row.sampleRate, 512, 2);

    if (row.same)
        EXPECT_EQ (run (requested, input), run (reference, input));
    else
        EXPECT_NE (run (requested, input), run (reference, input));

    // Moving there with setCutoff gives the same result as constructing with it.
    LowPassBank moved (1000.0f);
    moved.prepare (row.sampleRate, 512, 2);
    moved.setCutoff (row.requested);
    requested.reset();
    EXPECT_EQ (run (moved, input), run (requested, input));
}

INSTANTIATE_TEST_SUITE_P (Limits, LowPassBankLimit,
                          ::testing::Values (LimitRow { 44100.0f, 21500.0f, 22000.0f, false }, // 21500 is used unchanged
                                             LimitRow { 44100.0f, 30000.0f, 22000.0f, true },
                                             LimitRow { 44100.0f, 22000.0f, 21999.0f, false },
                                             LimitRow { 32000.0f, 21500.0f, 15950.0f, true },
                                             LimitRow { 32000.0f, 15949.0f, 15950.0f, false },
                                             LimitRow { 48000.0f, 30000.0f, 23950.0f, true }));

// At the limit the fast cosine of a section reads just below -1, which alone would put a pole
// outside the unit circle.
TEST (LowPassBankStability, StaysStableAtTheLimitOfEveryRate)
{
    for (float rate : { 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f })
    {
        SCOPED_TRACE (rate);
        LowPassBank bank (30000.0f);
        bank.prepare (rate, 512, 2);
        bank.setCutoff (rate); // far above: held at the limit

        float tail = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            float x = n == 0 ? 1.0f : 0.0f;
            bank.processSample (x, 0);
            ASSERT_TRUE (std::isfinite (x)) << "sample " << n;
            if (n >= 47000)
                tail = std::max (tail, std::abs (x));
        }
        EXPECT_LT (tail, 1e-6f);
    }
}

//==============================================================================
TEST (LowPassBankState, ChannelsShareCoefficientsButNotState)
{
    const auto noise = korva::test::seededNoise (2048, korva::test::testSeed());
    LowPassBank bank (3000.0f), alone (3000.0f);
    bank.prepare (48000.0f, 512, 2);
    alone.prepare (48000.0f, 512, 2);

    for (size_t n = 0; n < noise.size(); ++n)
    {
        float left = noise[n], right = noise[n], reference = noise[n];
        bank.processSample (left, 0);
        bank.processSample (right, 1);
        alone.processSample (reference, 1);
        ASSERT_EQ (left, right) << "sample " << n;
        ASSERT_EQ (right, reference) << "sample " << n;
    }
}

TEST (LowPassBankState, AMovingCutoffKeepsTheStateSoThereIsNoClick)
{
    constexpr float rate = 48000.0f;
    LowPassBank bank (20000.0f);
    bank.prepare (rate, 512, 2);

    // A 200 Hz sine stays in the pass band while the cutoff sweeps from 20 kHz down to 2 kHz.
    const double w = 2.0 * M_PI * 200.0 / rate;
    float previous = 0.0f, largestStep = 0.0f;
    for (int n = 0; n < 24000; ++n)
    {
        bank.setCutoff (20000.0f - 18000.0f * float (n) / 24000.0f);
        float x = float (std::sin (w * n));
        bank.processSample (x, 0);
        if (n > 4800)
            largestStep = std::max (largestStep, std::abs (x - previous));
        previous = x;
    }

    // The sine itself moves by at most w per sample; a state reset would jump by up to 1.
    EXPECT_LT (largestStep, 1.1f * float (w));
}

TEST (LowPassBankState, ResetMatchesAFreshBankAndNaNCutoffsAreIgnored)
{
    const auto input = korva::test::seededNoise (4096, korva::test::testSeed());
    LowPassBank used (8000.0f), fresh (8000.0f);
    used.prepare (44100.0f, 256, 2);
    fresh.prepare (44100.0f, 256, 2);

    run (used, input);
    run (used, input, 1);
    used.setCutoff (std::numeric_limits<float>::quiet_NaN());
    used.reset();

    EXPECT_EQ (run (used, input), run (fresh, input));
    EXPECT_EQ (run (used, input, 1), run (fresh, input, 1));
}
} // namespace

TEST (LowPassBankBlock, EqualsSampleBySampleProcessingBitForBit)
{
    // Both channels through the block path and through processSample, in uneven pieces and
    // across a cutoff change, from the same state.
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> uneven (0, 300);

    LowPassBank block (20000.0f), samples (20000.0f);
    for (auto* bank : { &block, &samples })
        bank->prepare (44100.0f, 512, 2);

    std::vector<float> left (20000), right (20000);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = noise (rng);
        right[i] = 0.5f * noise (rng);
    }
    auto expectedLeft = left, expectedRight = right;

    for (int start = 0; start < (int) left.size();)
    {
        const auto n = std::min (uneven (rng), (int) left.size() - start);
        if (start > 10000)
            for (auto* bank : { &block, &samples })
                bank->setCutoff (4000.0f);
        block.processBlock (left.data() + start, right.data() + start, n);
        for (int i = start; i < start + n; ++i)
        {
            samples.processSample (expectedLeft[(size_t) i], 0);
            samples.processSample (expectedRight[(size_t) i], 1);
        }
        start += n;
    }

    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (left[i], expectedLeft[i]) << "left " << i;
        ASSERT_EQ (right[i], expectedRight[i]) << "right " << i;
    }

    // An unprepared bank leaves the block unchanged.
    LowPassBank unprepared (20000.0f);
    auto untouched = left;
    unprepared.processBlock (left.data(), right.data(), 100);
    EXPECT_EQ (left, untouched);
}
