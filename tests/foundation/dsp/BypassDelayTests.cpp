/*
 * Tests BypassDelay, which keeps a per-channel delay line. write records a block without changing
 * it, while process records the block and replaces it with the input from getDelaySamples()
 * samples earlier. Uneven block sizes from oddSplits, together with switches between the two
 * calls, check that the line stays continuous. Other tests cover missing or zero preparation,
 * reset, extra channels and allocation.
 */
#include "foundation/dsp/BypassDelay.h"

#include "foundation/dsp/DspTestSupport.h"
#include "support/AllocationCounter.h"

namespace
{
using korva::test::oddSplits;
using korva::test::seededNoise;
using korva::test::testSeed;

/** Two channels of seeded noise, the second a different stream. */
juce::AudioBuffer<float> noise (int numSamples, std::uint32_t seed)
{
    // The channel seeds differ by one, so the two channels carry different streams and a mix-up
    // between channels would show.
    juce::AudioBuffer<float> buffer (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto samples = seededNoise (size_t (numSamples), seed + std::uint32_t (ch));
        buffer.copyFrom (ch, 0, samples.data(), numSamples);
    }
    return buffer;
}

// Whatever the block sizes, and whether a block is only recorded (while processing) or run
// through (while bypassed), what leaves the delay is the input from exactly that many samples
// before, so switching between the two paths keeps the signal continuous.
TEST (BypassDelay, OutputIsTheInputDelayedAcrossBlocksAndPathSwitches)
{
    const auto seed = testSeed();
    for (int delay : { 1, 168, 360, 1000 })
    {
        constexpr int total = 6000;
        const auto input = noise (total, seed);
        auto signal = input;

        BypassDelay bypass;
        bypass.prepare (2, delay);
        ASSERT_EQ (bypass.getDelaySamples(), delay);

        int start = 0, block = 0;
        // Marks the samples that went through process; only those are expected to change.
        std::vector<bool> bypassed (total, false);
        for (int n : oddSplits (total))
        {
            // The buffer wraps a slice of signal in place, so process writes its output straight
            // back into signal.
            juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), 2, start, n);
            // Alternate between runs of recorded and bypassed blocks.
            if ((block++ / 5) % 2 == 0)
                bypass.write (piece);
            else
            {
                bypass.process (piece);
                std::fill (bypassed.begin() + start, bypassed.begin() + start + n, true);
            }
            start += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                // A recorded sample must be unchanged and a bypassed one must equal the input
                // delay samples earlier. The first delay samples are silent because the line
                // starts empty; with delay 1000, that means samples 0 to 999.
                const auto expected = ! bypassed[size_t (i)] ? input.getSample (ch, i)
                                      : i >= delay           ? input.getSample (ch, i - delay)
                                                             : 0.0f;
                ASSERT_EQ (signal.getSample (ch, i), expected) << "delay " << delay << ", channel " << ch << ", sample " << i;
            }
    }
}

// Without prepare, or with a delay of 0, process leaves the block as it is. After reset the
// recorded audio is gone: the first 64 outputs are silent and output 64 equals input 0.
TEST (BypassDelay, NoDelayOrNoPreparePassesThroughAndResetEmptiesIt)
{
    const auto input = noise (512, testSeed());

    BypassDelay unprepared, zero;
    zero.prepare (2, 0);
    for (auto* bypass : { &unprepared, &zero })
    {
        auto signal = input;
        bypass->process (signal);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (signal.getSample (1, i), input.getSample (1, i)) << "sample " << i;
    }

    BypassDelay bypass;
    bypass.prepare (2, 64);
    bypass.write (input);
    bypass.reset();
    auto signal = input;
    bypass.process (signal);
    EXPECT_EQ (signal.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (signal.getSample (0, 64), input.getSample (0, 0));
}

// Only two channels are prepared. Channels 0 and 1 are delayed by 10 samples, so sample 5 of
// channel 0 is silent and sample 12 of channel 1 holds its constant, while channel 2 is left
// untouched.
TEST (BypassDelay, ChannelsBeyondThePreparedOnesPassUnchanged)
{
    BypassDelay bypass;
    bypass.prepare (2, 10);
    juce::AudioBuffer<float> buffer (3, 32);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (ch, i, float (ch + 1));
    bypass.process (buffer);
    EXPECT_EQ (buffer.getSample (0, 5), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 12), 2.0f);
    EXPECT_EQ (buffer.getSample (2, 5), 3.0f);
}

// Inside the AllocationCounter scope, eight rounds of write and process on 4096-sample blocks,
// followed by a reset, must make no heap allocation; prepare runs before the scope begins.
TEST (BypassDelay, RecordingAndProcessingAllocateNothing)
{
    BypassDelay bypass;
    bypass.prepare (2, 176);
    auto block = noise (4096, testSeed());

    korva::test::AllocationCounter::Scope scope;
    for (int i = 0; i < 8; ++i)
    {
        bypass.write (block);
        bypass.process (block);
    }
    bypass.reset();
    EXPECT_EQ (scope.allocations(), 0u);
}
} // namespace
