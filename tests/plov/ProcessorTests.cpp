#include "plov/P.h"
#include "support/AllocationCounter.h"
#include "support/ParameterAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
using korva::test::setParameter;

constexpr const char* modeNames[] = { "Egg", "Chicken", "Pizza" };

/** Stereo test material, continuous across blocks. */
struct Signal
{
    enum Kind
    {
        noise,
        square,
        tones
    };

    Kind kind;
    float peak;
    double rate;
    std::mt19937 random { 11 };
    long long position = 0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        std::uniform_real_distribution<float> uniform (-peak, peak);
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto t = double (position) / rate;
            for (int ch = 0; ch < 2; ++ch)
            {
                float s = 0.0f;
                if (kind == noise)
                    s = uniform (random);
                else if (kind == square)
                    s = std::fmod (t * (ch == 0 ? 100.0 : 1000.0), 1.0) < 0.5 ? peak : -peak;
                else
                    s = peak
                        * float (0.5 * std::sin (2.0 * M_PI * 110.0 * t) + 0.3 * std::sin (2.0 * M_PI * 330.0 * t + ch)
                                 + 0.2 * std::sin (2.0 * M_PI * 770.0 * t));
                buffer.setSample (ch, i, s);
            }
        }
    }
};

/** Runs blocks of a signal through a processor and keeps channel 0 of the output. */
std::vector<float> render (P& p, Signal signal, int blockSize, int blocks, const std::function<bool (int)>& bypassed = {})
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::vector<float> out;
    for (int block = 0; block < blocks; ++block)
    {
        signal.fill (buffer);
        if (bypassed && bypassed (block))
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return out;
}

/** Counts the latency changes a host would be told about. */
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++changes;
    }
    int changes = 0;
};

//==============================================================================
struct LatencyRow
{
    double rate;
    int latency;
};

class PlovLatency : public ::testing::TestWithParam<LatencyRow>
{};

/** Index of the first output sample above 1e-6 after an impulse of 0.25 at the start of a block,
    with the processor running (or bypassed) before and after it; -1 when there is none. */
int impulseOnset (P& p, bool bypassed)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> out;
    for (int block = 0; block < 12; ++block)
    {
        buffer.clear();
        if (block == 8)
            buffer.setSample (0, 0, 0.25f);
        if (bypassed)
            p.processBlockBypassed (buffer, midi);
        else
            p.processBlock (buffer, midi);
        if (block >= 8)
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (out[i]) > 1.0e-6f)
            return int (i);
    return -1;
}

// The latency is the sum of the two limiters' look-aheads; it is reported once per change. An
// impulse below the threshold leaves exactly that many samples later in every mode (the engine's
// filters only smear it after that), and so does a bypassed one: toggling bypass keeps the track
// in time.
TEST_P (PlovLatency, IsReportedOnceAndIsWhereAnImpulseComesOutProcessedOrBypassed)
{
    const auto row = GetParam();
    for (int mode = 0; mode < 3; ++mode)
    {
        SCOPED_TRACE (modeNames[mode]);
        P p;
        setParameter (p, "mode", float (mode));
        LatencyListener listener;
        p.addListener (&listener);

        p.prepareToPlay (row.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), row.latency);
        EXPECT_EQ (listener.changes, 1);
        p.prepareToPlay (row.rate, 512);
        EXPECT_EQ (listener.changes, 1) << "a second prepare at the same rate reports nothing new";
        p.removeListener (&listener);

        EXPECT_EQ (impulseOnset (p, false), row.latency);
        EXPECT_EQ (impulseOnset (p, true), row.latency);
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, PlovLatency, ::testing::Values (LatencyRow { 44100.0, 168 }, LatencyRow { 48000.0, 176 }),
                          [] (const auto& row) { return std::to_string (int (row.param.rate)); });

TEST (PlovLatency, FollowsTheRateAndFallsToZeroWhenUnprepared)
{
    P p;
    LatencyListener listener;
    p.addListener (&listener);
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 168);
    p.prepareToPlay (96000.0, 256);
    EXPECT_EQ (p.getLatencySamples(), 360);
    EXPECT_EQ (listener.changes, 2);

    // An unusable rate or no block size leaves the processor passing audio through, and then
    // nothing is delayed: processed and bypassed blocks come out as they went in.
    for (const auto& [rate, block] : { std::pair { 0.0, 256 }, std::pair { 48000.0, 0 } })
    {
        p.prepareToPlay (96000.0, 256);
        p.prepareToPlay (rate, block);
        EXPECT_EQ (p.getLatencySamples(), 0) << rate << " Hz, " << block;

        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 256);
        Signal { Signal::noise, 0.9f, 48000.0 }.fill (buffer);
        const juce::AudioBuffer<float> original (buffer);
        p.processBlock (buffer, midi);
        p.processBlockBypassed (buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (1, i), original.getSample (1, i)) << rate << " Hz, " << block << ", sample " << i;
    }
    p.removeListener (&listener);
}

//==============================================================================
/** The input of a whole render, as the processor saw it. */
juce::AudioBuffer<float> inputOf (Signal signal, int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    signal.fill (input);
    return input;
}

// Switching into bypass glides: for 5 ms the output moves from the processed signal (which the
// processing keeps giving on a copy) to the input delayed by the reported latency, without a
// cut; from then on the bypassed blocks carry exactly that delayed input.
TEST (PlovBypass, BypassedBlocksGlideIntoTheInputDelayedByTheLatency)
{
    constexpr int blockSize = 256, blocks = 60, switchAt = 30 * blockSize;
    constexpr int fade = 221; // 5 ms at 44.1 kHz
    const Signal signal { Signal::noise, 0.9f, 44100.0 };

    P toggled, steady;
    for (auto* p : { &toggled, &steady })
    {
        p->setEngineSeed (3);
        p->prepareToPlay (44100.0, blockSize);
    }
    const auto output = render (toggled, signal, blockSize, blocks, [] (int block) { return block >= 30; });
    const auto processed = render (steady, signal, blockSize, blocks);
    const auto input = inputOf (signal, blockSize * blocks);

    const int latency = toggled.getLatencySamples();
    ASSERT_EQ (latency, 168);

    // The processed signal's share of the output: from all of it down to none, never rising.
    float share = 1.0f;
    int weighed = 0;
    for (int i = switchAt; i < switchAt + fade; ++i)
    {
        const auto k = size_t (i);
        const float dry = input.getSample (0, i - latency), difference = processed[k] - dry;
        if (std::abs (difference) < 1.0e-2f)
            continue;
        const float next = (output[k] - dry) / difference;
        ASSERT_LE (next, share + 1.0e-3f) << "sample " << i;
        ASSERT_GE (next, -1.0e-3f) << "sample " << i;
        if (weighed++ == 0)
        {
            EXPECT_GT (next, 0.98f) << "the glide starts at the processed signal, sample " << i;
        }
        share = next;
    }
    EXPECT_GT (weighed, fade / 2);
    EXPECT_LT (share, 0.02f) << "the glide ends at the bypassed signal";

    for (int i = switchAt + fade; i < blocks * blockSize; ++i)
        ASSERT_EQ (output[size_t (i)], input.getSample (0, i - latency)) << "sample " << i;
}

// Switching bypass on again while the hand-over from it still runs (here during the latency,
// while the restarted processing gives nothing yet) goes on from what the hand-over gave: the
// output never moves further in one sample than the processed and delayed input signals do.
TEST (PlovBypass, SwitchingBackOnDuringTheHandOverStaysContinuous)
{
    constexpr int blockSize = 64;
    const Signal signal { Signal::tones, 0.5f, 48000.0 };
    const auto largestStep = [] (const std::vector<float>& x, size_t from) {
        float largest = 0.0f;
        for (size_t i = from + 1; i < x.size(); ++i)
            largest = std::max (largest, std::abs (x[i] - x[i - 1]));
        return largest;
    };

    for (const int processedBlocks : { 1, 2, 4, 6 })
    {
        P toggled, steady;
        for (auto* p : { &toggled, &steady })
        {
            p->setEngineSeed (3);
            p->prepareToPlay (48000.0, blockSize);
        }
        // Bypassed from block 20, processed for a few blocks from 40, bypassed again after them.
        const auto output = render (toggled, signal, blockSize, 80,
                                    [&] (int block) { return block >= 20 && (block < 40 || block >= 40 + processedBlocks); });
        const auto processed = render (steady, signal, blockSize, 80);
        const auto input = inputOf (signal, 80 * blockSize);
        const std::vector<float> dry (input.getReadPointer (0), input.getReadPointer (0) + 80 * blockSize);

        const auto from = size_t (10 * blockSize);
        const auto bound = 2.0f * std::max (largestStep (processed, from), largestStep (dry, from));
        EXPECT_LE (largestStep (output, from), bound) << processedBlocks << " blocks processed";
    }
}

//==============================================================================
struct PeakRow
{
    Signal::Kind kind;
    const char* name;
};

class PlovCeiling : public ::testing::TestWithParam<PeakRow>
{};

// Full-scale material 15 dB hotter than full scale: whatever the mode and amount, the output
// limiter holds the output at its ceiling (-0.001 dB), and the output gain comes after it.
TEST_P (PlovCeiling, FullScaleMaterialWithFifteenDecibelsInputGainStaysAtFullScale)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int mode = 0; mode < 3; ++mode)
            for (float amount : { 0.0f, 100.0f })
            {
                P p;
                setParameter (p, "mode", float (mode));
                setParameter (p, "amount", amount);
                setParameter (p, "inputGain", 15.0f);
                p.prepareToPlay (rate, 512);
                const auto out = render (p, { GetParam().kind, 1.0f, rate }, 512, int (rate * 4 / 512));

                float peak = 0.0f;
                for (float s : out)
                    peak = std::max (peak, std::abs (s));
                std::printf ("[   PEAK   ] %s, %g Hz, %-7s, amount %3g: %.6f (%+.4f dBFS)\n", GetParam().name, rate,
                             modeNames[mode], double (amount), double (peak), 20.0 * std::log10 (double (peak)));
                EXPECT_LE (peak, 1.0005f) << modeNames[mode] << " at " << rate << " Hz, amount " << amount;
            }
}

INSTANTIATE_TEST_SUITE_P (Signals, PlovCeiling,
                          ::testing::Values (PeakRow { Signal::noise, "noise" }, PeakRow { Signal::square, "square" }),
                          [] (const auto& row) { return std::string (row.param.name); });

// The output gain stage is last: +15 dB raises the limited output by exactly that. The input gain
// stage is first: -15 dB feeds the limiter the same as input 15 dB quieter.
TEST (PlovGains, InputGainComesFirstAndOutputGainLast)
{
    constexpr int blockSize = 512, blocks = 40;
    const Signal loud { Signal::noise, 1.0f, 48000.0 };

    const auto run = [&] (float inputGain, float outputGain, float scale) {
        P p;
        setParameter (p, "mode", 1.0f);
        setParameter (p, "amount", 30.0f);
        setParameter (p, "inputGain", inputGain);
        setParameter (p, "outputGain", outputGain);
        p.prepareToPlay (48000.0, blockSize);
        Signal s = loud;
        s.peak *= scale;
        return render (p, s, blockSize, blocks);
    };

    const auto plain = run (0.0f, 0.0f, 1.0f);
    const auto raised = run (0.0f, 15.0f, 1.0f);
    const auto lowered = run (-15.0f, 0.0f, 1.0f);
    const auto quieter = run (0.0f, 0.0f, std::pow (10.0f, -15.0f / 20.0f));

    const float factor = std::pow (10.0f, 15.0f / 20.0f);
    float raisedError = 0.0f, loweredError = 0.0f, plainPeak = 0.0f;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        raisedError = std::max (raisedError, std::abs (raised[i] - factor * plain[i]));
        loweredError = std::max (loweredError, std::abs (lowered[i] - quieter[i]));
        plainPeak = std::max (plainPeak, std::abs (plain[i]));
    }
    EXPECT_GT (plainPeak, 0.9f) << "the plain run is limited";
    EXPECT_LT (raisedError, 1.0e-4f);
    EXPECT_LT (loweredError, 1.0e-4f);
}

//==============================================================================
TEST (PlovModes, ModeIndexesRunAlgorithmsZeroOneAndFourAndSwitchesFade)
{
    constexpr unsigned int algorithms[] = { 0, 1, 4 };
    for (int mode = 0; mode < 3; ++mode)
    {
        P p;
        setParameter (p, "mode", float (mode));
        p.prepareToPlay (44100.0, 256);
        EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), algorithms[mode]);
    }

    P p;
    setParameter (p, "mode", 0.0f);
    p.prepareToPlay (44100.0, 256);
    render (p, { Signal::tones, 0.3f, 44100.0 }, 256, 4);
    setParameter (p, "mode", 1.0f);
    render (p, { Signal::tones, 0.3f, 44100.0 }, 256, 1);
    EXPECT_TRUE (p.getEngine().isFading());
    EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), 0u) << "still fading out";
    render (p, { Signal::tones, 0.3f, 44100.0 }, 256, 20);
    EXPECT_FALSE (p.getEngine().isFading());
    EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), 1u);
}

TEST (PlovGate, SilenceRunsTenBlocksThenSkipsUntilAGainMoves)
{
    P p;
    p.prepareToPlay (48000.0, 256);
    render (p, { Signal::tones, 0.0f, 48000.0 }, 256, 15);
    EXPECT_EQ (p.getEngineRunCount(), 10);
    EXPECT_TRUE (p.hasSkippedLastBlock());

    for (const char* id : { "inputGain", "outputGain" })
    {
        // The moved gain runs the next block, and ten more must leave silent output before the
        // gate closes again.
        setParameter (p, id, -6.0f);
        render (p, { Signal::tones, 0.0f, 48000.0 }, 256, 11);
        EXPECT_FALSE (p.hasSkippedLastBlock()) << id;
        render (p, { Signal::tones, 0.0f, 48000.0 }, 256, 1);
        EXPECT_TRUE (p.hasSkippedLastBlock()) << id;
    }
    EXPECT_EQ (p.getEngineRunCount(), 10 + 2 * 11);
}

TEST (PlovBlocks, LongBlocksRunInPreparedPiecesAndNothingAllocates)
{
    constexpr int prepared = 128;
    P whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        p->setEngineSeed (5);
        setParameter (*p, "mode", 2.0f);
        setParameter (*p, "amount", 70.0f);
        setParameter (*p, "inputGain", 12.0f);
        p->prepareToPlay (44100.0, prepared);
    }

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> big (2, prepared * 9 + 37);
    Signal { Signal::noise, 1.0f, 44100.0 }.fill (big);
    juce::AudioBuffer<float> reference (big);

    std::size_t allocations = 0;
    const auto counted = [&] (auto&& process) {
        korva::test::AllocationCounter::Scope scope;
        process();
        allocations += scope.allocations();
    };

    counted ([&] { whole.processBlock (big, midi); });
    counted ([&] {
        for (int start = 0; start < reference.getNumSamples(); start += prepared)
        {
            juce::AudioBuffer<float> piece (reference.getArrayOfWritePointers(), 2, start,
                                            juce::jmin (prepared, reference.getNumSamples() - start));
            pieces.processBlock (piece, midi);
        }
    });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < prepared * 9 + 37; ++i)
            ASSERT_EQ (reference.getSample (ch, i), big.getSample (ch, i)) << ch << ":" << i;

    // A mode switch, a bypassed block and the reset after it stay off the heap as well.
    setParameter (whole, "mode", 0.0f);
    counted ([&] {
        whole.processBlock (big, midi);
        whole.processBlockBypassed (big, midi);
        whole.processBlock (big, midi);
    });
    EXPECT_EQ (allocations, 0u);
}
} // namespace
