#include "foundation/dsp/BypassHandover.h"

#include "foundation/dsp/DspTestSupport.h"
#include "support/AllocationCounter.h"

namespace
{
using korva::test::blockLayouts;
using korva::test::seededNoise;
using korva::test::testSeed;

constexpr int latency = 5, fade = 4, total = 64;

/** Runs total samples of dry (channel 1 the negated channel 0) through a hand-over around a
    stand-in for processing with that latency: a delay and a gain. A hand-over starts before the
    block that begins at startAt (-1: none). Returns channel ch of the output. */
std::vector<float> run (const std::vector<int>& sizes, const std::vector<float>& dry, float gain, int startAt, int ch)
{
    BypassDelay bypass, processing;
    bypass.prepare (2, latency);
    processing.prepare (2, latency);
    BypassHandover handover;
    handover.prepare (2, latency, fade);

    std::vector<float> out;
    int start = 0;
    for (int n : sizes)
    {
        juce::AudioBuffer<float> block (2, n);
        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, dry.data() + start, n, c == 0 ? 1.0f : -1.0f);
        if (start == startAt)
        {
            handover.start();
            processing.reset(); // the processing restarts from empty
        }

        handover.capture (bypass, block);
        handover.fadeIn (block);
        processing.process (block);
        block.applyGain (gain);
        handover.mix (block);

        out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + n);
        start += n;
    }
    return out;
}

// From a start the processing's input fades in linearly while the dry input, delayed by the
// latency, fills the complement: alone while the restarted processing still gives nothing, then
// with the weights the fade has not yet given to the processing. So a transparent processing
// gives an unbroken output, and one with a gain reaches it linearly. The same for any block
// layout and on both channels.
TEST (BypassHandover, FadesTheProcessingInAndFillsTheRestWithTheDelayedDrySignal)
{
    const auto seed = testSeed();
    const auto dry = seededNoise (total, seed);
    // The processing's share of the output from the start on: nothing during the latency, then
    // the fade-in (1/5 ... 4/5), then all.
    const std::vector<float> share { 0, 0, 0, 0, 0, 0.2f, 0.4f, 0.6f, 0.8f };

    for (const float gain : { 1.0f, 3.0f })
        for (const auto& [name, sizes] : blockLayouts (total))
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto out = run (sizes, dry, gain, 0, ch);
                const float sign = ch == 0 ? 1.0f : -1.0f;
                for (int i = latency; i < total; ++i)
                {
                    const auto k = size_t (i);
                    const float s = k < share.size() ? share[k] : 1.0f;
                    const float expected = sign * dry[size_t (i - latency)] * (1.0f - s + gain * s);
                    ASSERT_NEAR (out[k], expected, 1.0e-6f)
                        << name << ", gain " << gain << ", channel " << ch << ", sample " << i;
                }
            }
}

// A hand-over that starts later takes its dry samples from the input recorded before it, and
// without a start the processed signal passes untouched.
TEST (BypassHandover, LaterStartUsesTheRecordedInputAndNoStartChangesNothing)
{
    const auto dry = seededNoise (total, testSeed());
    const std::vector<int> sizes (8, 8);

    const auto later = run (sizes, dry, 3.0f, 24, 0);
    for (int i = 24; i < 24 + latency; ++i)
        ASSERT_EQ (later[size_t (i)], dry[size_t (i - latency)]) << "sample " << i;

    const auto never = run (sizes, dry, 3.0f, -1, 0);
    for (int i = latency; i < total; ++i)
        ASSERT_EQ (never[size_t (i)], 3.0f * dry[size_t (i - latency)]) << "sample " << i;
}

TEST (BypassHandover, ResetEndsItAndNothingAllocates)
{
    BypassDelay bypass;
    bypass.prepare (2, 176);
    BypassHandover handover;
    handover.prepare (2, 176, 240);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    korva::test::AllocationCounter::Scope scope;
    handover.start();
    for (int i = 0; i < 3; ++i)
    {
        handover.capture (bypass, block);
        handover.fadeIn (block);
        handover.mix (block);
    }
    EXPECT_TRUE (handover.isRunning());
    handover.reset();
    EXPECT_FALSE (handover.isRunning());

    block.setSample (0, 0, 1.0f);
    handover.capture (bypass, block);
    handover.fadeIn (block);
    handover.mix (block);
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_EQ (scope.allocations(), 0u);
}
} // namespace
