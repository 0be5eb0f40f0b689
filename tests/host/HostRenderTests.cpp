// korva-host render on the test plug-in: output = input delayed by its 16-sample latency, times
// its gain, with the channels swapped, muted or inverted as set.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace korva::test
{
namespace
{
// The test plug-in's delay in samples, as the info report gives it; every expected output index
// below is the input index plus this.
constexpr int latency = 16;
// The rate of the input files written here: at 48000 Hz, 0.01 s is 480 samples and 0.1 s is 4800.
constexpr double rate = 48000.0;

// Taking `a` by value lets it be extended and returned without touching the caller's vector.
std::vector<std::string> concat (std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

/** Left: 1.0 at sample 0; right: 0.5 at sample 10; silence elsewhere. */
juce::AudioBuffer<float> twoImpulses (int length)
{
    // The right impulse comes later and at half amplitude, so after a swap each output channel
    // shows which input channel it carries.
    juce::AudioBuffer<float> buffer (2, length);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 10, 0.5f);
    return buffer;
}

/** Every sample of `channel` is zero except `value` at `index`. */
void expectSingleSample (const juce::AudioBuffer<float>& buffer, int channel, int index, float value)
{
    // Samples are compared exactly, with no tolerance, and the loop stops at the first wrong one,
    // so a bad buffer gives one message instead of a thousand.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (const float sample = buffer.getSample (channel, i); i == index ? sample != value : sample != 0.0f)
        {
            ADD_FAILURE() << "channel " << channel << " sample " << i << " is " << sample << ", expected "
                          << (i == index ? value : 0.0f);
            return;
        }
}
} // namespace

// One render case: block size and --set assignments, and the expected result, where swapped
// exchanges the output channels and gain multiplies each impulse, e.g. 0.1 for -20 dB, -1 for
// inversion, 0 for mute.
struct RenderCase
{
    const char* what;
    int blockSize;
    std::vector<std::string> settings;
    bool swapped;
    float gain;
};

void PrintTo (const RenderCase& row, std::ostream* out)
{
    *out << row.what;
}

class HostRender : public ::testing::TestWithParam<RenderCase>
{};

TEST_P (HostRender, ProcessesEveryBlockInOrderWithTheSetParameters)
{
    const auto& row = GetParam();
    const ScratchFolder scratch;
    const int length = 1000; // not a multiple of any block size below
    writeWav (scratch.path ("in.wav"), twoImpulses (length), rate);

    std::vector<std::string> arguments { "render",  testBundle(),
                                         "--in",    scratch.path ("in.wav"),
                                         "--out",   scratch.path ("out.wav"),
                                         "--block", std::to_string (row.blockSize) };
    for (const auto& setting : row.settings)
        arguments = concat (arguments, { "--set", setting });

    const auto run = runHost (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto out = readWav (scratch.path ("out.wav"));
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    // The output is as long as the input, and the impulses, moved to 16 and 26, both fall inside
    // it.
    ASSERT_EQ (out.samples.getNumSamples(), length);
    EXPECT_EQ (out.sampleRate, rate);
    // The host's output is floating point here, while the 24-bit test below shows --bits changing
    // that.
    EXPECT_TRUE (out.floatingPoint);

    // With swapped set, the input's left impulse is expected on channel 1: SwapAndInvert wants
    // -1.0 at sample 16 on channel 1 and -0.5 at sample 26 on channel 0.
    const int left = row.swapped ? 1 : 0, right = 1 - left;
    expectSingleSample (out.samples, left, latency, row.gain);
    expectSingleSample (out.samples, right, 10 + latency, 0.5f * row.gain);
}

// Block sizes 1, 7, 13, 64 and 4096 cover one-sample blocks, odd blocks and a block longer than
// the input; "3165055" sets gain by the VST3 id from the info test; -6 dB is about 0.501.
INSTANTIATE_TEST_SUITE_P (
    Cases, HostRender,
    ::testing::Values (RenderCase { "Defaults", 512, {}, false, 1.0f }, RenderCase { "OneSampleBlocks", 1, {}, false, 1.0f },
                       RenderCase { "OddBlocksWithGain", 7, { "gain=-6" }, false, std::pow (10.0f, -6.0f / 20.0f) },
                       RenderCase { "GainByVst3Id", 13, { "3165055=-20" }, false, 0.1f },
                       RenderCase { "SwapAndInvert", 512, { "mode=Swap", "invert=On" }, true, -1.0f },
                       RenderCase { "Mute", 64, { "mode=Mute" }, false, 0.0f },
                       RenderCase { "BlockLongerThanInput", 4096, { "invert=on" }, false, -1.0f }),
    [] (const auto& row) { return std::string (row.param.what); });

TEST (HostRenderFile, MonoInputFeedsBothOutputsAnd24BitIsInteger)
{
    const ScratchFolder scratch;
    // A one-channel input at 44100 Hz: the summary must say 1 -> 2 channels, and both output
    // channels carry the impulse at 3 + 16 = 19.
    juce::AudioBuffer<float> mono (1, 200);
    mono.clear();
    mono.setSample (0, 3, 0.25f);
    writeWav (scratch.path ("mono.wav"), mono, 44100.0);

    const auto run = runHost (
        { "render", testBundle(), "--in", scratch.path ("mono.wav"), "--out", scratch.path ("out.wav"), "--bits", "24" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("1 -> 2 channels"), std::string::npos) << run.out;

    const auto out = readWav (scratch.path ("out.wav"));
    EXPECT_EQ (out.sampleRate, 44100.0);
    EXPECT_EQ (out.bitsPerSample, 24u);
    // The output is integer PCM, but 0.25 is exactly 2^21 steps of a 24-bit sample's 2^23, so
    // exact comparison still holds.
    EXPECT_FALSE (out.floatingPoint);
    ASSERT_EQ (out.samples.getNumChannels(), 2);
    for (int channel = 0; channel < 2; ++channel)
        expectSingleSample (out.samples, channel, 3 + latency, 0.25f);
}

TEST (HostRenderFile, SecondsCutsOrPadsTheInput)
{
    const ScratchFolder scratch;
    writeWav (scratch.path ("in.wav"), twoImpulses (1000), rate);
    // At 48000 Hz, "0.01" gives 480 samples and cuts the 1000-sample file, while "0.1" gives 4800
    // and pads it.
    for (const auto& [seconds, samples] : { std::pair { "0.01", 480 }, std::pair { "0.1", 4800 } })
    {
        const auto run = runHost (
            { "render", testBundle(), "--in", scratch.path ("in.wav"), "--out", scratch.path ("out.wav"), "--seconds", seconds });
        ASSERT_EQ (run.exitCode, 0) << run.err;
        EXPECT_EQ (readWav (scratch.path ("out.wav")).samples.getNumSamples(), samples) << seconds;
    }
}

TEST (HostRenderFile, StateOutThenStateInGivesTheSameOutput)
{
    const ScratchFolder scratch;
    const auto first =
        runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "0.5", "--out", scratch.path ("a.wav"), "--set",
                   "gain=-9.5", "--set", "mode=Swap", "--state-out", scratch.path ("s.state") });
    ASSERT_EQ (first.exitCode, 0) << first.err;
    const auto second = runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "0.5", "--out",
                                   scratch.path ("b.wav"), "--state-in", scratch.path ("s.state") });
    ASSERT_EQ (second.exitCode, 0) << second.err;

    // The summaries match as well, so the loaded state reports the same settings and levels as the
    // run that set them.
    EXPECT_EQ (first.out, second.out);
    EXPECT_TRUE (juce::File (scratch.path ("a.wav")).hasIdenticalContentTo (juce::File (scratch.path ("b.wav"))));

    const auto plain =
        runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "0.5", "--out", scratch.path ("c.wav") });
    ASSERT_EQ (plain.exitCode, 0) << plain.err;
    // Without the state, default gain and mode give a different file, which shows that the state
    // carried the -9.5 dB and the swap.
    EXPECT_FALSE (juce::File (scratch.path ("a.wav")).hasIdenticalContentTo (juce::File (scratch.path ("c.wav"))));
}

// A change given with --at reaches the plug-in at the start of the first block that begins at or
// after its time, and random block sizes (their seed printed) give what fixed ones give.
TEST (HostRenderFile, TimedChangesLandAtTheNextBlockAndRandomBlocksMatchFixedOnes)
{
    const ScratchFolder scratch;
    // An all-ones input makes every output sample show the gain and sign in force for its block.
    juce::AudioBuffer<float> ones (2, 1000);
    for (int channel = 0; channel < 2; ++channel)
        juce::FloatVectorOperations::fill (ones.getWritePointer (channel), 1.0f, 1000);
    writeWav (scratch.path ("in.wav"), ones, rate);

    // 0.005 s is sample 240: the change lands with the block that starts at 256, 0.0125 s (600)
    // with the one at 640; the gain applies to what leaves the plug-in in that block.
    const auto timed = runHost ({ "render", testBundle(), "--in", scratch.path ("in.wav"), "--out", scratch.path ("timed.wav"),
                                  "--block", "64", "--at", "0.005", "gain=-20", "--at", "0.0125", "invert=On" });
    ASSERT_EQ (timed.exitCode, 0) << timed.err;
    const auto out = readWav (scratch.path ("timed.wav")).samples;
    // Samples before the latency are the plug-in's delay, not input, so checking starts there.
    for (int i = latency; i < 1000; ++i)
    {
        // Channel 1 should read 1.0 before 256, 0.1 (-20 dB) from 256, and -0.1 from 640, where
        // invert joins the gain.
        const float expected = i < 256 ? 1.0f : i < 640 ? 0.1f : -0.1f;
        ASSERT_NEAR (out.getSample (1, i), expected, 1.0e-6f) << "sample " << i;
    }

    const auto fixed = runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "0.2", "--out",
                                  scratch.path ("fixed.wav"), "--set", "gain=-3" });
    const auto random = runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "0.2", "--out",
                                   scratch.path ("random.wav"), "--set", "gain=-3", "--block", "random", "--seed", "7" });
    ASSERT_EQ (fixed.exitCode, 0) << fixed.err;
    ASSERT_EQ (random.exitCode, 0) << random.err;
    EXPECT_NE (random.out.find ("random blocks, seed 7"), std::string::npos) << random.out;
    // Default and seeded random block sizes must give byte-identical files, since delay and gain
    // do not depend on where the blocks split.
    EXPECT_TRUE (juce::File (scratch.path ("fixed.wav")).hasIdenticalContentTo (juce::File (scratch.path ("random.wav"))));
}

struct SignalCase
{
    const char* name;
    const char* inputLevels; // part of the input's levels as the summary prints them
};

void PrintTo (const SignalCase& row, std::ostream* out)
{
    *out << row.name;
}

class HostSignal : public ::testing::TestWithParam<SignalCase>
{};

TEST_P (HostSignal, HasItsLevelsAndIsTheSameOnEveryRun)
{
    const ScratchFolder scratch;
    // At 44100 Hz, 1 second is 44100 samples, as the summary must state; run b adds "--channels 1"
    // for a mono input.
    std::vector<std::string> arguments {
        "render", testBundle(), "--signal", GetParam().name, "--rate", "44100", "--seconds", "1"
    };
    const auto a = runHost (concat (arguments, { "--out", scratch.path ("a.wav") }));
    const auto b = runHost (concat (arguments, { "--out", scratch.path ("b.wav"), "--channels", "1" }));
    ASSERT_EQ (a.exitCode, 0) << a.err;
    ASSERT_EQ (b.exitCode, 0) << b.err;

    // Levels are looked for only before the first ';', the input's part of the summary, so output
    // levels cannot satisfy the check.
    const auto inputPart = a.out.substr (0, a.out.find (';'));
    EXPECT_NE (inputPart.find (GetParam().inputLevels), std::string::npos) << a.out;
    EXPECT_NE (a.out.find ("44100 samples at 44100 Hz, 2 -> 2 channels"), std::string::npos) << a.out;
    EXPECT_NE (b.out.find ("1 -> 2 channels"), std::string::npos) << b.out;

    const auto again = runHost (concat (arguments, { "--out", scratch.path ("c.wav") }));
    // A third run with the same arguments must give an identical file, so every signal, pink and
    // music included, repeats exactly.
    EXPECT_TRUE (juce::File (scratch.path ("a.wav")).hasIdenticalContentTo (juce::File (scratch.path ("c.wav"))));
}

// A sine peak of -6.02 dBFS is amplitude 0.5, and rms -9.03 is 0.5 divided by √2; the impulse's
// rms of -46.44 is 10·log10(1/44100), one full-scale sample in a second.
INSTANTIATE_TEST_SUITE_P (Cases, HostSignal,
                          ::testing::Values (SignalCase { "sine", "peak -6.02 dBFS, rms -9.03 dBFS" },
                                             SignalCase { "silence", "peak -inf dBFS, rms -inf dBFS" },
                                             SignalCase { "impulse", "peak 0.00 dBFS, rms -46.44 dBFS" },
                                             SignalCase { "pink", "rms -20.00 dBFS" }, SignalCase { "music", "rms -20.00 dBFS" }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (HostSignalLevels, MusicHasTransientsWellAboveItsRmsAndNeverClips)
{
    const ScratchFolder scratch;
    const auto run = runHost ({ "render", testBundle(), "--signal", "music", "--seconds", "8", "--out", scratch.path ("x.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto out = readWav (scratch.path ("x.wav")).samples;
    // Peak from -12 to -1 dBFS: loud transients, but never at full scale.
    const float peakDb = juce::Decibels::gainToDecibels (out.getMagnitude (0, out.getNumSamples()));
    EXPECT_GT (peakDb, -12.0f);
    EXPECT_LT (peakDb, -1.0f);

    // Notes and hits come and go: 50 ms windows span a wide range of levels.
    float quietest = 1.0f, loudest = 0.0f;
    // Non-overlapping windows of 2400 samples on channel 0, 50 ms at 48000 Hz; 8 s gives 160 of
    // them, and a partial window at the end would be skipped.
    for (int start = 0; start + 2400 <= out.getNumSamples(); start += 2400)
    {
        const float rms = out.getRMSLevel (0, start, 2400);
        quietest = std::min (quietest, rms);
        loudest = std::max (loudest, rms);
    }
    // The loudest window must exceed the quietest by more than 10 dB.
    EXPECT_GT (juce::Decibels::gainToDecibels (loudest) - juce::Decibels::gainToDecibels (quietest), 10.0f);
}
} // namespace korva::test
