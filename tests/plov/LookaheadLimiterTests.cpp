#include "plov/LookaheadLimiter.h"

#include "foundation/dsp/DspTestSupport.h"
#include "support/AllocationCounter.h"

#include <cmath>

namespace
{
using korva::test::blockLayouts;
using korva::test::runBlocks;
using korva::test::seededNoise;
using korva::test::testSeed;

struct Settings
{
    float attack, release, threshold, hold, gain;
};

// The two limiters of the product, before and after its engine.
constexpr Settings inputSettings { 0.00075f, 0.05f, 0.0f, 0.0f, 0.0f };
constexpr Settings outputSettings { 0.003f, 0.1f, -0.001f, 0.0f, 0.0f };

void apply (LookaheadLimiter& limiter, const Settings& s)
{
    limiter.setAttack (s.attack);
    limiter.setRelease (s.release);
    limiter.setThreshold (s.threshold);
    limiter.setHold (s.hold);
    limiter.setGain (s.gain);
}

/** Prepared, set and reset in the order the processor uses. */
void setUp (LookaheadLimiter& limiter, int rate, const Settings& s, int blockSize = 4096)
{
    limiter.prepare (rate, blockSize, 2);
    apply (limiter, s);
    limiter.reset();
}

struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

/** Runs samples [start, start + n) of signal through the limiter in place, as one block. */
void processRange (LookaheadLimiter& limiter, Stereo& signal, int start, int n)
{
    juce::AudioBuffer<float> block (2, n);
    block.copyFrom (0, 0, signal.left.data() + start, n);
    block.copyFrom (1, 0, signal.right.data() + start, n);
    limiter.process (block);
    std::copy_n (block.getReadPointer (0), n, signal.left.data() + start);
    std::copy_n (block.getReadPointer (1), n, signal.right.data() + start);
}

/** Runs a whole signal in blocks of at most blockSize samples. */
Stereo run (LookaheadLimiter& limiter, Stereo signal, int blockSize = 4096)
{
    for (int start = 0; start < int (signal.size()); start += blockSize)
        processRange (limiter, signal, start, std::min (blockSize, int (signal.size()) - start));
    return signal;
}

Stereo sines (size_t n, double rate, double leftHz, double rightHz, float peak)
{
    Stereo s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = peak * float (std::sin (2.0 * M_PI * leftHz * double (i) / rate));
        s.right[i] = peak * float (std::cos (2.0 * M_PI * rightHz * double (i) / rate));
    }
    return s;
}

//==============================================================================
struct LatencyRow
{
    int rate;
    int inputLatency;
    int outputLatency;
};

class LimiterLatency : public ::testing::TestWithParam<LatencyRow>
{};

// The look-ahead is the attack rounded to 8 samples, halves to even: at 44100 Hz 4.134 x 8 and
// 16.5375 x 8 samples become 32 and 136, at 48000 Hz 4.5 x 8 becomes the even 32. The processor
// reports the sum of its two limiters.
TEST_P (LimiterLatency, LookAheadIsTheAttackInWholeEightsAndMatchesTheDelay)
{
    const auto row = GetParam();
    LookaheadLimiter input, output;
    setUp (input, row.rate, inputSettings);
    setUp (output, row.rate, outputSettings);

    EXPECT_EQ (input.getLatencySamples(), row.inputLatency);
    EXPECT_EQ (output.getLatencySamples(), row.outputLatency);

    // An impulse below the threshold leaves both limiters in series exactly that many samples
    // later, unchanged, once the first crossfade from the undelayed tap is over.
    Stereo signal (size_t (row.rate / 2));
    const size_t at = size_t (row.rate / 4);
    signal.left[at] = 0.25f;
    signal.right[at] = -0.125f;
    const auto result = run (output, run (input, signal));

    const size_t expected = at + size_t (row.inputLatency + row.outputLatency);
    EXPECT_NEAR (result.left[expected], 0.25f, 2e-5f);
    EXPECT_NEAR (result.right[expected], -0.125f, 1e-5f);
    for (size_t i = size_t (row.rate / 8); i < result.size(); ++i)
    {
        if (i != expected)
        {
            ASSERT_NEAR (result.left[i], 0.0f, 1e-6f) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LimiterLatency,
                          ::testing::Values (LatencyRow { 44100, 32, 136 }, LatencyRow { 48000, 32, 144 },
                                             LatencyRow { 96000, 72, 288 }),
                          [] (const auto& row) { return std::to_string (row.param.rate); });

TEST (LimiterLatency, AttackOfZeroOrLessLooksNoSamplesAhead)
{
    for (float attack : { 0.0f, -1.0f, 1.0e-9f })
    {
        LookaheadLimiter limiter;
        setUp (limiter, 44100, { attack, 0.05f, 0.0f, 0.0f, 0.0f });
        EXPECT_EQ (limiter.getLatencySamples(), 0) << "attack " << attack;

        Stereo signal (22050);
        signal.left[20000] = 0.5f;
        EXPECT_NEAR (run (limiter, signal).left[20000], 0.5f, 2e-5f) << "attack " << attack;
    }
}

TEST (LimiterPeakHold, StageLengthIsAnEighthOfTheWindow)
{
    LookaheadLimiter::PeakHold hold;
    hold.setSampleRate (44100.0f);
    hold.setWindow (0.00075f);
    EXPECT_EQ (hold.getStageLength(), 4u);
    hold.setWindow (0.003f);
    EXPECT_EQ (hold.getStageLength(), 17u);
    hold.setWindow (-1.0f);
    EXPECT_EQ (hold.getStageLength(), 0u);
}

// Eight stages of four samples hold a lone peak for the 32-sample window (plus the sample it
// arrived on), and a larger peak takes over at once.
TEST (LimiterPeakHold, HoldsAPeakForTheWindow)
{
    LookaheadLimiter::PeakHold hold;
    hold.setSampleRate (44100.0f);
    hold.setWindow (0.00075f);

    EXPECT_EQ (hold.process (0.5f), 0.5f);
    for (int n = 1; n <= 32; ++n)
        ASSERT_EQ (hold.process (0.0f), 0.5f) << "sample " << n;
    EXPECT_EQ (hold.process (0.0f), 0.0f);

    EXPECT_EQ (hold.process (0.25f), 0.25f);
    EXPECT_EQ (hold.process (0.75f), 0.75f);
}

//==============================================================================
// Below the threshold the limiter is a plain delay of its look-ahead. The settled single-precision
// smoothers stop up to about 2e-5 short of their targets (under 0.0002 dB).
TEST (LimiterLevels, SineBelowTheThresholdLeavesUnchangedButDelayed)
{
    for (int rate : { 44100, 96000 })
    {
        LookaheadLimiter limiter;
        setUp (limiter, rate, inputSettings);
        const auto input = sines (size_t (rate), rate, 997.0, 441.0, 0.5f);
        const auto output = run (limiter, input);
        const auto lag = size_t (limiter.getLatencySamples());

        float worst = 0.0f;
        for (size_t i = size_t (rate / 2); i < input.size(); ++i)
            worst = std::max (
                { worst, std::abs (output.left[i] - input.left[i - lag]), std::abs (output.right[i] - input.right[i - lag]) });
        EXPECT_LT (worst, 3e-5f) << rate << " Hz";
    }
}

// A single sample of 2.0 is brought down to about the threshold when it leaves the delay; the
// gain, seen on a quiet carrier, is back at 1 a few release times after the hold ends.
TEST (LimiterLevels, LonePeakComesOutNearTheThresholdAndTheGainRecovers)
{
    constexpr int rate = 44100;
    LookaheadLimiter limiter;
    setUp (limiter, rate, inputSettings);

    Stereo silence { size_t (rate) };
    const size_t at = size_t (rate / 2);
    silence.left[at] = 2.0f;
    const auto spike = run (limiter, silence);
    const auto lag = size_t (limiter.getLatencySamples());

    EXPECT_NEAR (spike.left[at + lag], 1.0f, 0.05f);
    for (size_t i = 0; i < spike.size(); ++i)
        ASSERT_LE (std::abs (spike.left[i]), 1.05f) << "sample " << i;

    // The same peak on top of a small constant: the output over the carrier is the gain.
    LookaheadLimiter carrierLimiter;
    setUp (carrierLimiter, rate, inputSettings);
    Stereo carrier { size_t (rate) };
    std::fill (carrier.left.begin(), carrier.left.end(), 0.01f);
    std::fill (carrier.right.begin(), carrier.right.end(), 0.01f);
    carrier.left[at] = 2.0f;
    const auto carried = run (carrierLimiter, carrier);

    const auto gainAt = [&] (double secondsAfterPeak) {
        return carried.right[at + lag + size_t (secondsAfterPeak * rate)] / 0.01f;
    };
    EXPECT_LT (gainAt (0.00075 + 0.005), 0.9f);
    EXPECT_GT (gainAt (0.00075 + 0.25), 0.999f);
}

TEST (LimiterLevels, ThresholdBelowMinus120DecibelsIsHeldThereAndStaysFinite)
{
    const auto input = sines (8192, 44100.0, 300.0, 300.0, 0.5f);
    Stereo withSilence = input;
    std::fill (withSilence.left.begin(), withSilence.left.begin() + 4096, 0.0f);
    std::fill (withSilence.right.begin(), withSilence.right.begin() + 4096, 0.0f);

    LookaheadLimiter atFloor, below;
    setUp (atFloor, 44100, { 0.00075f, 0.05f, -120.0f, 0.0f, 0.0f });
    setUp (below, 44100, { 0.00075f, 0.05f, -200.0f, 0.0f, 0.0f });
    const auto a = run (atFloor, withSilence);
    const auto b = run (below, withSilence);

    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (a.left[i]) && std::isfinite (a.right[i])) << "sample " << i;
        ASSERT_EQ (a.left[i], b.left[i]) << "sample " << i;
    }
    // The sine is held to about -120 dB once the detector has it.
    for (size_t i = 6000; i < a.size(); ++i)
        ASSERT_LT (std::abs (a.left[i]), 2.0e-6f) << "sample " << i;
}

// A freshly made limiter starts with its gain and threshold smoothers at 0 and fades the signal
// in; the detector, resting at the threshold, never lets the first samples through louder.
TEST (LimiterLevels, FirstBlocksAfterConstructionFadeIn)
{
    const auto seed = testSeed();
    for (const auto& settings : { inputSettings, outputSettings })
    {
        LookaheadLimiter limiter;
        setUp (limiter, 44100, settings);
        Stereo input (4410);
        input.left = seededNoise (input.size(), seed);
        input.right = seededNoise (input.size(), seed + 1);
        const auto output = run (limiter, input);
        for (size_t i = 0; i < output.size(); ++i)
            ASSERT_LE (std::max (std::abs (output.left[i]), std::abs (output.right[i])), 1.0f) << "sample " << i;
    }
}

//==============================================================================
// A reset after a loud passage puts the whole detector at rest: the next passage comes out as
// if the loud one had never been there.
TEST (LimiterReset, LoudPassageBeforeAResetNeverDucksTheNextOne)
{
    const auto seed = testSeed();
    constexpr int rate = 44100;
    const auto quiet = sines (size_t (rate / 4), rate, 220.0, 330.0, 0.5f);

    LookaheadLimiter fresh;
    setUp (fresh, rate, outputSettings);
    run (fresh, Stereo { size_t (rate) });
    fresh.reset();
    const auto expected = run (fresh, quiet);

    LookaheadLimiter afterLoud;
    setUp (afterLoud, rate, outputSettings);
    Stereo loud { size_t (rate) };
    loud.left = seededNoise (loud.size(), seed, 4.0f);
    loud.right = seededNoise (loud.size(), seed + 1, 4.0f);
    run (afterLoud, loud);
    afterLoud.reset();
    const auto result = run (afterLoud, quiet);

    for (size_t i = 0; i < result.size(); ++i)
    {
        ASSERT_NEAR (result.left[i], expected.left[i], 1e-6f) << "sample " << i;
        ASSERT_NEAR (result.right[i], expected.right[i], 1e-6f) << "sample " << i;
    }
    EXPECT_NEAR (result.left[size_t (rate / 8)], quiet.left[size_t (rate / 8 - 136)], 1e-5f);
}

// A new attack moves the look-ahead through a crossfade: no jump in the output, and afterwards
// the signal sits at the new delay.
TEST (LimiterReset, AttackChangeCrossfadesToTheNewLookAhead)
{
    constexpr int rate = 44100;
    LookaheadLimiter limiter;
    setUp (limiter, rate, inputSettings, rate);
    auto signal = sines (size_t (rate), rate, 100.0, 100.0, 0.5f);
    const auto input = signal;

    const int change = rate / 2;
    processRange (limiter, signal, 0, change);
    limiter.setAttack (0.003f);
    ASSERT_EQ (limiter.getLatencySamples(), 136);
    processRange (limiter, signal, change, rate - change);

    float largestStep = 0.0f;
    for (int i = change - 100; i < change + 400; ++i)
        largestStep = std::max (largestStep, std::abs (signal.left[size_t (i)] - signal.left[size_t (i - 1)]));
    EXPECT_LT (largestStep, 0.03f);

    for (size_t i = size_t (change + 1000); i < signal.size(); ++i)
        ASSERT_NEAR (signal.left[i], input.left[i - 136], 1e-5f) << "sample " << i;
}

//==============================================================================
// One block, single samples, odd splits and empty blocks give the same output bit for bit, with
// limiting under way and settings changed between blocks.
TEST (LimiterBlocks, BlockSplitsGiveTheSameOutput)
{
    const auto seed = testSeed();
    constexpr int total = 12000;
    Stereo input (total);
    input.left = seededNoise (total, seed, 2.0f);
    input.right = seededNoise (total, seed + 1, 1.5f);

    const std::vector<int> events { 3000, 6000, 9000 };
    const auto event = [] (LookaheadLimiter& limiter, int position) {
        if (position == 3000)
            limiter.setAttack (0.0015f);
        if (position == 6000)
            limiter.setThreshold (-6.0f);
        if (position == 9000)
            limiter.setGain (4.0f);
    };

    auto layouts = blockLayouts (total);
    std::vector<int> withEmpty;
    for (int n : korva::test::oddSplits (total))
    {
        withEmpty.push_back (n);
        withEmpty.push_back (0);
    }
    layouts.emplace_back ("odd splits with empty blocks", withEmpty);

    std::vector<Stereo> outputs;
    for (const auto& [name, sizes] : layouts)
    {
        LookaheadLimiter limiter;
        setUp (limiter, 48000, outputSettings, total);
        Stereo signal = input;
        runBlocks (
            sizes, events, [&] (int position) { event (limiter, position); },
            [&] (int start, int n) { processRange (limiter, signal, start, n); });
        outputs.push_back (signal);
    }

    for (size_t layout = 1; layout < outputs.size(); ++layout)
        for (size_t i = 0; i < size_t (total); ++i)
        {
            ASSERT_EQ (outputs[layout].left[i], outputs[0].left[i]) << layouts[layout].first << ", sample " << i;
            ASSERT_EQ (outputs[layout].right[i], outputs[0].right[i]) << layouts[layout].first << ", sample " << i;
        }
}

TEST (LimiterBlocks, ProcessingSettingAndResettingAllocateNothing)
{
    const auto seed = testSeed();
    LookaheadLimiter limiter;
    setUp (limiter, 44100, outputSettings, 512);
    const auto noise = seededNoise (512, seed, 3.0f);
    juce::AudioBuffer<float> block (2, 512);

    korva::test::AllocationCounter::Scope scope;
    for (int b = 0; b < 64; ++b)
    {
        block.copyFrom (0, 0, noise.data(), 512);
        block.copyFrom (1, 0, noise.data(), 512);
        limiter.process (block);
        if (b == 20)
            apply (limiter, inputSettings);
        if (b == 40)
            limiter.reset();
    }
    EXPECT_EQ (scope.allocations(), 0u);
}
} // namespace
