// ModeEngine: the fade-out / fade-in switch measured on the output (gains, sample counts, the
// request rules), the amount curve of algorithm 0, and the output chain's response.

#include "engine/ModeEngine.h"
#include "reference/StraightforwardForm.h"
#include "foundation/dsp/NyquistGuard.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva::test;

namespace
{
constexpr int maxBlock = 2048;
constexpr unsigned egg = 0, chicken = 1, fish = 2, mushroom = 3, pizza = 4;

/** An engine driven the way the processors drive it. Algorithm 0 is run for one block first so
    that its output trim has left the silent gain a fresh algorithm starts with. */
struct EngineRig
{
    std::unique_ptr<ModeEngine> owned = std::make_unique<ModeEngine>(); // about a megabyte
    ModeEngine& engine = *owned;
    unsigned mode;
    float amount = 0.0f, depth = 0.0f;

    EngineRig (int sampleRate, unsigned algorithm, juce::int64 seed = 21) : mode (algorithm)
    {
        engine.setSeed (seed);
        engine.prepare (sampleRate, maxBlock, 2);
        engine.reset (true);
        engine.setAlgorithm (egg);
        juce::AudioBuffer<float> warm (2, 64);
        warm.clear();
        engine.setAmount (0.0f);
        engine.process (warm);
        engine.prepare (sampleRate, maxBlock, 2);
        engine.setAlgorithm (algorithm);
    }

    void block (juce::AudioBuffer<float>& buffer)
    {
        engine.requestAlgorithm (mode);
        engine.setFilterTargets (21500.0f, 10.0f);
        engine.setAmount (amount);
        engine.setModulationDepth (depth);
        engine.process (buffer);
    }
};

/** Streams a sine through the rig block by block; before each block, the hook may change the
    rig (requests, setAlgorithm). Returns channel 0. */
struct Stream
{
    static constexpr double fs = 44100.0, hz = 44100.0 / 32.0; // 32 samples per period
    EngineRig& rig;
    std::vector<float> output;
    juce::AudioBuffer<float> buffer { 2, maxBlock };

    explicit Stream (EngineRig& r) : rig (r) {}

    void run (int n)
    {
        buffer.setSize (2, n, false, false, true);
        const auto start = output.size();
        for (int i = 0; i < n; ++i)
        {
            const auto x = 0.25f * (float) std::sin (2.0 * M_PI * hz * double (start + (std::size_t) i) / fs);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        rig.block (buffer);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    void runFor (int total, int blockSize = 512)
    {
        for (int done = 0; done < total; done += blockSize)
            run (std::min (blockSize, total - done));
    }
};

/** Amplitude over the period centred at sample n. */
double localAmplitude (const std::vector<float>& x, std::size_t n)
{
    return amplitudeAt (x, n - 16, 32, Stream::hz, Stream::fs);
}

constexpr int fadeLength44k = 1543;

// At 44100 Hz: the old algorithm falls to 0 over 1544 samples (gains 1 .. 1/1543, 0), the rest of
// that block is silent, and the new algorithm fades in from reset in the next block, reaching full
// level after 1543 samples. Compared, period by period, with engines that do not fade.
TEST (ModeEngineFade, SwitchAt44100)
{
    EngineRig fading (44100, chicken), stayingOld (44100, chicken), switchedAtOnce (44100, chicken);
    Stream a (fading), b (stayingOld), c (switchedAtOnce);
    for (auto* s : { &a, &b, &c })
        s->runFor (16384);
    const auto t0 = a.output.size();

    fading.mode = egg;
    a.run (maxBlock); // switches at sample 1543 of this block
    b.run (maxBlock);
    c.run (maxBlock);
    EXPECT_EQ (fading.engine.getCurrentAlgorithm(), egg);
    EXPECT_TRUE (fading.engine.isFading());

    for (int i : { 386, 771, 1157, 1400 })
    {
        const double ratio = localAmplitude (a.output, t0 + (std::size_t) i) / localAmplitude (b.output, t0 + (std::size_t) i);
        const double expected = 1.0 - i / double (fadeLength44k);
        std::printf ("fade-out at %4d: gain measured %.4f, expected %.4f\n", i, ratio, expected);
        EXPECT_NEAR (ratio, expected, 0.01);
    }

    const float tail = maxMagnitude (std::vector<float> (a.output.begin() + (long) t0 + 1543 + 64, a.output.end()));
    std::printf ("rest of the switching block (from 64 samples after the switch): largest %.2g\n", (double) tail);
    EXPECT_LT (tail, 1e-4f);

    // Fade-in: the reference switches at once at the same block boundary.
    switchedAtOnce.engine.setAlgorithm (egg);
    switchedAtOnce.mode = egg;
    const auto t1 = a.output.size();
    a.run (1542);
    c.run (1542);
    EXPECT_TRUE (fading.engine.isFading());
    a.run (1);
    c.run (1);
    EXPECT_FALSE (fading.engine.isFading());
    a.runFor (1024);
    c.runFor (1024);

    for (int j : { 386, 771, 1157, 1543 + 100, 1543 + 800 })
    {
        const double ratio = localAmplitude (a.output, t1 + (std::size_t) j) / localAmplitude (c.output, t1 + (std::size_t) j);
        const double expected = std::min (1.0, j / double (fadeLength44k));
        std::printf ("fade-in at %4d: gain measured %.4f, expected %.4f\n", j, ratio, expected);
        EXPECT_NEAR (ratio, expected, j > fadeLength44k ? 0.003 : 0.01);
    }
}

// A fade-out that reaches its end exactly at a block end switches at the first sample of the next
// block; one sample more in the first block switches inside it.
TEST (ModeEngineFade, FadeEndingAtABlockEnd)
{
    for (int first : { 1543, 1544 })
    {
        EngineRig rig (44100, chicken);
        Stream s (rig);
        s.runFor (4096);
        rig.mode = egg;
        s.run (first);
        EXPECT_EQ (rig.engine.getCurrentAlgorithm(), first == 1544 ? egg : chicken) << "first block " << first;
        s.run (1);
        EXPECT_EQ (rig.engine.getCurrentAlgorithm(), egg) << "first block " << first;
        // The switch happens once: a gain-0 sample, then the fade-in from the following block.
        EXPECT_TRUE (rig.engine.isFading());
    }
}

TEST (ModeEngineFade, RequestsDuringAFadeInAreIgnored)
{
    EngineRig rig (44100, chicken);
    Stream s (rig);
    s.runFor (2048);
    rig.mode = egg;
    s.run (1544);
    ASSERT_EQ (rig.engine.getCurrentAlgorithm(), egg);

    rig.mode = mushroom; // asked for during the whole fade-in
    s.run (1000);
    s.run (543);
    EXPECT_FALSE (rig.engine.isFading());
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), egg);

    // The same request in the block after the fade-in starts a new fade-out.
    s.run (1000);
    EXPECT_TRUE (rig.engine.isFading());
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), egg);
    s.run (544);
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), mushroom);
}

// The second of two requests decides where the fade-out leads, and the fade-out is not restarted:
// it still switches 1543 samples after it began.
TEST (ModeEngineFade, TwoRequestsInOneFadeOut)
{
    EngineRig rig (44100, chicken);
    Stream s (rig);
    s.runFor (2048);
    rig.mode = egg;
    s.run (512);
    rig.mode = mushroom;
    s.run (512);
    s.run (512);
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), chicken);
    s.run (8); // samples 1536 .. 1543: the switch falls on the last one
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), mushroom);
}

// setAlgorithm between two blocks of a fade cancels it: the algorithm set plays at full level from
// the next block on.
TEST (ModeEngineFade, SetAlgorithmCancelsAFade)
{
    EngineRig cancelled (44100, chicken), reference (44100, chicken);
    Stream a (cancelled), b (reference);
    a.runFor (8192);
    b.runFor (8192);

    cancelled.mode = mushroom;
    a.run (700);
    b.run (700);
    ASSERT_TRUE (cancelled.engine.isFading());

    for (auto* rig : { &cancelled, &reference })
    {
        rig->engine.setAlgorithm (egg);
        rig->mode = egg;
    }
    EXPECT_FALSE (cancelled.engine.isFading());
    const auto t = a.output.size();
    a.runFor (4096);
    b.runFor (4096);
    EXPECT_EQ (cancelled.engine.getCurrentAlgorithm(), egg);

    for (int i : { 200, 800, 2000 })
    {
        const double ratio = localAmplitude (a.output, t + (std::size_t) i) / localAmplitude (b.output, t + (std::size_t) i);
        std::printf ("after cancelling, at %4d: gain %.4f\n", i, ratio);
        EXPECT_NEAR (ratio, 1.0, 0.003);
    }
}

// Numbers above 4 never become current: a request fades the current algorithm out and back in,
// setAlgorithm cancels a fade and keeps the current one.
TEST (ModeEngineFade, AlgorithmNumbersAboveFour)
{
    EngineRig rig (44100, chicken);
    Stream s (rig);
    s.runFor (1024);
    rig.mode = 7;
    s.run (1544);
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), chicken);
    EXPECT_TRUE (rig.engine.isFading());

    rig.engine.setAlgorithm (9);
    EXPECT_FALSE (rig.engine.isFading());
    EXPECT_EQ (rig.engine.getCurrentAlgorithm(), chicken);
}

TEST (ModeEngine, EggAmountCurve)
{
    struct Point
    {
        float x, expected;
    };
    for (const auto& p : { Point { 0.0f, 0.0f }, Point { 0.25f, 0.0416645f }, Point { 0.5f, 0.500013f },
                           Point { 0.75f, 0.958336f }, Point { 1.0f, 1.0f }, Point { -0.5f, 0.0f }, Point { 1.5f, 1.0f } })
    {
        const float s = ModeEngine::eggAmountCurve (p.x);
        std::printf ("curve(%5.2f): measured %.7f, expected %.7f\n", (double) p.x, (double) s, (double) p.expected);
        EXPECT_NEAR (s, p.expected, 1e-6f);
    }
}

struct ChainProbe
{
    double hz, tolerance = 0.03;
};

struct ChainCase
{
    int sampleRate;
    std::vector<ChainProbe> probes;
};

void PrintTo (const ChainCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz";
}

class ModeEngineChain : public ::testing::TestWithParam<ChainCase>
{};

// Algorithm 1 at amount 0 and depth 0 is four 10 Hz high-passes; behind it the engine's chain: the
// low-pass bank and the +1.25 dB peak at 21.5 kHz (both held under Nyquist), and the fourth-order
// 10 Hz high-pass. The model's sine and cosine are exact; the float sections' fast ones shift
// the corner a little where it sits close to Nyquist (21.5 kHz at 44.1 kHz).
TEST_P (ModeEngineChain, OutputChainResponse)
{
    const auto c = GetParam();
    const double fs = c.sampleRate;
    for (const auto& probe : c.probes)
    {
        EngineRig rig (c.sampleRate, chicken);
        const auto measured = sineGainDb ([&rig] (juce::AudioBuffer<float>& b) { rig.block (b); }, probe.hz, fs, 512, 0.25f);

        const double lowPassHz = KorvaMini::holdBelowNyquist (21500.0f, fs);
        const double expected = lowPassBankDb (lowPassHz, probe.hz, fs)
                                + sectionDb (Section::peak, lowPassHz, 1.25f, 1.25f, probe.hz, fs)
                                + sectionDb (Section::highPass, 10, 0.5411961, 0, probe.hz, fs)
                                + sectionDb (Section::highPass, 10, 1.306563, 0, probe.hz, fs)
                                + 4 * sectionDb (Section::highPass, 10, 0.78f, 0, probe.hz, fs);
        std::printf ("%6d Hz, probe %6.0f Hz: measured %8.3f dB, expected %8.3f dB\n", c.sampleRate, probe.hz, measured.left,
                     expected);
        EXPECT_NEAR (measured.left, expected, probe.tolerance) << probe.hz << " Hz";
        EXPECT_NEAR (measured.right, expected, probe.tolerance) << probe.hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (
    Rates, ModeEngineChain,
    ::testing::Values (ChainCase { 48000, { { 15.0 }, { 1000.0 }, { 16000.0 }, { 19500.0 }, { 21000.0 }, { 22500.0, 0.3 } } },
                       ChainCase { 44100, { { 1000.0 }, { 20000.0, 0.15 } } },
                       ChainCase { 32000, { { 1000.0 }, { 14000.0 }, { 15500.0 } } }, ChainCase { 96000, { { 21500.0 } } }));
} // namespace

namespace
{
// The fast forms of the engine and of algorithms 0, 1 and 4 compute what their per-sample forms
// compute, bit for bit, through ramps of the output chain, amount changes, fades and a reset.
TEST (ModeEngine, FastPathEqualsTheReference)
{
    const auto input = stereoNoise (60000, testSeed(), 0.8f);
    const auto run = [&input] (bool useReference) {
        auto owned = std::make_unique<ModeEngine>();
        auto& engine = *owned;
        engine.setSeed (77);
        engine.prepare (44100, maxBlock, 2);
        engine.setAlgorithm (egg);
        int block = 0;
        return processInBlocks (input, std::vector<int> { 512, 333, 1, 2048, 64 }, [&] (juce::AudioBuffer<float>& b) {
            const unsigned mode = block < 20 ? egg : block < 45 ? chicken : block < 60 ? pizza : block < 80 ? egg : chicken;
            if (block == 70)
                engine.reset (true);
            engine.requestAlgorithm (mode);
            engine.setFilterTargets (block < 30 ? 21500.0f : 18000.0f, block < 50 ? 10.0f : 30.0f);
            engine.setAmount (block % 9 < 4 ? 0.35f : 0.8f);
            engine.setModulationDepth (block < 40 ? 0.0f : 0.6f);
            ++block;
            useReference ? StraightforwardForm::process (engine, b) : engine.process (b);
        });
    };

    const auto fast = run (false), reference = run (true);
    std::printf ("largest difference fast - reference: %g, first at sample %zu\n", (double) maxDifference (fast, reference),
                 firstDifference (fast, reference));
    EXPECT_EQ (maxDifference (fast, reference), 0.0f);
}
} // namespace

namespace
{
/** Resets the processors' way on every block of a silent stretch (a full reset, then the
    algorithm set again), then runs noise. With touchBetween, a setter call between the resets
    makes each of them a reset of an engine that has run or been set since its last one. */
Stereo afterSilentStretch (unsigned algorithm, int resets, bool touchBetween)
{
    EngineRig rig (48000, algorithm, 77);
    rig.amount = 0.8f;
    rig.depth = 1.0f;
    const auto noise = stereoNoise (4096, 5);
    processInBlocks (noise, 256, [&] (juce::AudioBuffer<float>& b) { rig.block (b); });

    for (int i = 0; i < resets; ++i)
    {
        rig.engine.reset (true);
        if (touchBetween)
            rig.engine.setFilterTargets (21500.0f, 10.0f);
        rig.engine.setAlgorithm (algorithm);
        if (touchBetween)
            rig.engine.setFilterTargets (21500.0f, 10.0f);
    }
    return processInBlocks (noise, 256, [&] (juce::AudioBuffer<float>& b) { rig.block (b); });
}
} // namespace

TEST (ModeEngine, RepeatedResetsOfAnIdleEngineLeaveWhatEachResetWouldHave)
{
    for (const auto algorithm : { egg, chicken, fish, mushroom, pizza })
        for (const int resets : { 1, 2, 3, 40 })
        {
            const auto counted = afterSilentStretch (algorithm, resets, false);
            const auto eachReal = afterSilentStretch (algorithm, resets, true);
            EXPECT_EQ (firstDifference (counted, eachReal), counted.size())
                << "algorithm " << algorithm << ", " << resets << " resets";
        }
}
