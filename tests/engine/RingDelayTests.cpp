// The ring delay against the framework's linear delay line it replaces: the same samples, bit
// for bit, for delays across the whole range including its ends and whole numbers.

#include "engine/RingDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
class RingDelayAgainstFramework : public ::testing::TestWithParam<int>
{};

TEST_P (RingDelayAgainstFramework, ReadsTheSameSamplesBitForBit)
{
    const int maximumDelay = GetParam();
    const auto seed = std::random_device {}();
    std::printf ("seed %u\n", seed);
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    std::uniform_real_distribution<float> delay (-0.5f, (float) maximumDelay + 0.5f);

    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> framework;
    framework.setMaximumDelayInSamples (maximumDelay);
    framework.prepare ({ 48000.0, 512, 1 });
    framework.reset();
    RingDelay ring;
    ring.prepare (maximumDelay);
#if JUCE_MAJOR_VERSION >= 8
    // JUCE 8's line keeps one slot more than 7's (at least 4 either way), so for maxima below 3 it
    // reports 2 where 7's, which the ring follows, reported 3; the reads over its range still agree.
    ASSERT_EQ (ring.getMaximumDelayInSamples(), std::max (3, framework.getMaximumDelayInSamples()));
#else
    ASSERT_EQ (ring.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());
#endif

    const float limit = (float) framework.getMaximumDelayInSamples();
    for (int n = 0; n < 20000; ++n)
    {
        float d = delay (engine);
        if (n % 5 == 0)
            d = std::round (d); // whole delays read one sample
        d = juce::jlimit (0.0f, limit, d); // as the owners pass them
        const float x = sample (engine);
        framework.pushSample (0, x);
        ring.pushSample (x);
        ASSERT_EQ (ring.popSample (d), framework.popSample (0, d)) << "sample " << n << ", delay " << d;
    }
}

INSTANTIATE_TEST_SUITE_P (RingDelay, RingDelayAgainstFramework, ::testing::Values (0, 1, 3, 882, 960));

// A reset skips clearing a line that nothing was pushed into since the last one; whichever way
// samples went in (one line, its cursor, or as the second line of a pair), a reset after them
// leaves only zeros, also when resets repeat in between.
TEST (RingDelay, ResetAfterAnyPushLeavesOnlyZeros)
{
    constexpr int maximumDelay = 64;
    const std::function<void (RingDelay&, RingDelay&)> pushes[] = {
        [] (RingDelay& a, RingDelay&) { a.pushSample (1.0f); },
        [] (RingDelay& a, RingDelay&) {
            auto c = a.cursor();
            c.push (1.0f);
            a.take (c);
        },
        [] (RingDelay& a, RingDelay& b) {
            auto c = b.pairWith (a);
            c.push (0.5f, 1.0f);
            b.take (c.first);
            a.take (c.first);
        },
    };

    for (size_t path = 0; path < std::size (pushes); ++path)
    {
        RingDelay a, b;
        a.prepare (maximumDelay);
        b.prepare (maximumDelay);
        a.reset();
        for (int n = 0; n < 3; ++n)
            pushes[path](a, b);
        a.reset();
        a.reset();

        a.pushSample (0.0f);
        for (int d = 0; d <= maximumDelay; ++d)
        {
            auto c = a.cursor();
            ASSERT_EQ (RingDelay::Cursor::read (c.samples, c.tap ((float) d)), 0.0f) << "path " << path << ", delay " << d;
        }
    }
}
} // namespace
