#include "foundation/dsp/BypassFadeOut.h"

#include "foundation/dsp/DspTestSupport.h"
#include "support/AllocationCounter.h"

namespace
{
using korva::test::blockLayouts;
using korva::test::seededNoise;
using korva::test::testSeed;

constexpr int fade = 4, total = 32;

/** Runs total samples of dry (channel 1 the negated channel 0) in blocks of the given sizes
    through a fade-out around a stand-in for processing (a gain) and for the bypassed path (the
    block as it came). A fade starts at startAt (-1: none), where a block is cut if none begins.
    Returns channel ch of the output. */
std::vector<float> run (const std::vector<int>& sizes, const std::vector<float>& dry, float gain, int startAt, int ch)
{
    BypassFadeOut fadeOut;
    fadeOut.prepare (2, fade);

    std::vector<float> out;
    std::vector<int> starts;
    if (startAt >= 0)
        starts.push_back (startAt);
    korva::test::runBlocks (
        sizes, starts, [&] (int) { fadeOut.start(); },
        [&] (int start, int n) {
            juce::AudioBuffer<float> block (2, n);
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, dry.data() + start, n, c == 0 ? 1.0f : -1.0f);

            auto kept = fadeOut.keep (block);
            kept.applyGain (gain);
            fadeOut.mix (block);

            out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + n);
        });
    return out;
}

// From a start the output glides linearly from the processed signal to the bypassed one over
// the fade and is the bypassed signal alone afterwards; without a start the bypassed signal
// passes untouched. The
// same for any block layout and on both channels.
TEST (BypassFadeOut, GlidesFromTheProcessedToTheBypassedSignal)
{
    const auto dry = seededNoise (total, testSeed());
    // The processed signal's share from the start on: 4/5 ... 1/5, then none.
    const std::vector<float> share { 0.8f, 0.6f, 0.4f, 0.2f };
    constexpr float gain = 3.0f;

    for (const int startAt : { 0, 9 })
        for (const auto& [name, sizes] : blockLayouts (total))
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto out = run (sizes, dry, gain, startAt, ch);
                const float sign = ch == 0 ? 1.0f : -1.0f;
                for (int i = 0; i < total; ++i)
                {
                    const auto k = size_t (i);
                    const auto at = size_t (i - startAt);
                    const float s = i < startAt ? 0.0f : (at < share.size() ? share[at] : 0.0f);
                    ASSERT_NEAR (out[k], sign * dry[k] * (1.0f - s + gain * s), 1.0e-6f)
                        << name << ", start " << startAt << ", channel " << ch << ", sample " << i;
                }
            }

    for (int i = 0; i < total; ++i)
        ASSERT_EQ (run ({ total }, dry, gain, -1, 0)[size_t (i)], dry[size_t (i)]) << "no start, sample " << i;
}

TEST (BypassFadeOut, ResetOrNoRoomKeepsNothingAndNothingAllocates)
{
    BypassFadeOut fadeOut, unprepared;
    fadeOut.prepare (2, 240);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    korva::test::AllocationCounter::Scope scope;
    fadeOut.start();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (fadeOut.keep (block).getNumSamples(), 64);
        fadeOut.mix (block);
    }
    EXPECT_EQ (fadeOut.keep (block).getNumSamples(), 48) << "what the fade still covers";
    fadeOut.mix (block);
    EXPECT_FALSE (fadeOut.isRunning());

    fadeOut.start();
    fadeOut.reset();
    EXPECT_EQ (fadeOut.keep (block).getNumSamples(), 0);

    unprepared.start();
    EXPECT_FALSE (unprepared.isRunning());
    EXPECT_EQ (unprepared.keep (block).getNumSamples(), 0);
    EXPECT_EQ (scope.allocations(), 0u);
}
} // namespace
