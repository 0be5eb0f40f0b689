// The reducer: pass-through below 44100 Hz, the band-limited step, hold periods with and
// without jitter, the quantiser, the blend, the mode bank's measured response, and jitter
// generators that stay private to each unit.

#include "engine/ComplexModeBank.h"
#include "reference/StraightforwardForm.h"
#include "engine/ModulatedFilterUnit.h"

#include "EngineTestSupport.h"
#include "support/TestNames.h"

#include <cmath>
#include <complex>
#include <thread>

namespace
{
using namespace korva::test;

// The lambda holds a reference to unit, so the returned processor may only be called while that
// unit still exists; every test here uses it inside the unit's own scope.
BlockProcessor processorOf (ModulatedFilterUnit& unit)
{
    return [&unit] (juce::AudioBuffer<float>& b) { unit.process (b); };
}

// At 32000 Hz the hold rate, bit depth and blend set here would otherwise change the signal, yet
// the output must equal the input exactly, sample for sample.
TEST (ModulatedFilterUnit, PassesAudioThroughUnchangedBelow44100Hz)
{
    const auto seed = testSeed();
    ModulatedFilterUnit unit;
    unit.prepare (32000, 512, 2);
    unit.setHoldRate (3000.0f, true);
    unit.setBitDepth (4.0f, true);
    unit.setBlend (0.5f, true);
    const auto input = stereoNoise (32000, seed);
    const auto output = processInBlocks (input, 512, processorOf (unit));
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);
}

class ReducerAtRate : public ::testing::TestWithParam<int>
{};

// Each blend value gets a fresh unit, so no state carries over from one blend to the next.
TEST_P (ReducerAtRate, StepAtFullHoldRateStartsNearZeroAndSettlesToOne)
{
    const int fs = GetParam();
    for (const float blendValue : { 1.0f, 0.0f, 0.4f })
    {
        ModulatedFilterUnit unit;
        unit.prepare (fs, 512, 2);
        // A hold rate equal to the sample rate takes every sample, which leaves the band-limited
        // step as the only thing shaping the output.
        unit.setHoldRate ((float) fs, true);
        unit.setBlend (blendValue, true);
        const auto output = processInBlocks (stereoConstant ((size_t) fs, 1.0f), 512, processorOf (unit));
        const float first = output.left[0], settled = output.left.back();
        float late = 0.0f;
        // Only the second half is scanned, so the initial rise and its ringing are left out of the
        // settling bound.
        for (size_t n = (size_t) fs / 2; n < output.size(); ++n)
            late = std::max (late, std::abs (output.left[n] - 1.0f));
        std::printf ("%d Hz, blend %.1f: first sample %.5f, after 0.5 s within %.2e of 1 (last %.7f)\n", fs, blendValue, first,
                     late, settled);
        // The band-limited step has barely risen at the first sample, so its output must stay
        // within 0.05 of zero.
        EXPECT_LT (std::abs (first), 0.05f);
        EXPECT_LT (late, 1.0e-4f);
        // Both channels are fed the same constant, so they must come out identical.
        EXPECT_EQ (output.left, output.right);
    }
}

INSTANTIATE_TEST_SUITE_P (ModulatedFilterUnit, ReducerAtRate, ::testing::Values (44100, 48000, 96000));

/** Positions where the band-limited staircase jumps: local peaks of the first difference above
    half its largest value, on a rising ramp whose every taken sample is a step up. */
std::vector<int> stepInstants (const std::vector<float>& y, size_t from)
{
    // Only rises are tracked, so the largest jump on the rising ramp sets the threshold. Half of
    // it rejects the small ripple between steps.
    float largest = 0.0f;
    for (size_t n = from + 1; n < y.size(); ++n)
        largest = std::max (largest, y[n] - y[n - 1]);
    std::vector<int> at;
    // The loop starts at from + 2 and stops one sample before the end because it reads y[n - 2]
    // and y[n + 1]. With >= on the left and > on the right, two equal neighbouring differences
    // count once, at the later sample.
    for (size_t n = from + 2; n + 1 < y.size(); ++n)
    {
        const float d = y[n] - y[n - 1];
        if (d > 0.5f * largest && d >= y[n - 1] - y[n - 2] && d > y[n + 1] - y[n])
            at.push_back ((int) n);
    }
    return at;
}

struct HoldCase
{
    float jitter;
    // The bounds are in hold periods, so 1.0 and 1.5 mean 48 and 72 samples at Q = 48.
    double shortest, longest; // in hold periods Q
};

class ReducerHold : public ::testing::TestWithParam<HoldCase>
{};

TEST_P (ReducerHold, TakesSamplesEveryHoldPeriodStretchedByTheJitter)
{
    const auto c = GetParam();
    const int fs = 48000;
    ModulatedFilterUnit unit;
    // A fixed seed makes the jitter sequence, and so the measured gaps, the same on every run.
    unit.setSeed (8128);
    unit.prepare (fs, 512, 2);
    unit.setHoldRate (1000.0f, true); // Q = 44100 / (1000 x 44100 / 48000) = 48
    unit.setJitter (c.jitter, true);

    Stereo ramp ((size_t) fs);
    // The ramp rises by 1e-4 per sample, so each held value is above the last and every taken
    // sample shows up as a step up.
    for (size_t n = 0; n < ramp.size(); ++n)
        ramp.left[n] = ramp.right[n] = 1.0e-4f * (float) n;
    const auto output = processInBlocks (ramp, 512, processorOf (unit));
    EXPECT_EQ (output.left, output.right) << "both channels share the jitter value of each sample";

    // The first 4800 samples are skipped so that start-up effects give no steps. Without jitter
    // about (48000 - 4800) / 48 = 900 steps remain, and with holds of up to 72 samples at least
    // 600, well above the 100 required.
    const auto at = stepInstants (output.left, 4800);
    ASSERT_GT (at.size(), 100u);
    int shortest = 1 << 30, longest = 0;
    double sum = 0.0;
    for (size_t i = 1; i < at.size(); ++i)
    {
        const int gap = at[i] - at[i - 1];
        shortest = std::min (shortest, gap);
        longest = std::max (longest, gap);
        sum += gap;
    }
    const double mean = sum / double (at.size() - 1);
    std::printf ("jitter %.2f: holds of %d..%d samples, mean %.2f (expected %.0f..%.0f)\n", c.jitter, shortest, longest, mean,
                 48 * c.shortest, 48 * c.longest);
    // The bounds are widened by one sample each way because step instants are whole samples.
    EXPECT_GE (shortest, (int) std::floor (48 * c.shortest) - 1);
    EXPECT_LE (longest, (int) std::ceil (48 * c.longest) + 1);
    // The expected mean is the midpoint: 48 samples without jitter, and 48 x 1.25 = 60 with jitter
    // 0.5, which gets a looser tolerance.
    EXPECT_NEAR (mean, 48 * 0.5 * (c.shortest + c.longest), c.jitter > 0 ? 2.0 : 0.05);
    if (c.jitter > 0)
    {
        // With jitter the gaps must actually spread towards both ends, near 48 and near 72, not
        // merely stay inside the bounds.
        EXPECT_LT (shortest, 52);
        EXPECT_GT (longest, 68);
    }
}

INSTANTIATE_TEST_SUITE_P (ModulatedFilterUnit, ReducerHold,
                          ::testing::Values (HoldCase { 0.0f, 1.0, 1.0 }, HoldCase { 0.5f, 1.0, 1.5 }));

struct QuantiserCase
{
    float bits, input, expected;
};

class ReducerQuantiser : public ::testing::TestWithParam<QuantiserCase>
{};

TEST_P (ReducerQuantiser, HoldsTheQuantisedLevel)
{
    const auto c = GetParam();
    const int fs = 48000;
    ModulatedFilterUnit unit;
    unit.prepare (fs, 512, 2);
    // Taking every sample leaves the quantiser as the only thing that moves the settled value away
    // from the input. The last sample comes a full second in.
    unit.setHoldRate ((float) fs, true);
    unit.setBitDepth (c.bits, true);
    const auto output = processInBlocks (stereoConstant ((size_t) fs, c.input), 512, processorOf (unit));
    std::printf ("%.0f bits, input %.3f: settled %.8f, expected %.8f\n", c.bits, c.input, output.left.back(), c.expected);
    // With 12 bits, 0.3 x 2048 = 614.4 rounds to 614, so 614 / 2048 is expected. With 1 bit, 1.6
    // rounds to 2 and halves to 1.0, while 1.4 rounds to 1 and halves to 0.5.
    EXPECT_NEAR (output.left.back(), c.expected, 2.0e-6f);
}

// Bit depth 1: a step of 1, then halved; bit depth 12: steps of 2 / 4096.
INSTANTIATE_TEST_SUITE_P (ModulatedFilterUnit, ReducerQuantiser,
                          ::testing::Values (QuantiserCase { 1.0f, 0.3f, 0.0f }, QuantiserCase { 1.0f, 0.6f, 0.5f },
                                             QuantiserCase { 1.0f, -0.7f, -0.5f }, QuantiserCase { 1.0f, 1.4f, 0.5f },
                                             QuantiserCase { 1.0f, 1.6f, 1.0f }, QuantiserCase { 12.0f, 0.3f, 614.0f / 2048.0f },
                                             QuantiserCase { 12.0f, -0.3f, -614.0f / 2048.0f },
                                             QuantiserCase { 16.0f, 0.3f, 0.3f }));

TEST (ModulatedFilterUnit, BlendZeroGivesThePreFilteredInputThroughTheInputBank)
{
    // A coarse reduction at blend 0 against a unit that takes every sample, its pre-filter moved
    // to the same cutoff: both leave the pre-filtered input band-limited by the modes.
    const auto seed = testSeed();
    const int fs = 48000;
    ModulatedFilterUnit reduced, reference;
    reduced.prepare (fs, 512, 2);
    reduced.setHoldRate (1000.0f, true);
    reduced.setBitDepth (3.0f, true);
    reduced.setJitter (0.5f, true);
    // At blend 0 the 3-bit depth and the jitter set on this unit must leave no trace in the
    // output.
    reduced.setBlend (0.0f, true);
    reference.prepare (fs, 512, 2);
    reference.setHoldRate ((float) fs, true);
    // log2(1000 / 48000) is about -5.58 octaves, which lowers the reference's pre-filter by the
    // ratio of the reduced unit's hold rate to the sample rate.
    reference.setPreFilterOffset (std::log2 (1000.0f / (float) fs), true);

    const auto input = stereoNoise ((size_t) fs, seed);
    const auto a = processInBlocks (input, 512, processorOf (reduced));
    const auto b = processInBlocks (input, 512, processorOf (reference));
    const float difference = maxDifference (a, b);
    const float size = maxMagnitude (b.left);
    std::printf ("blend 0 against the plain band-limited input: largest difference %.2e (signal up to %.3f)\n", difference, size);
    // The bound is relative to the reference's peak. The next check keeps two silent outputs from
    // passing it trivially.
    EXPECT_LT (difference, 1.0e-4f * size);
    EXPECT_GT (size, 0.01f);
}

/** The continuous-time response of a bank, measured: unit steps inserted at many fractions of a
    sample give its step response on a fine grid; its first difference is the impulse response,
    whose transform (corrected for the differencing) is read at hz. */
std::vector<double> bankResponseDb (int fs, const std::vector<double>& frequencies)
{
    // Sixteen step offsets per sample give a grid 16 times finer than fs. The response is read
    // over 0.4 s of output.
    constexpr int fractions = 16;
    const auto length = (size_t) (0.4 * fs);
    std::vector<double> step (length * fractions);
    for (int j = 0; j < fractions; ++j)
    {
        // A fresh bank for each offset means each run holds exactly one step.
        ComplexModeBank bank ((float) fs);
        // A step fraction Z ago: the samples read s(n + Z); Z = 1 - (j + 1) / fractions.
        const float Z = 1.0f - float (j + 1) / float (fractions);
        bank.addStep (1.0f, Z);
        for (size_t n = 0; n < length; ++n)
        {
            // Offset j goes to slot fractions - 1 - j, so within sample n the slots run from Z = 0
            // (j = 15) up to Z = 15/16 (j = 0). Adding 1 makes the value the step response s,
            // which must settle at 1 for the flat passband to hold.
            step[n * fractions + (size_t) (fractions - 1 - j)] = 1.0 + bank.output();
            bank.advance();
        }
    }
    // step[m] is s at m / fractions - 1 + 1 / fractions samples after the step, m = 0, 1, ...
    const double dt = 1.0 / (fractions * (double) fs);
    std::vector<double> result;
    for (double hz : frequencies)
    {
        std::complex<double> sum = 0.0;
        // previous starts at 0, so the first term is step[0] itself: the whole jump from before
        // the step.
        double previous = 0.0;
        for (size_t m = 0; m < step.size(); ++m)
        {
            sum += (step[m] - previous) * std::polar (1.0, -2.0 * M_PI * hz * dt * double (m));
            previous = step[m];
        }
        // First differences over dt weight the spectrum by sin(x) / x, and the factor x / sin(x)
        // undoes that. At 20 kHz and 48000 Hz, x = pi x 20000 / 768000, about 0.082, a correction
        // of about 0.01 dB.
        const double x = M_PI * hz * dt;
        result.push_back (toDb (std::abs (sum) * x / std::sin (x)));
    }
    return result;
}

class ModeBankResponse : public ::testing::TestWithParam<int>
{};

// The thresholds are the same in Hz at every rate. Stopband points up to 60 kHz lie above half of
// 44100 or 48000, yet the fine grid of the continuous-time measurement can still resolve them.
TEST_P (ModeBankResponse, IsFlatTo20kHzAndStopsAbove22kHz)
{
    const int fs = GetParam();
    const std::vector<double> passband { 20, 100, 1000, 5000, 10000, 15000, 18000, 19000, 20000 };
    const std::vector<double> stopband { 24000, 26000, 30000, 40000, 60000 };
    const auto pass = bankResponseDb (fs, passband);
    const auto at22k = bankResponseDb (fs, { 22000 })[0];
    const auto stop = bankResponseDb (fs, stopband);
    for (size_t i = 0; i < passband.size(); ++i)
    {
        std::printf ("%d Hz bank: %6.0f Hz %+8.4f dB (expected within 0.12)\n", fs, passband[i], pass[i]);
        EXPECT_LT (std::abs (pass[i]), 0.12) << passband[i] << " Hz";
    }
    std::printf ("%d Hz bank: %6.0f Hz %+8.2f dB (expected about -40)\n", fs, 22000.0, at22k);
    EXPECT_NEAR (at22k, -40.0, 3.0);
    for (size_t i = 0; i < stopband.size(); ++i)
    {
        std::printf ("%d Hz bank: %6.0f Hz %+8.2f dB (expected below -55)\n", fs, stopband[i], stop[i]);
        EXPECT_LT (stop[i], -55.0) << stopband[i] << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (ModulatedFilterUnit, ModeBankResponse, ::testing::Values (44100, 48000, 96000));

TEST (ModulatedFilterUnit, StepWeightsEnterEveryStepContinuously)
{
    // The real parts of the step weights must sum to -1 within 2e-6. The table must have 128 rows,
    // and row 0 must be 1 + 0i for every mode, a rotation that changes nothing.
    const ComplexModeBank bank (48000.0f);
    float sum = 0.0f;
    for (float re : bank.getStepWeights().re)
        sum += re;
    std::printf ("sum of the step weights' real parts: %.7f (expected -1)\n", sum);
    EXPECT_NEAR (sum, -1.0f, 2.0e-6f);
    EXPECT_EQ (bank.phasorTable.size(), 128u);
    for (int k = 0; k < ComplexModeBank::numModes; ++k)
    {
        EXPECT_EQ (bank.getPhasorRow (0).re[(size_t) k], 1.0f);
        EXPECT_EQ (bank.getPhasorRow (0).im[(size_t) k], 0.0f);
    }
}

TEST (ModulatedFilterUnit, StepAWholeSampleAgoReadsTheLastPhasorRow)
{
    // Rounding can bring the crossing time of a taken sample to a whole sample; the step then
    // enters as a step one sample old, read from the table's last row.
    ComplexModeBank late (48000.0f), reference (48000.0f);
    // A step entered one whole sample late must match a fresh step advanced once. The absolute
    // floor of 1e-9 covers near-zero entries, where a purely relative tolerance would be too
    // tight.
    late.addStep (1.0f, 1.0f);
    reference.addStep (1.0f, 0.0f);
    reference.advance();
    for (size_t k = 0; k < (size_t) ComplexModeBank::numModes; ++k)
    {
        EXPECT_NEAR (late.state.re[k], reference.state.re[k], 1.0e-5f * std::abs (reference.state.re[k]) + 1.0e-9f) << k;
        EXPECT_NEAR (late.state.im[k], reference.state.im[k], 1.0e-5f * std::abs (reference.state.im[k]) + 1.0e-9f) << k;
    }
}

/** Output of a jittered unit with a fixed seed over the same noise. */
std::vector<float> jitteredRun (juce::int64 seed, const Stereo& input)
{
    // The hold rate, jitter and bit depth are all active, so the seed affects the left channel
    // returned here.
    ModulatedFilterUnit unit;
    unit.setSeed (seed);
    unit.prepare (48000, 512, 2);
    unit.setHoldRate (2500.0f, true);
    unit.setJitter (0.8f, true);
    unit.setBitDepth (6.0f, true);
    return processInBlocks (input, 512, processorOf (unit)).left;
}

TEST (ModulatedFilterUnit, JitterFromItsOwnSeededGeneratorRepeatsOnConcurrentThreads)
{
    const auto seed = testSeed();
    const auto input = stereoNoise (48000, seed);
    // Serial runs give the reference outputs. The two seeds must differ, otherwise the concurrent
    // comparison could not tell if the two units drew from one shared generator.
    const auto expectedA = jitteredRun (1, input);
    const auto expectedB = jitteredRun (2, input);
    EXPECT_NE (expectedA, expectedB) << "the seed must reach the jitter";

    std::vector<float> a, b;
    // Each thread writes only its own vector, and both vectors are read only after both joins.
    std::thread first ([&] { a = jitteredRun (1, input); });
    std::thread second ([&] { b = jitteredRun (2, input); });
    first.join();
    second.join();
    EXPECT_EQ (a, expectedA);
    EXPECT_EQ (b, expectedB);
}
} // namespace

namespace
{
struct FastPathCase
{
    const char* name;
    int fs;
    // configure runs once after prepare. perBlock runs before every block and receives the running
    // block index.
    std::function<void (ModulatedFilterUnit&)> configure;
    std::function<void (ModulatedFilterUnit&, int block)> perBlock;
    int monoSamplesFirst = 0; // a mono block before the stereo ones leaves the channels' phases apart
};

class ReducerFastPath : public ::testing::TestWithParam<FastPathCase>
{};

// The same seed, settings, input and block schedule go through unit.process and through
// StraightforwardForm::process, and the two outputs must match bit for bit.
TEST_P (ReducerFastPath, EqualsTheStraightforwardFormBitForBit)
{
    const auto& c = GetParam();
    const auto seed = testSeed();
    const auto input = stereoNoise ((size_t) c.fs, seed);
    // outputs[0] comes from unit.process and outputs[1] from StraightforwardForm.
    Stereo outputs[2];
    for (int reference = 0; reference < 2; ++reference)
    {
        ModulatedFilterUnit unit;
        unit.setSeed (77);
        unit.prepare (c.fs, 512, 2);
        c.configure (unit);
        if (c.monoSamplesFirst > 0)
        {
            // The mono block carries the first samples of the left input and goes through the same
            // path as the stereo blocks that follow it.
            juce::AudioBuffer<float> mono (1, c.monoSamplesFirst);
            for (int i = 0; i < c.monoSamplesFirst; ++i)
                mono.setSample (0, i, input.left[(size_t) i]);
            reference == 1 ? StraightforwardForm::process (unit, mono) : unit.process (mono);
        }
        int block = 0;
        // Uneven block sizes, including a single sample, put block boundaries at varied positions.
        outputs[reference] =
            processInBlocks (input, std::vector<int> { 512, 37, 300, 1, 129 }, [&] (juce::AudioBuffer<float>& b) {
                // block restarts at 0 for each pass, so both paths see the same perBlock calls in
                // the same order.
                c.perBlock (unit, block++);
                if (reference == 1)
                    StraightforwardForm::process (unit, b);
                else
                    unit.process (b);
            });
    }
    EXPECT_EQ (outputs[0].left, outputs[1].left) << c.name;
    EXPECT_EQ (outputs[0].right, outputs[1].right) << c.name;
    EXPECT_GT (maxMagnitude (outputs[0].left), 0.01f) << c.name;
}

INSTANTIATE_TEST_SUITE_P (ModulatedFilterUnit, ReducerFastPath,
                          ::testing::Values (FastPathCase { "steady", 48000,
                                                            [] (ModulatedFilterUnit& u) {
                                                                u.setHoldRate (7000.0f, true);
                                                                u.setBitDepth (6.0f, true);
                                                                u.setBlend (0.7f, true);
                                                                u.setJitter (0.3f, true);
                                                            },
                                                            [] (ModulatedFilterUnit&, int) {} },
                                             FastPathCase { "steady, channels' phases apart", 48000,
                                                            [] (ModulatedFilterUnit& u) {
                                                                u.setHoldRate (7000.0f, true);
                                                                u.setBitDepth (6.0f, true);
                                                                u.setBlend (0.7f, true);
                                                                u.setJitter (0.3f, true);
                                                            },
                                                            [] (ModulatedFilterUnit&, int) {}, 3 },
                                             FastPathCase { "steady, unquantised, no jitter", 48000,
                                                            [] (ModulatedFilterUnit& u) {
                                                                u.setHoldRate (19000.0f, true);
                                                                u.setBitDepth (32.0f, true);
                                                                u.setBlend (0.2f, true);
                                                            },
                                                            [] (ModulatedFilterUnit&, int) {} },
                                             FastPathCase { "gliding now and then", 44100,
                                                            [] (ModulatedFilterUnit& u) {
                                                                u.setBitDepth (1.5f, true);
                                                                u.setJitter (1.7f, true);
                                                            },
                                                            [] (ModulatedFilterUnit& u, int block) {
                                                                // Block 0 is a multiple of both 14 and 22, so it
                                                                // gets hold rate 3000 and offset 1.0. Changes made
                                                                // with false glide, and the reset at block 20
                                                                // restarts the unit mid-stream.
                                                                if (block % 7 == 0)
                                                                    u.setHoldRate (block % 14 == 0 ? 3000.0f : 20000.0f, false);
                                                                if (block % 11 == 0)
                                                                    u.setPreFilterOffset (block % 22 == 0 ? 1.0f : -0.5f, false);
                                                                if (block == 20)
                                                                    u.reset();
                                                            } },
                                             FastPathCase { "full hold rate", 96000,
                                                            [] (ModulatedFilterUnit& u) {
                                                                // At 96000 Hz the hold rate equals the sample rate,
                                                                // and blend 0 leaves only the pre-filtered input.
                                                                u.setHoldRate (96000.0f, true);
                                                                u.setBlend (0.0f, true);
                                                            },
                                                            [] (ModulatedFilterUnit&, int) {} }),
                          [] (const auto& testInfo) { return testNameOf (testInfo.param.name); });
} // namespace
