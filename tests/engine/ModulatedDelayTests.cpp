// The vibrato unit: each stage's sweep in samples, the mirrored right channel, depth 0, disabled
// stages that keep their lines, the ramp lengths and a mono block.

#include "engine/ModulatedDelay.h"

#include "DelayMeasure.h"
#include "EngineTestSupport.h"

#include <cmath>

namespace
{
using namespace korva::test;

struct SweepCase
{
    int fs;
    int stage; // 1 or 2: the one enabled stage
    float depthMs, rateHz;
    bool mirror;
    double expectedShortest, expectedLongest;
};

class ModulatedDelaySweep : public ::testing::TestWithParam<SweepCase>
{};

/** Delays of impulses placed every spacing samples in channel 0 (and 1). */
struct Measured
{
    std::vector<double> left, right;
    std::vector<int> starts;
};

Measured measureDelays (ModulatedDelay& unit, int length, int spacing, int first)
{
    Stereo input ((size_t) length);
    Measured m;
    for (int t = first; t + spacing < length; t += spacing)
    {
        input.left[(size_t) t] = input.right[(size_t) t] = 1.0f;
        m.starts.push_back (t);
    }
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b, 1); });
    const std::vector<double> left (output.left.begin(), output.left.end()), right (output.right.begin(), output.right.end());
    for (int t : m.starts)
    {
        m.left.push_back (centroidDelay (left, (size_t) t, (size_t) spacing, t));
        m.right.push_back (centroidDelay (right, (size_t) t, (size_t) spacing, t));
    }
    return m;
}

/** The oscillator's own phase at each call: accumulated in single precision, its rate gliding
    from 1 Hz to the copied rate over 50 ms, as the oscillator does. */
std::vector<double> ownPhases (int fs, float rateHz, int length)
{
    juce::SmoothedValue<float> rate (1.0f);
    rate.reset ((int) std::floor (0.05 * fs));
    rate.setTargetValue (rateHz);
    std::vector<double> phases ((size_t) length);
    float phase = 0.0f;
    for (auto& p : phases)
    {
        p = phase;
        phase += rate.getNextValue() / (float) fs;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    return phases;
}

TEST_P (ModulatedDelaySweep, SwingsBetweenHalfAndAllOfTheDepth)
{
    const auto c = GetParam();
    ModulatedDelay unit;
    unit.setSeed (11);
    unit.stage1Enabled = c.stage == 1;
    unit.stage2Enabled = c.stage == 2;
    unit.mirrorRight = c.mirror;
    auto& depth = c.stage == 1 ? unit.depth1Ms : unit.depth2Ms;
    auto& rate = c.stage == 1 ? unit.lfo1Rate : unit.lfo2Rate;
    depth.setCurrentAndTargetValue (c.depthMs);
    rate.setCurrentAndTargetValue (c.rateHz);
    unit.prepare (c.fs, 512, 2);
    // The oscillator's own rate glides from 1 Hz to the copied rate over its first 50 ms.
    const auto m = measureDelays (unit, c.fs * 2, 500, c.fs / 5);

    const double D = c.depthMs * 0.001 * c.fs;
    const auto phaseAt = ownPhases (c.fs, c.rateHz, c.fs * 2);
    // Each impulse is read when it has travelled its delay: the expected delay is the one the
    // oscillator gives at that sample, w for the left channel and 1 - w for a mirrored right.
    const auto expectedAt = [&] (double arrival, bool mirrored) {
        const double w = 0.5 + 0.5 * std::cos (2.0 * M_PI * phaseAt[(size_t) std::lround (arrival)]);
        return 0.5 * D * (1.0 + (mirrored ? 1.0 - w : w));
    };
    double shortest = 1.0e9, longest = 0.0, worst = 0.0;
    size_t longestAt = 0;
    for (size_t i = 0; i < m.starts.size(); ++i)
    {
        const int t = m.starts[i];
        worst = std::max ({ worst, std::abs (m.left[i] - expectedAt (t + m.left[i], false)),
                            std::abs (m.right[i] - expectedAt (t + m.right[i], c.mirror)) });
        shortest = std::min (shortest, m.left[i]);
        if (m.left[i] > longest)
        {
            longest = m.left[i];
            longestAt = i;
        }
        if (! c.mirror)
        {
            EXPECT_EQ (m.left[i], m.right[i]);
        }
    }
    // Where the left channel reads its longest delay, a mirrored right reads its shortest.
    const double rightThen = c.mirror ? expectedAt (m.starts[longestAt] + longest, true) : longest;
    std::printf ("%d Hz, stage %d, %.1f ms%s: delay %.2f..%.2f samples (expected %.2f..%.2f), right %.2f at the "
                 "longest, largest error %.3f\n",
                 c.fs, c.stage, c.depthMs, c.mirror ? ", mirrored" : "", shortest, longest, c.expectedShortest, c.expectedLongest,
                 rightThen, worst);
    EXPECT_LT (worst, 0.3);
    EXPECT_NEAR (shortest, c.expectedShortest, 0.3);
    EXPECT_NEAR (longest, c.expectedLongest, 0.3);
    EXPECT_NEAR (rightThen, c.mirror ? c.expectedShortest : c.expectedLongest, 0.3);
}

INSTANTIATE_TEST_SUITE_P (ModulatedDelay, ModulatedDelaySweep,
                          ::testing::Values (SweepCase { 44100, 2, 6.0f, 2.0f, false, 132.3, 264.6 },
                                             SweepCase { 48000, 2, 6.0f, 2.0f, false, 144.0, 288.0 },
                                             SweepCase { 44100, 1, 10.0f, 1.0f, false, 220.5, 441.0 },
                                             SweepCase { 48000, 1, 10.0f, 1.0f, false, 240.0, 480.0 },
                                             SweepCase { 48000, 2, 5.0f, 2.0f, true, 120.0, 240.0 }));

TEST (ModulatedDelay, DepthZeroPassesTheInputSampleForSample)
{
    const auto seed = testSeed();
    ModulatedDelay unit;
    unit.lfo1Rate.setCurrentAndTargetValue (3.0f);
    unit.lfo2Rate.setCurrentAndTargetValue (0.7f);
    unit.prepare (44100, 512, 2);
    const auto input = stereoNoise (20000, seed);
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b, 1); });
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);
}

TEST (ModulatedDelay, ADisabledStagePassesTheSignalAndKeepsItsLine)
{
    const auto seed = testSeed();
    const auto configure = [] (ModulatedDelay& unit) {
        unit.stage1Enabled = false;
        unit.depth2Ms.setCurrentAndTargetValue (8.0f);
        unit.lfo2Rate.setCurrentAndTargetValue (1.5f);
        unit.setSeed (3);
        unit.prepare (48000, 512, 2);
    };
    ModulatedDelay paused, reference;
    configure (paused);
    configure (reference);
    const auto before = stereoNoise (5000, seed);
    const auto during = stereoNoise (3000, seed + 1);
    const auto after = stereoNoise (5000, seed + 2);
    const auto run = [] (ModulatedDelay& unit, const Stereo& x) {
        return processInBlocks (x, 512, [&] (juce::AudioBuffer<float>& b) { unit.process (b, 1); });
    };

    run (paused, before);
    run (reference, before);
    paused.stage2Enabled = false;
    const auto passed = run (paused, during);
    EXPECT_EQ (passed.left, during.left);
    EXPECT_EQ (passed.right, during.right);
    paused.stage2Enabled = true;

    // The paused unit resumes from the line and phase it had, as if the pause never happened.
    const auto resumed = run (paused, after);
    const auto continued = run (reference, after);
    EXPECT_EQ (resumed.left, continued.left);
    EXPECT_EQ (resumed.right, continued.right);
}

TEST (ModulatedDelay, SettingsRampOverTheirOwnLengths)
{
    for (const int fs : { 44100, 48000 })
    {
        ModulatedDelay unit;
        unit.prepare (fs, 512, 2);
        struct Ramp
        {
            juce::SmoothedValue<float>* value;
            double seconds;
        };
        for (const auto& r : { Ramp { &unit.lfo1Rate, 0.05 }, Ramp { &unit.lfo2Rate, 0.05 }, Ramp { &unit.depth1Ms, 0.5 },
                               Ramp { &unit.depth2Ms, 0.1 } })
        {
            r.value->setTargetValue (3.0f);
            const int expected = (int) std::floor (r.seconds * fs);
            juce::AudioBuffer<float> buffer (2, expected - 1);
            buffer.clear();
            unit.process (buffer, 1);
            EXPECT_TRUE (r.value->isSmoothing()) << r.seconds << " s at " << fs;
            buffer.setSize (2, 1);
            unit.process (buffer, 1);
            EXPECT_FALSE (r.value->isSmoothing()) << r.seconds << " s at " << fs;
            EXPECT_EQ (r.value->getCurrentValue(), 3.0f);
        }
    }
}

TEST (ModulatedDelay, MonoBlockProcessesItsOneChannel)
{
    ModulatedDelay unit;
    unit.stage1Enabled = false;
    unit.depth2Ms.setCurrentAndTargetValue (4.0f);
    unit.prepare (44100, 256, 1);
    juce::AudioBuffer<float> buffer (1, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    unit.process (buffer, 1);
    std::vector<double> out (buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    // The oscillator starts at phase 0: w = 1, the delay is the full depth.
    const double delay = centroidDelay (out, 0, 256, 0.0);
    std::printf ("mono: delay %.3f samples, expected %.3f\n", delay, 4.0 * 0.001 * 44100);
    EXPECT_NEAR (delay, 4.0 * 0.001 * 44100, 0.05);
}
} // namespace
