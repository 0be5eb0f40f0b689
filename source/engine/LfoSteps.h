#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>

/** The scalar steps of the oscillator that both Lfo and LfoLanes take, so that a lane and its
    oscillator run the same code wherever a lane leaves the vector path. */
namespace LfoSteps
{
/** Moves the framework's generator on by n draws in about log2 n steps: its 48-bit linear
    congruential step, composed with itself by squaring. */
inline void skipDraws (juce::Random& random, std::uint64_t n) noexcept
{
    if (n == 0)
        return;

    constexpr std::uint64_t mask = (std::uint64_t { 1 } << 48) - 1;
    std::uint64_t multiplier = 0x5deece66d, increment = 11;
    std::uint64_t a = 1, c = 0;
    for (; n != 0; n >>= 1)
    {
        if ((n & 1) != 0)
        {
            a = (a * multiplier) & mask;
            c = (c * multiplier + increment) & mask;
        }
        increment = ((multiplier + 1) * increment) & mask;
        multiplier = (multiplier * multiplier) & mask;
    }
    random.setSeed ((juce::int64) ((a * (std::uint64_t) random.getSeed() + c) & mask));
}

// Exact for |x| < 2^31, without a library call.
inline float floorOf (float x) noexcept
{
    const float t = (float) (int) x;
    return t > x ? t - 1.0f : t;
}

// Nearest integer, halves away from zero, for 0 <= x < 2^31.
inline int roundHalfUp (float x) noexcept
{
    const int t = (int) x;
    return x - (float) t >= 0.5f ? t + 1 : t;
}

// One cycle up, for a phase a negative rate took just below 0. A step smaller than the float
// spacing below 1 would round up to exactly 1; that is the same point of the cycle as 0.
inline float wrappedUp (float phase) noexcept
{
    const float up = phase + 1.0f;
    return up < 1.0f ? up : 0.0f;
}

inline float bipolarDraw (juce::Random& random) noexcept
{
    return 2.0f * random.nextFloat() - 1.0f;
}

inline float levelDraw (juce::Random& random) noexcept
{
    return std::abs (2.0f * random.nextFloat() - 1.0f);
}

/** The own phase one step on, wrapped once into the cycle. */
inline float advanced (float phase, float step) noexcept
{
    phase += step;
    if (phase >= 1.0f)
        return phase - 1.0f;
    return phase < 0.0f ? wrappedUp (phase) : phase;
}

inline float limited (float value, float low, float high) noexcept
{
    return value < low ? low : (value > high ? high : value);
}

/** A warble slope: a bipolar draw of amplitude 4. */
inline float warbleSlope (juce::Random& random) noexcept
{
    return 4.0f * (2.0f * random.nextFloat() - 1.0f);
}
} // namespace LfoSteps
