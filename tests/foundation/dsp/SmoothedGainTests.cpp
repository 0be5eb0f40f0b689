/*
 * Tests a gain stage that ramps linearly to each new target over 50 ms. Driving a constant 1
 * through it makes every output sample equal the gain applied. The tests check the ramp shape at
 * two rates, silence before any gain is set, and an immediate gain when one is set before
 * processing. They also cover the -100 dB floor, reset jumping to the target, identical output
 * across block splits with gain changes, and a 2^20-sample block on a thread with a 1 MB stack.
 */
#include "foundation/dsp/SmoothedGain.h"

#include "DspTestSupport.h"

namespace
{
/** Runs a constant 1 through the stage in the given block sizes; returns channel 0. */
std::vector<float> gainCurve (SmoothedGain& stage, const std::vector<int>& sizes, int channels = 2)
{
    std::vector<float> curve;
    for (int size : sizes)
    {
        juce::AudioBuffer<float> buffer (channels, size);
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, size);
        stage.process (buffer);
        // Every channel must receive exactly the same gain as channel 0, sample by sample.
        for (int ch = 1; ch < channels; ++ch)
            for (int i = 0; i < size; ++i)
                EXPECT_EQ (buffer.getSample (ch, i), buffer.getSample (0, i)) << "channel " << ch;
        curve.insert (curve.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + size);
    }
    return curve;
}

struct RampRow
{
    // rampLength is 50 ms in samples: 2400 at 48000 Hz and 2205 at 44100 Hz.
    int sampleRate, rampLength;
};

class SmoothedGainRamp : public ::testing::TestWithParam<RampRow>
{};

TEST_P (SmoothedGainRamp, ReachesTheTargetAfterExactlyFiftyMillisecondsAcrossBlocks)
{
    const auto [rate, length] = GetParam();
    for (const auto& [layout, sizes] : korva::test::blockLayouts (length + 500))
    {
        SCOPED_TRACE (layout);
        SmoothedGain stage;
        stage.prepare (rate, 512, 2);
        stage.setGainDecibels (0.0f); // from the initial 0 up to 1, linearly

        const auto curve = gainCurve (stage, sizes);
        // The first sample has already taken one step, e.g. 1/2400 at 48 kHz. The ramp therefore
        // lands on exactly 1 at index length - 1, e.g. 2399.
        EXPECT_FLOAT_EQ (curve[0], 1.0f / float (length));
        const int middle = length / 2;
        // At 48 kHz, index 1200 expects 1201/2400.
        EXPECT_NEAR (curve[size_t (middle)], float (middle + 1) / float (length), 1e-4f);
        EXPECT_LT (curve[size_t (length - 2)], 1.0f);
        for (size_t n = size_t (length - 1); n < curve.size(); ++n)
            ASSERT_EQ (curve[n], 1.0f) << "sample " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, SmoothedGainRamp, ::testing::Values (RampRow { 48000, 2400 }, RampRow { 44100, 2205 }));

TEST (SmoothedGain, IsSilentUntilAGainIsSet)
{
    SmoothedGain unprepared, prepared;
    prepared.prepare (48000, 256, 2);
    // Without a gain set, output is zero whether or not prepare has run.
    for (float g : gainCurve (unprepared, { 64 }))
        ASSERT_EQ (g, 0.0f);
    for (float g : gainCurve (prepared, { 256, 256 }))
        ASSERT_EQ (g, 0.0f);
}

TEST (SmoothedGain, AGainSetBeforePrepareAppliesAtOnce)
{
    SmoothedGain early;
    // With no earlier gain to ramp from, a gain set before processing, even before prepare,
    // applies from the first sample.
    early.setGainLinear (0.5f);
    EXPECT_EQ (gainCurve (early, { 16 }), std::vector<float> (16, 0.5f));

    SmoothedGain beforePrepare;
    beforePrepare.setGainLinear (0.25f);
    beforePrepare.prepare (44100, 128, 1);
    EXPECT_EQ (gainCurve (beforePrepare, { 128 }, 1), std::vector<float> (128, 0.25f));
}

TEST (SmoothedGain, DecibelsBelowTheFloorMeanSilence)
{
    struct Row
    {
        float decibels, gain;
    };
    // -100 dB and below mean silence, while -99 dB still maps through 10^(dB/20).
    for (const auto& row : { Row { -100.0f, 0.0f }, Row { -140.0f, 0.0f }, Row { 0.0f, 1.0f },
                             Row { -99.0f, std::pow (10.0f, -99.0f / 20.0f) }, Row { 6.0f, std::pow (10.0f, 0.3f) } })
    {
        SCOPED_TRACE (row.decibels);
        SmoothedGain stage;
        stage.prepare (48000, 512, 2);
        // Reset settles the stage at 0.7, so each row ramps from 0.7 rather than from zero.
        stage.setGainLinear (0.7f);
        stage.reset();
        stage.setGainDecibels (row.decibels);
        const auto curve = gainCurve (stage, { 2400, 16 });
        // Sample 1000 is still mid-ramp, so it must lie above the lower of start and target.
        EXPECT_GT (curve[1000], std::min (row.gain, 0.7f)); // ramping, not jumping
        EXPECT_NEAR (curve.back(), row.gain, row.gain * 1e-5f);
    }
}

TEST (SmoothedGain, ResetDuringARampJumpsToTheTarget)
{
    SmoothedGain stage;
    stage.prepare (48000, 512, 2);
    stage.setGainLinear (1.0f);
    // 100 samples into a 2400-sample ramp, reset must land exactly on 1.
    gainCurve (stage, { 100 });
    stage.reset();
    EXPECT_EQ (gainCurve (stage, { 4 }), std::vector<float> (4, 1.0f));
}

TEST (SmoothedGain, BlockLayoutsAgreeWithGainChangesMidStream)
{
    const auto seed = korva::test::testSeed();
    const int total = 9000;
    const auto left = korva::test::seededNoise (size_t (total), seed);
    const auto right = korva::test::seededNoise (size_t (total), seed + 1);
    // Position 0 sets 0.8. Positions 1000 and 1001 set 1.0 and then 1.001 on adjacent samples, and
    // 5000 switches to -12 dB.
    const std::vector<int> changes { 0, 1000, 1001, 5000 };

    std::vector<std::vector<float>> results;
    for (const auto& [layout, sizes] : korva::test::blockLayouts (total))
    {
        SmoothedGain stage;
        stage.prepare (48000, total, 2);
        std::vector<float> out (size_t (2 * total));

        korva::test::runBlocks (
            sizes, changes,
            [&] (int position) {
                if (position == 5000)
                    stage.setGainDecibels (-12.0f);
                else
                    stage.setGainLinear (position == 0 ? 0.8f : float (position) * 0.001f);
            },
            [&] (int start, int length) {
                juce::AudioBuffer<float> buffer (2, length);
                buffer.copyFrom (0, 0, left.data() + start, length);
                buffer.copyFrom (1, 0, right.data() + start, length);
                stage.process (buffer);
                std::copy_n (buffer.getReadPointer (0), length, out.begin() + start);
                // The right channel is stored after the left, at offset total.
                std::copy_n (buffer.getReadPointer (1), length, out.begin() + total + start);
            });
        results.push_back (out);
    }

    // Every layout must match the first one bit for bit.
    EXPECT_EQ (results[1], results[0]) << "sample by sample";
    EXPECT_EQ (results[2], results[0]) << "odd splits";
}
TEST (SmoothedGain, AVeryLongBlockRunsOnASmallAudioThreadStack)
{
    // Hosts may prepare very large blocks, and audio threads often have 512 KB to 1 MB of stack;
    // a 4 MB block of gains on the stack would overflow it.
    struct SmallStackThread : juce::Thread
    {
        // 1 << 20 bytes gives a 1 MB stack, while 2^20 float gains alone would take 4 MB.
        SmallStackThread() : juce::Thread ("small stack", 1 << 20) {}

        void run() override
        {
            SmoothedGain stage;
            stage.prepare (48000, 1 << 20, 2);
            stage.setGainLinear (0.5f);
            juce::AudioBuffer<float> buffer (2, 1 << 20);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, buffer.getNumSamples());
            stage.process (buffer);
            // The gain ramps from silence to 0.5 over 2400 samples, so the last sample must be
            // exactly 0.5.
            finished = buffer.getSample (1, buffer.getNumSamples() - 1) == 0.5f;
        }

        bool finished = false;
    };

    // The threadsafe style runs the block in a re-executed child process, so a stack overflow
    // kills only the child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Exit code 0 requires the thread to finish and produce the right final sample; a crash or a
    // wrong value fails the test.
    EXPECT_EXIT (
        {
            SmallStackThread thread;
            thread.startThread();
            thread.waitForThreadToExit (-1);
            std::exit (thread.finished ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

} // namespace
