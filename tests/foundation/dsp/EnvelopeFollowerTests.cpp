#include "foundation/dsp/EnvelopeFollower.h"

#include "DspTestSupport.h"

#include <algorithm>
#include <limits>

namespace
{
std::vector<float> run (EnvelopeFollower& follower, const std::vector<float>& input)
{
    std::vector<float> output;
    output.reserve (input.size());
    for (float x : input)
        output.push_back (follower.process (x));
    return output;
}

/** A follower without smoothing ramps in flight: every setting applies from the first sample. */
EnvelopeFollower settledFollower (double rate, float attackUnits, float releaseUnits, float inputGainDb = 0.0f)
{
    EnvelopeFollower follower;
    follower.setInputGainDecibels (inputGainDb);
    follower.setAttack (attackUnits);
    follower.setRelease (releaseUnits);
    follower.prepare (rate);
    follower.reset();
    return follower;
}

/** The smoother's time constant in samples, from the approach of the envelope to a constant
    target over span samples. */
double timeConstant (float before, float after, float target, int span)
{
    return -double (span) / std::log (double (target - after) / double (target - before));
}

//==============================================================================
struct WindowRow
{
    double sampleRate;
    int length;
};

class EnvelopeWindow : public ::testing::TestWithParam<WindowRow>
{};

// An impulse stays in the window for exactly its length: the RMS holds sqrt(1 / length) until the
// window empties on the silence behind it, and only then does the envelope start to fall.
TEST_P (EnvelopeWindow, HoldsAnImpulseForExactlyTheWindowLength)
{
    auto follower = settledFollower (GetParam().sampleRate, 0.0f, 0.0f);
    std::vector<float> input (4000, 0.0f);
    input[0] = 1.0f;
    const auto output = run (follower, input);

    int firstFall = -1;
    for (size_t n = 1; n < output.size() && firstFall < 0; ++n)
        if (output[n] < output[n - 1])
            firstFall = int (n);

    EXPECT_EQ (firstFall, GetParam().length);
    EXPECT_NEAR (output[size_t (firstFall - 1)], std::sqrt (1.0f / float (GetParam().length)), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Rates, EnvelopeWindow, ::testing::Values (WindowRow { 44100.0, 997 }, WindowRow { 48000.0, 1085 }));

TEST (EnvelopeRmsWindow, EmptiesAfterAWindowOfQuietSamples)
{
    EnvelopeFollower::RmsWindow window;
    window.prepare (8);
    for (int n = 0; n < 8; ++n)
        ASSERT_FLOAT_EQ (window.process (0.5f), std::sqrt (0.25f * float (n + 1) / 8.0f));

    // Seven quiet samples (a NaN counts as quiet) still leave one square of 0.25 in the window ...
    for (float quiet : { 0.0f, 0.00009f, -0.00009f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f })
        EXPECT_GT (window.process (quiet), 0.0f);

    // ... the eighth empties it, and every further quiet sample reads 0.
    EXPECT_EQ (window.process (0.0f), 0.0f);
    EXPECT_EQ (window.process (0.00005f), 0.0f);

    // A loud sample starts a fresh sum.
    EXPECT_FLOAT_EQ (window.process (1.0f), std::sqrt (1.0f / 8.0f));
    EXPECT_FLOAT_EQ (window.process (-0.0001f), std::sqrt ((1.0f + 1e-8f) / 8.0f));
}

TEST (EnvelopeRmsWindow, RecoversFromANaNInTheMiddleOfASignal)
{
    EnvelopeFollower::RmsWindow window;
    window.prepare (64);
    for (int n = 0; n < 200; ++n)
        window.process (0.5f);

    window.process (std::numeric_limits<float>::quiet_NaN());
    float rms = 0.0f;
    for (int n = 0; n < 200; ++n)
        rms = window.process (0.5f);

    EXPECT_FLOAT_EQ (rms, 0.5f);
}

TEST (EnvelopeFollowerExtremes, HugeFiniteSamplesLeaveTheEnvelopeFiniteAndItSettlesAgain)
{
    // Squared as they come, these overflow the window's sum; the envelope would stay NaN.
    for (float huge : { 1.0e18f, -1.0e30f, std::numeric_limits<float>::max() })
    {
        auto follower = settledFollower (8000.0, 10.0f, 10.0f, 34.0f);
        std::vector<float> input (8000 * 4, 0.25f);
        for (int n = 0; n < 16; ++n)
            input[4000 + (size_t) n] = huge;

        const auto output = run (follower, input);
        EXPECT_TRUE (std::all_of (output.begin(), output.end(), [] (float e) { return std::isfinite (e); })) << huge;
        // 0.25 at +34 dB: the envelope of the constant once the spike has died away.
        EXPECT_NEAR (output.back(), 0.25f * 50.118725f, 0.01f) << huge;
    }
}

TEST (EnvelopeRmsWindow, LongLoudPassagesLeaveNoErrorInTheRunningSum)
{
    // Minutes of loud, varying material must not leave rounding error behind in the running
    // sum: a quiet constant that follows reads its own level.
    std::mt19937 rng (korva::test::testSeed());
    std::uniform_real_distribution<float> loud (-16.0f, 16.0f);

    EnvelopeFollower::RmsWindow window;
    window.prepare (1085);
    for (int n = 0; n < 48000 * 120; ++n)
        window.process (loud (rng) * (1.0f + 0.9f * std::sin (float (n) * 1.0e-4f)));

    float rms = 0.0f;
    for (int n = 0; n < 1085 * 3; ++n)
        rms = window.process (0.01f);
    EXPECT_NEAR (rms, 0.01f, 0.0005f);
}

//==============================================================================
TEST (EnvelopeResponse, AConstantSettlesToItsMagnitude)
{
    // A short attack: the float smoother stops within (half an ulp) / (1 - c) of its target.
    auto follower = settledFollower (48000.0, 1.0f, 10.0f);
    const auto output = run (follower, std::vector<float> (48000, -0.5f));
    EXPECT_NEAR (output.back(), 0.5f, 1e-5f);
}

// Attack 20 units = 100 ms = 4800 samples at 48 kHz; release 40 units = 9600 samples.
TEST (EnvelopeResponse, StepUpRisesAndStepDownFallsAtTheirTimeConstants)
{
    auto follower = settledFollower (48000.0, 20.0f, 40.0f);

    std::vector<float> rise (30000, 0.5f);
    const auto up = run (follower, rise);
    for (size_t n = 1; n < up.size(); ++n)
        ASSERT_GE (up[n], up[n - 1]) << "sample " << n;

    // Once the window is full the RMS is exactly 0.5 and the envelope approaches it exponentially.
    EXPECT_NEAR (timeConstant (up[2000], up[7000], 0.5f, 5000), 4800.0, 4800.0 * 0.005);

    // On digital silence the window empties after its length and the envelope falls from there.
    const auto down = run (follower, std::vector<float> (20000, 0.0f));
    EXPECT_NEAR (timeConstant (down[2000], down[12000], 0.0f, 10000), 9600.0, 9600.0 * 0.005);
    EXPECT_LT (down.back(), up.back());
}

TEST (EnvelopeResponse, ZeroUnitsStillSmoothWithOneSample)
{
    auto follower = settledFollower (48000.0, 0.0f, 0.0f);
    run (follower, std::vector<float> (2000, 0.5f));

    // The 1085th zero empties the window; from there the envelope falls by e^-1 per sample.
    const auto down = run (follower, std::vector<float> (1100, 0.0f));
    EXPECT_GT (down[1083], 0.01f);
    EXPECT_NEAR (down[1090] / down[1089], std::exp (-1.0f), 1e-5f);
}

//==============================================================================
/** Two followers set up differently must produce the same envelope from the same input. */
void expectSameEnvelope (EnvelopeFollower a, EnvelopeFollower b, std::uint32_t seed)
{
    a.reset();
    b.reset();
    auto input = korva::test::seededNoise (6000, seed, 0.8f);
    std::fill (input.begin() + 3000, input.end(), 0.0f);
    EXPECT_EQ (run (a, input), run (b, input));
}

TEST (EnvelopeSettings, AttackAndReleaseAreClampedToTheirLimits)
{
    const auto seed = korva::test::testSeed();
    auto make = [] {
        EnvelopeFollower f;
        f.prepare (48000.0);
        return f;
    };

    {
        SCOPED_TRACE ("default limit holds 150 at 100");
        auto a = make(), b = make();
        a.setAttack (150.0f);
        a.setRelease (150.0f);
        b.setAttack (100.0f);
        b.setRelease (100.0f);
        expectSameEnvelope (a, b, seed);
    }
    {
        SCOPED_TRACE ("negative values become 0");
        auto a = make(), b = make();
        a.setAttack (-3.0f);
        a.setRelease (-3.0f);
        b.setAttack (0.0f);
        b.setRelease (0.0f);
        expectSameEnvelope (a, b, seed);
    }
    {
        SCOPED_TRACE ("lowering the limit re-clamps at once");
        auto a = make(), b = make();
        a.setAttackLimit (1.0f);
        a.setReleaseLimit (1.0f);
        a.setAttack (150.0f);
        a.setRelease (150.0f);
        a.setAttackLimit (0.5f);
        a.setReleaseLimit (0.5f);
        b.setAttack (100.0f);
        b.setRelease (100.0f);
        expectSameEnvelope (a, b, seed);
    }
}

TEST (EnvelopeSettings, ALimitOfOneAllowsTwoHundredUnits)
{
    auto follower = settledFollower (48000.0, 0.0f, 0.0f);
    follower.setAttackLimit (1.0f);
    follower.setAttack (150.0f); // 750 ms = 36000 samples
    follower.reset();

    const auto up = run (follower, std::vector<float> (12000, 0.5f));
    EXPECT_NEAR (timeConstant (up[2000], up[11000], 0.5f, 9000), 36000.0, 36000.0 * 0.01);
}

TEST (EnvelopeSettings, InputGainOfMinus120DecibelsMutesTheDetector)
{
    // Loud enough that 1000 x 10^(-119.9/20) still counts as signal in the window.
    const std::vector<float> loud (20000, 1000.0f);

    auto muted = settledFollower (48000.0, 5.0f, 5.0f, -120.0f);
    EXPECT_EQ (run (muted, loud).back(), 0.0f);

    auto quiet = settledFollower (48000.0, 5.0f, 5.0f, -119.9f);
    EXPECT_NEAR (run (quiet, loud).back(), 1000.0f * std::pow (10.0f, -119.9f / 20.0f), 1e-6f);
}

TEST (EnvelopeSettings, InputGainRampsOverFiftyMilliseconds)
{
    auto follower = settledFollower (48000.0, 0.0f, 0.0f);
    run (follower, std::vector<float> (2000, 0.5f));
    follower.setInputGainDecibels (-6.0f);
    const auto output = run (follower, std::vector<float> (6000, 0.5f));

    const float target = 0.5f * std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_GT (output[1000], target + 0.05f); // still on the way down
    EXPECT_NEAR (output[4000], target, 1e-4f); // ramp (2400) and window (1085) done
}

TEST (EnvelopeSettings, StereoFollowsTheLargerMagnitude)
{
    auto stereo = settledFollower (44100.0, 1.0f, 3.0f);
    auto mono = settledFollower (44100.0, 1.0f, 3.0f);

    const auto seed = korva::test::testSeed();
    const auto left = korva::test::seededNoise (3000, seed);
    const auto right = korva::test::seededNoise (3000, seed + 1);

    EXPECT_EQ (stereo.processStereo (-0.3f, 0.2f), mono.process (0.3f));
    for (size_t n = 0; n < left.size(); ++n)
        ASSERT_EQ (stereo.processStereo (left[n], right[n]), mono.process (std::max (std::abs (left[n]), std::abs (right[n]))));
}

TEST (EnvelopeSettings, ResetMatchesAFreshFollower)
{
    const auto seed = korva::test::testSeed();
    auto used = settledFollower (44100.0, 4.0f, 30.0f);
    auto fresh = settledFollower (44100.0, 4.0f, 30.0f);

    run (used, korva::test::seededNoise (5000, seed + 7));
    used.setInputGainDecibels (-3.0f); // mid-ramp when expectSameEnvelope resets it
    fresh.setInputGainDecibels (-3.0f);

    expectSameEnvelope (used, fresh, seed);
}
} // namespace

TEST (EnvelopeResponse, EqualsTheStraightforwardFormBitForBit)
{
    // The follower keeps the last smoothing factor of each direction instead of taking exp on
    // every sample; the envelope must be the one that exp on every sample gives.
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    constexpr double rate = 48000.0;
    auto follower = settledFollower (rate, 30.0f, 90.0f);
    EnvelopeFollower::RmsWindow window;
    window.prepare ((int) std::ceil (rate * double (0.0226f)));
    const auto attackSamples = (float) (rate * double (30.0f * 0.005f));
    const auto releaseSamples = (float) (rate * double (90.0f * 0.005f));
    float envelope = 0.0f;

    for (int i = 0; i < 48000; ++i)
    {
        // Bursts and gaps, so the envelope turns between rising and falling often.
        const auto level = (i / 700) % 3 == 0 ? 0.0f : 0.5f * (float) ((i / 300) % 4 + 1);
        const auto x = level * noise (rng);
        const auto rms = window.process (x);
        const auto c = std::exp (-1.0f / (rms > envelope ? std::max (attackSamples, 1.0f) : std::max (releaseSamples, 1.0f)));
        envelope += (1.0f - c) * (rms - envelope);
        ASSERT_EQ (follower.process (x), envelope) << "sample " << i;
    }
}

// The block form runs the window and the smoother as separate passes while no ramp moves; it
// must give what process gives sample by sample, across the window emptying twice, a NaN,
// a huge sample, the running sum's turns and a settings change whose ramps span several blocks.
TEST (EnvelopeResponse, BlockFormEqualsProcessOnEverySample)
{
    const auto seed = korva::test::testSeed();
    auto input = korva::test::seededNoise (20000, seed, 0.5f);
    std::fill (input.begin() + 4000, input.begin() + 6000, 0.0f);
    for (size_t n = 6000; n < 6010; ++n)
        input[n] *= 0.0001f;
    input[6010] = std::numeric_limits<float>::quiet_NaN();
    input[9000] = 1.0e20f;
    for (size_t n = 12000; n < 13000; ++n)
        input[n] *= 0.001f; // some samples above the quiet level, most below
    for (size_t n = 13500; n < 15000; ++n)
        input[n] *= 0.0001f; // a second emptying, right after loud samples

    for (const auto& sizes : { std::vector<int> { 512 }, std::vector<int> { 1, 7, 64, 1000, 3 }, std::vector<int> { 2400 },
                               std::vector<int> { 20000 } })
    {
        auto perSample = settledFollower (48000.0, 0.0f, 20.0f, -9.0f);
        auto block = settledFollower (48000.0, 0.0f, 20.0f, -9.0f);
        auto output = input;
        bool changed = false;
        size_t start = 0;
        for (size_t b = 0; start < input.size(); ++b)
        {
            if (! changed && start >= 8000)
            {
                for (auto* f : { &perSample, &block })
                {
                    f->setAttack (10.0f);
                    f->setRelease (3.0f);
                    f->setInputGainDecibels (-3.0f);
                }
                changed = true;
            }
            const auto n = std::min ((size_t) sizes[b % sizes.size()], input.size() - start);
            block.processBlock (output.data() + start, output.data() + start, (int) n);
            for (size_t i = start; i < start + n; ++i)
            {
                const float expected = perSample.process (input[i]);
                ASSERT_EQ (output[i], expected) << "sample " << i << ", first block size " << sizes.front();
            }
            start += n;
        }
    }
}
