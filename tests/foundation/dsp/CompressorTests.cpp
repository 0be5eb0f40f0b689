/*
 * Checks a stereo compressor from its settled gain down to bit-level agreement between its call
 * forms. Helpers prepare it with RMS detection and 0 dB make-up, run a constant level until the
 * gain settles, and read that gain from the last output sample. Parameterised rows compare the
 * settled gain with a soft-knee static curve. Further tests cover release on silence, reset, and
 * block layouts with make-up changes cut in mid-stream. They also check that the in-place,
 * out-of-place and blended calls equal a stage-by-stage reference, and, inside an
 * allocation-counting scope opened after prepare, that processing allocates nothing.
 */
#include "foundation/dsp/Compressor.h"
#include "foundation/dsp/FastDecibels.h"

#include "DspTestSupport.h"
#include "support/AllocationCounter.h"

namespace
{
// Every compressor here runs at 48 kHz, so an attack or release given in seconds maps to 48
// samples per millisecond.
constexpr double rate = 48000.0;

// Threshold and knee are in dB and attack and release in seconds. The defaults give an 18 dB knee
// around -20 dB at 2:1, with a 1 ms attack and a 10 ms release.
struct Settings
{
    float threshold = -20.0f, knee = 18.0f, ratio = 2.0f, attack = 0.001f, release = 0.01f;
};

// Make-up is set to 0 dB, so a measured gain is the static curve alone. RMS detection is switched
// on, which the one-channel 3 dB test depends on.
void prepare (Vostrel::Compressor& compressor, const Settings& s, int blockSize = 512, int channels = 2)
{
    compressor.prepare ({ rate, juce::uint32 (blockSize), juce::uint32 (channels) });
    compressor.setThreshold (s.threshold);
    compressor.setKnee (s.knee);
    compressor.setRatio (s.ratio);
    compressor.setAttack (s.attack);
    compressor.setRelease (s.release);
    compressor.setMakeupGain (0.0f, true);
    compressor.setRmsDetection (true);
}

// Wraps a span of the buffer in a sub-block, so one long buffer can be processed in place piece by
// piece while the compressor keeps its state across calls.
void process (Vostrel::Compressor& compressor, juce::AudioBuffer<float>& buffer, int start, int length)
{
    juce::dsp::AudioBlock<float> block (buffer);
    auto sub = block.getSubBlock (size_t (start), size_t (length));
    compressor.process (juce::dsp::ProcessContextReplacing<float> (sub));
}

/** Runs a constant level on the given channels until the detector and gain have settled; returns
    the applied gain in dB. */
double steadyGainDb (Vostrel::Compressor& compressor, float levelDb, int channels = 2, int active = 2)
{
    const float level = std::pow (10.0f, levelDb / 20.0f);
    juce::AudioBuffer<float> buffer (channels, 512);
    // 200 blocks of 512 samples make 102400 samples, about 2.1 s at 48 kHz, far longer than any
    // attack or release used here.
    for (int block = 0; block < 200; ++block)
    {
        // Clearing first leaves every channel from active upwards silent, so a one-channel run
        // feeds zeros to the other channel.
        buffer.clear();
        for (int ch = 0; ch < active; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, 512);
        process (compressor, buffer, 0, 512);
    }
    // The gain is output over input level at the last sample of channel 0; for example, an output
    // of 0.1 for a level of 1 reads -20 dB.
    return 20.0 * std::log10 (double (buffer.getSample (0, 511)) / double (level));
}

//==============================================================================
struct CurveRow
{
    float threshold, knee, ratio, levelDb;
    double expectedDb;
};

// Names a row in gtest's failure output by its settings and level, leaving out the expected value.
void PrintTo (const CurveRow& row, std::ostream* os)
{
    *os << "threshold " << row.threshold << " knee " << row.knee << " ratio " << row.ratio << " level " << row.levelDb;
}

class CompressorCurve : public ::testing::TestWithParam<CurveRow>
{};

// A steady level reads as itself through the RMS detector (up to the table's 0.0085 dB), so the
// settled gain is the static curve plus the 0 dB table gain.
TEST_P (CompressorCurve, SettlesOnTheSoftKneeCurve)
{
    const auto& row = GetParam();
    Vostrel::Compressor compressor;
    // Attack and release keep their 1 ms and 10 ms defaults.
    prepare (compressor, { row.threshold, row.knee, row.ratio });
    EXPECT_NEAR (steadyGainDb (compressor, row.levelDb), row.expectedDb, 0.01);
}

// The rows trace (1/ratio - 1) x (level - threshold + knee/2)^2 / (2 knee) inside the knee and
// (1/ratio - 1) x (level - threshold) above it. For -20 dB, 18 dB and 2:1 the knee runs from -29
// to -11 dB. At -14 dB that gives -0.5 x 15^2 / 36 = -3.125; at -11 dB it meets the line at -0.5 x
// 9 = -4.5; at -5 dB the line gives -0.5 x 15 = -7.5. The -30 dB, 4:1 row gives -0.75 x 20 = -15.
INSTANTIATE_TEST_SUITE_P (KneeExamples, CompressorCurve,
                          ::testing::Values (CurveRow { -20, 18, 2, -40, 0.0 },
                                             CurveRow { -20, 18, 2, -29, 0.0 }, // the knee's lower edge
                                             CurveRow { -20, 18, 2, -20, -0.5 * 81.0 / 36.0 }, // -1.125 at the threshold
                                             CurveRow { -20, 18, 2, -14, -0.5 * 225.0 / 36.0 }, // inside the knee
                                             CurveRow { -20, 18, 2, -11, -4.5 }, // the knee's upper edge
                                             CurveRow { -20, 18, 2, -5, -7.5 },
                                             CurveRow { -20, 0, 2, -20, 0.0 }, // hard knee at the threshold
                                             CurveRow { -20, 0, 2, -14, -3.0 }, CurveRow { -30, 6, 4, -10, -15.0 },
                                             CurveRow { -6, 18, 1.5f, 0, (1.0 / 1.5 - 1.0) * 225.0 / 36.0 }));

TEST (Compressor, RatioOneOnlyAppliesTheZeroDecibelTableGain)
{
    // 4096 samples run as eight 512-sample blocks, with the same noise on both channels.
    const auto input = korva::test::seededNoise (4096, korva::test::testSeed());
    Vostrel::Compressor compressor;
    // Ratio 1 keeps the static curve at 0 dB everywhere, so each output sample must equal the
    // input times the fixed factor exactly. Only channel 1 is checked.
    prepare (compressor, { -40.0f, 6.0f, 1.0f });

    juce::AudioBuffer<float> buffer (2, 512);
    for (int start = 0; start < int (input.size()); start += 512)
    {
        buffer.copyFrom (0, 0, input.data() + start, 512);
        buffer.copyFrom (1, 0, input.data() + start, 512);
        process (compressor, buffer, 0, 512);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (1, i), input[size_t (start + i)] * 1.0000008f);
    }
}

TEST (Compressor, OneChannelOfTwoReadsThreeDecibelsLower)
{
    // A near-infinite ratio with a hard knee turns the detected level straight into reduction.
    const Settings brickwall { -30.0f, 0.0f, 1.0e6f };
    Vostrel::Compressor both, one;
    prepare (both, brickwall);
    prepare (one, brickwall);

    // With both channels at -10 dB the detector reads -10 dB, which is 20 dB over the -30 dB
    // threshold, and the near-infinite ratio removes all 20 dB.
    const double bothDb = steadyGainDb (both, -10.0f, 2, 2);
    // One channel at -10 dB with the other silent is expected to read 3.01 dB lower, -13.01 dB,
    // which leaves a reduction of about -16.99 dB instead of -20.
    const double oneDb = steadyGainDb (one, -10.0f, 2, 1);
    EXPECT_NEAR (bothDb, -20.0, 0.02);
    EXPECT_NEAR (oneDb - bothDb, 10.0 * std::log10 (2.0), 0.02);
}

TEST (Compressor, SilenceReleasesTheGainReduction)
{
    Vostrel::Compressor compressor;
    // A 0 dB level is 30 dB over this hard knee at 4:1, so the settled reduction is -0.75 x 30 =
    // -22.5 dB, below the -20 dB the assert asks for.
    prepare (compressor, { -30.0f, 0.0f, 4.0f, 0.001f, 0.05f });
    ASSERT_LT (steadyGainDb (compressor, 0.0f), -20.0);

    // A probe far below the threshold shows the gain the compressor has reached.
    auto probeGainDb = [&] {
        // The probe is one sample at 1e-4 (-80 dB) on both channels, 50 dB under the threshold, so
        // its output over input shows the gain already reached. Each call also advances the
        // compressor by one sample.
        juce::AudioBuffer<float> probe (2, 1);
        probe.setSample (0, 0, 1e-4f);
        probe.setSample (1, 0, 1e-4f);
        process (compressor, probe, 0, 1);
        return 20.0 * std::log10 (double (probe.getSample (0, 0)) / 1e-4);
    };
    // Straight after the loud run, the probe still shows the held reduction.
    EXPECT_LT (probeGainDb(), -20.0);

    juce::AudioBuffer<float> silence (2, 512);
    for (int block = 0; block < 100; ++block) // about 1 s, twenty release times
    {
        silence.clear();
        process (compressor, silence, 0, 512);
    }
    EXPECT_NEAR (probeGainDb(), 0.0, 0.01);
}

TEST (Compressor, ResetStartsFromNoReductionAndAnEmptyDetector)
{
    const auto seed = korva::test::testSeed();
    const Settings s { -24.0f, 6.0f, 3.0f, 0.003f, 0.08f };
    Vostrel::Compressor used, fresh;
    prepare (used, s);
    prepare (fresh, s);
    // Drives the used compressor into deep reduction (-3 dB against a -24 dB threshold at 3:1) and
    // fills its detector, so any state that reset leaves behind would show in the comparison
    // below.
    steadyGainDb (used, -3.0f);
    used.reset();

    const auto input = korva::test::seededNoise (512, seed);
    juce::AudioBuffer<float> a (2, 512), b (2, 512);
    for (auto* buffer : { &a, &b })
        for (int ch = 0; ch < 2; ++ch)
            buffer->copyFrom (ch, 0, input.data(), 512);

    process (used, a, 0, 512);
    process (fresh, b, 0, 512);
    // Exact equality on all 512 samples requires reset to clear both the applied gain and the
    // detector's history.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

TEST (Compressor, BlockLayoutsAgreeWithMakeupChangesMidStream)
{
    const auto seed = korva::test::testSeed();
    const int total = 12000;
    auto left = korva::test::seededNoise (size_t (total), seed);
    // The right channel is independent noise at 0.3 amplitude, so the two channels never carry the
    // same signal.
    const auto right = korva::test::seededNoise (size_t (total), seed + 1, 0.3f);
    for (int n = 4000; n < 8000; ++n)
        left[size_t (n)] *= 0.05f; // a quiet stretch for the release to work on

    std::vector<juce::AudioBuffer<float>> results;
    for (const auto& [layout, sizes] : korva::test::blockLayouts (total))
    {
        Vostrel::Compressor compressor;
        // Prepared for 512 samples, while the one-block layout is 12000 samples long.
        prepare (compressor, { -18.0f, 9.0f, 3.0f, 0.002f, 0.04f }, 512);

        juce::AudioBuffer<float> buffer (2, total);
        buffer.copyFrom (0, 0, left.data(), total);
        buffer.copyFrom (1, 0, right.data(), total);

        // Splits each layout's blocks into pieces of at most 512. The 12000-sample block becomes
        // 23 pieces of 512 and one of 224; the single-sample and odd-split layouts, whose blocks
        // are all at most 127, pass through unchanged.
        std::vector<int> blockSizes;
        for (int size : sizes) // the largest layout is cut to the prepared block size
            for (int done = 0; done < size; done += 512)
                blockSizes.push_back (std::min (512, size - done));

        // Make-up moves to +4 dB at sample 3000 and to -2 dB at 9001. runBlocks cuts a block at
        // each of these, so every layout starts the change on the same sample.
        korva::test::runBlocks (
            blockSizes, { 3000, 9001 }, [&] (int position) { compressor.setMakeupGain (position == 3000 ? 4.0f : -2.0f, false); },
            [&] (int start, int length) { process (compressor, buffer, start, length); });
        results.push_back (buffer);
    }

    // Every layout is compared sample for sample with the first, the one-block run.
    for (size_t layout = 1; layout < results.size(); ++layout)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (results[layout].getSample (ch, i), results[0].getSample (ch, i))
                    << "layout " << layout << " channel " << ch << " sample " << i;
}

struct PassRow
{
    // The generator passed to INSTANTIATE_TEST_SUITE_P turns this into the test's name suffix.
    const char* name;
    Settings settings;
};

void PrintTo (const PassRow& row, std::ostream* os)
{
    *os << row.name;
}

class CompressorSettings : public ::testing::TestWithParam<PassRow>
{};

// The two-channel pass equals the stage-by-stage form bit for bit: through attack and release,
// make-up ramps away from 0 dB and back to it, levels above the tables' top (and, upwards, targets
// above +60 dB) and around their bottom, silence, and blocks longer than prepared.
TEST_P (CompressorSettings, TwoChannelPassEqualsTheReference)
{
    const auto seed = korva::test::testSeed();
    const int total = 16000;
    // Left noise reaches 2.0, 6 dB over full scale; right noise reaches 0.5.
    auto left = korva::test::seededNoise (size_t (total), seed, 2.0f);
    auto right = korva::test::seededNoise (size_t (total), seed + 1, 0.5f);
    for (int n = 4000; n < 8000; ++n)
        left[size_t (n)] *= 0.01f;
    for (int n = 0; n < 1400; ++n) // from an empty detector up through the tables' bottom, -180 dB
    {
        // Integer division steps the scale in whole multiples of 4e-10: 8 times at sample 0, down
        // to 1 time around sample 700, and back up to 7 times by sample 1399.
        const float scale = 4.0e-10f * float (1 + std::abs (n - 700) / 100);
        left[size_t (n)] *= scale;
        right[size_t (n)] *= scale;
    }
    // 1000 samples of digital silence on both channels.
    for (int n = 9000; n < 10000; ++n)
        left[size_t (n)] = right[size_t (n)] = 0.0f;
    // For 100 samples the left channel reaches up to 6000, about 75 dB over full scale.
    for (int n = 12000; n < 12100; ++n)
        left[size_t (n)] *= 3000.0f;

    for (const auto& [layout, sizes] : korva::test::blockLayouts (total))
    {
        // Both compressors get the same settings and input, and only the call form differs. The
        // one-block layout hands each a 16000-sample block, far longer than the 512 prepared.
        Vostrel::Compressor fast, reference;
        juce::AudioBuffer<float> a (2, total), b (2, total);
        for (auto* c : { &fast, &reference })
            prepare (*c, GetParam().settings, 512);
        for (auto* buffer : { &a, &b })
        {
            buffer->copyFrom (0, 0, left.data(), total);
            buffer->copyFrom (1, 0, right.data(), total);
        }

        // Make-up goes to +6 dB at 2500, to -3 dB at 11000 and back to 0 dB at 13000, set on both
        // compressors before the block that starts there.
        korva::test::runBlocks (
            sizes, { 2500, 11000, 13000 },
            [&] (int position) {
                for (auto* c : { &fast, &reference })
                    c->setMakeupGain (position == 2500 ? 6.0f : position == 11000 ? -3.0f : 0.0f, false);
            },
            [&] (int start, int length) {
                process (fast, a, start, length);
                juce::dsp::AudioBlock<float> block (b);
                auto sub = block.getSubBlock (size_t (start), size_t (length));
                reference.processStageByStage (juce::dsp::ProcessContextReplacing<float> (sub));
            });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << layout << ", channel " << ch << ", sample " << i;
    }
}

// Each instance is named after its row. The upward row's ratio of 0.5 makes the (1/ratio - 1)
// factor +1, so the gain above its -90 dB threshold is positive, while the ratioOne row keeps the
// curve flat.
INSTANTIATE_TEST_SUITE_P (Rows, CompressorSettings,
                          ::testing::Values (PassRow { "softKnee", { -24.0f, 12.0f, 4.0f, 0.003f, 0.05f } },
                                             PassRow { "hardKnee", { -24.0f, 0.0f, 4.0f, 0.003f, 0.05f } },
                                             PassRow { "wideKnee", { -30.0f, 48.0f, 2.0f, 0.001f, 0.2f } },
                                             PassRow { "pizzaBand", { -20.0f, 18.0f, 1.5f, 0.06f, 1.0f } },
                                             PassRow { "ratioOne", { -40.0f, 6.0f, 1.0f, 0.002f, 0.14f } },
                                             PassRow { "upward", { -90.0f, 6.0f, 0.5f, 0.002f, 0.02f } }),
                          [] (const ::testing::TestParamInfo<PassRow>& testInfo) { return std::string (testInfo.param.name); });

// The out-of-place call and the blend with the compressed signal equal a copy compressed by the
// stage-by-stage form (and mixed back in), bit for bit, in any block layout.
TEST (Compressor, OutOfPlaceAndBlendedCallsEqualACompressedCopy)
{
    const auto seed = korva::test::testSeed();
    const int total = 6000;
    auto left = korva::test::seededNoise (size_t (total), seed, 1.5f);
    const auto right = korva::test::seededNoise (size_t (total), seed + 1, 0.7f);
    for (int n = 2000; n < 3500; ++n)
        left[size_t (n)] *= 0.02f;

    // Amount 0 must return the dry input, 1 the compressed signal, and 0.37 a blend of the two.
    for (const float amount : { 0.0f, 0.37f, 1.0f })
        for (const auto& [layout, sizes] : korva::test::blockLayouts (total))
        {
            // Three compressors with the same settings: one writes to a separate output, one
            // blends in place, and the reference compresses the expected copy stage by stage.
            Vostrel::Compressor outOfPlace, blended, reference;
            for (auto* c : { &outOfPlace, &blended, &reference })
                prepare (*c, { -20.0f, 18.0f, 1.5f, 0.002f, 0.05f }, 512);

            // input stays untouched as the dry signal, output receives the out-of-place result,
            // and mixed is blended in place.
            juce::AudioBuffer<float> input (2, total), output (2, total), mixed (2, total), expected (2, total);
            for (auto* buffer : { &input, &mixed, &expected })
            {
                buffer->copyFrom (0, 0, left.data(), total);
                buffer->copyFrom (1, 0, right.data(), total);
            }

            korva::test::runBlocks (
                sizes, { 1000, 4000 },
                [&] (int position) {
                    for (auto* c : { &outOfPlace, &blended, &reference })
                        c->setMakeupGain (position == 1000 ? 2.5f : 0.0f, false);
                },
                [&] (int start, int length) {
                    // Read and write pointers are offset to the block start, so each call works
                    // only on its own span.
                    outOfPlace.process (input.getReadPointer (0, start), input.getReadPointer (1, start),
                                        output.getWritePointer (0, start), output.getWritePointer (1, start), length);
                    blended.processAndMix (mixed.getWritePointer (0, start), mixed.getWritePointer (1, start), length, amount);

                    juce::dsp::AudioBlock<float> block (expected);
                    auto sub = block.getSubBlock (size_t (start), size_t (length));
                    reference.processStageByStage (juce::dsp::ProcessContextReplacing<float> (sub));
                });

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < total; ++i)
                {
                    const float x = input.getSample (ch, i), compressed = expected.getSample (ch, i);
                    ASSERT_EQ (output.getSample (ch, i), compressed) << layout << ", channel " << ch << ", sample " << i;
                    // The blend is compared exactly with (1 - amount) x dry + amount x compressed,
                    // so processAndMix must produce this expression bit for bit.
                    ASSERT_EQ (mixed.getSample (ch, i), (1.0f - amount) * x + amount * compressed)
                        << layout << ", amount " << amount << ", channel " << ch << ", sample " << i;
                }
        }
}

TEST (Compressor, TwoChannelCallsAllocateNothing)
{
    const auto input = korva::test::seededNoise (2048, korva::test::testSeed());
    Vostrel::Compressor compressor;
    prepare (compressor, { -30.0f, 6.0f, 4.0f, 0.002f, 0.1f }, 512);
    juce::AudioBuffer<float> buffer (2, 2048), output (2, 2048);
    buffer.copyFrom (0, 0, input.data(), 2048);
    buffer.copyFrom (1, 0, input.data(), 2048);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // The scope opens after prepare, so only the make-up setter and the three process calls are
    // counted.
    const korva::test::AllocationCounter::Scope scope;
    compressor.setMakeupGain (3.0f, false);
    juce::dsp::AudioBlock<float> block (buffer);
    compressor.process (juce::dsp::ProcessContextReplacing<float> (block)); // longer than prepared
    // The out-of-place form reads the channels just compressed in place and writes 2048 samples,
    // again four times the prepared size.
    compressor.process (left, right, output.getWritePointer (0), output.getWritePointer (1), 2048);
    compressor.processAndMix (left, right, 2048, 0.5f);
    EXPECT_EQ (scope.allocations(), 0u);
    // Finite magnitudes on both buffers show the long calls produced no NaN or infinity.
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, 2048)) && std::isfinite (output.getMagnitude (0, 2048)));
}

TEST (Compressor, ABlockLongerThanPreparedIsProcessedInFull)
{
    const auto input = korva::test::seededNoise (1000, korva::test::testSeed());
    const Settings s { -20.0f, 6.0f, 4.0f };
    Vostrel::Compressor small, large;
    // A one-channel compressor prepared for 64 samples gets a single 1000-sample block, and it
    // must match exactly one prepared for the full 1000.
    prepare (small, s, 64, 1);
    prepare (large, s, 1000, 1);

    juce::AudioBuffer<float> a (1, 1000), b (1, 1000);
    a.copyFrom (0, 0, input.data(), 1000);
    b.copyFrom (0, 0, input.data(), 1000);
    process (small, a, 0, 1000);
    process (large, b, 0, 1000);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

TEST (CompressorGainComputer, KneeZeroAtTheThresholdNeedsNoDivision)
{
    Vostrel::Compressor::GainComputer computer;
    computer.prepare (rate);
    computer.setThreshold (0.0f);
    computer.setKnee (0.0f);
    computer.setRatio (3.0f);
    // An attack of 0.0001 s is 4.8 samples at 48 kHz, so the 2000-sample run below settles.
    computer.setAttack (0.0001f);

    // A level of exactly 1 reads exactly 0 dB: right at the threshold.
    std::vector<float> levels (256, 1.0f);
    // Input and output are the same buffer, so the reduction is computed in place.
    computer.computeGainReduction (levels.data(), levels.data(), 256);
    for (float reduction : levels)
        ASSERT_EQ (reduction, 0.0f);

    std::vector<float> above (2000, 2.0f); // 6.0206 dB over
    computer.computeGainReduction (above.data(), above.data(), 2000);
    // At 3:1 the expected reduction is (1/3 - 1) x 6.0206 = -4.0137 dB.
    EXPECT_NEAR (above.back(), (1.0f / 3.0f - 1.0f) * 6.0206f, 1e-4f);
}
} // namespace
