/*
 * Checks the loop maths helpers against the standard library and checks the noise source's
 * statistics. It covers sine and cosine measured in turns, powers of two, decibel gains, and how
 * frequencies are fitted to a whole number of cycles in a loop of given frames. It also checks
 * that noise values depend only on seed, index and draw number, not on the order they are read.
 */
#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KorvaNoise;

TEST (LoopMath, SineAndCosineOfTurnsMatchTheLibraryToRounding)
{
    const double twoPi = 6.283185307179586476925286766559;
    double worst = 0.0;
    for (int i = -20000; i <= 20000; ++i)
    {
        // Spread over many turns, including exact quarter turns and large arguments.
        const double turns = i * 0.0137 + (i % 7 == 0 ? 0.0 : 1e-3 * i);
        worst = std::max (worst, std::abs (sinTurns (turns) - std::sin (twoPi * turns)));
        worst = std::max (worst, std::abs (cosTurns (turns) - std::cos (twoPi * turns)));
    }
    // The library's argument 2 pi x turns itself loses precision with large turns.
    EXPECT_LT (worst, 1e-11);
    // Whole and half turns must give exactly zero, which sin (2 pi x) in floating point does not.
    EXPECT_EQ (sinTurns (0.0), 0.0);
    EXPECT_EQ (sinTurns (0.5), 0.0);
    EXPECT_EQ (sinTurns (3.0), 0.0);
    EXPECT_NEAR (sinTurns (0.25), 1.0, 1e-15);
    EXPECT_NEAR (sinTurns (-0.25), -1.0, 1e-15);
}

TEST (LoopMath, PowerOfTwoAndDecibelsMatchTheLibrary)
{
    for (double x = -60.0; x <= 60.0; x += 0.173)
        EXPECT_NEAR (powerOfTwo (x) / std::exp2 (x), 1.0, 1e-14) << x;
    EXPECT_EQ (powerOfTwo (3.0), 8.0);
    EXPECT_EQ (powerOfTwo (-2.0), 0.25);
    for (double db = -120.0; db <= 40.0; db += 0.37)
        EXPECT_NEAR (decibelsToGain (db) / std::pow (10.0, db / 20.0), 1.0, 1e-13) << db;
}

TEST (LoopMath, ComponentsFitWholeCyclesIntoTheLoop)
{
    EXPECT_EQ (loopCycles (50.0, 44100), 50);
    // 0.55 Hz over 469816 / 44100 = 10.653 s is 5.86 cycles, which rounds up to 6.
    EXPECT_EQ (loopCycles (0.55, 469816), 6); // 10.65 s
    EXPECT_EQ (loopCycles (0.001, 44100), 1); // never zero: something must move
    EXPECT_DOUBLE_EQ (loopFrequency (6, 469816), 6 * 44100.0 / 469816);

    // Across the wrap the phase advances by one ordinary step.
    const int64_t frames = 1837167, cycles = loopCycles (59.94, frames);
    const double step = static_cast<double> (cycles) / static_cast<double> (frames);
    EXPECT_EQ (loopTurns (cycles, 0, frames), 0.0);
    const double last = loopTurns (cycles, frames - 1, frames);
    // Adding one step to the last frame's phase must land on a whole turn, so frame 0 follows
    // without a jump.
    EXPECT_NEAR (std::fmod (last + step, 1.0), 0.0, 1e-12);
    EXPECT_NEAR (loopTurns (cycles, 1, frames), step, 1e-15);
}

TEST (NoiseSource, IsAFunctionOfSeedIndexAndDraw)
{
    const NoiseSource a (7), b (7), other (8);
    // Read in different orders: the same values.
    const double forwards = a.uniform (1000, 2);
    for (int64_t i = 0; i < 5000; ++i)
        b.uniform (i);
    EXPECT_EQ (b.uniform (1000, 2), forwards);
    // A different draw number or a different seed at the same index must give a different value.
    EXPECT_NE (a.uniform (1000, 1), forwards);
    EXPECT_NE (other.uniform (1000, 2), forwards);
}

TEST (NoiseSource, DrawsUniformAndUnitVarianceValues)
{
    const NoiseSource source (0x1234);
    constexpr int n = 400000;
    double sum = 0.0, sumSquares = 0.0, gaussianSum = 0.0, gaussianSquares = 0.0, cross = 0.0;
    double lowest = 1.0, highest = 0.0;
    for (int64_t i = 0; i < n; ++i)
    {
        const double u = source.uniform (i);
        sum += u;
        sumSquares += u * u;
        lowest = std::min (lowest, u);
        highest = std::max (highest, u);
        // Pairing each index with the next estimates the lag-one correlation of the gaussian
        // draws.
        const double g = source.gaussian (i), next = source.gaussian (i + 1);
        gaussianSum += g;
        gaussianSquares += g * g;
        cross += g * next;
    }
    EXPECT_NEAR (sum / n, 0.5, 0.003);
    // E[u^2] - 0.25 is the variance, which is 1/12 for a uniform on [0, 1).
    EXPECT_NEAR (sumSquares / n - 0.25, 1.0 / 12.0, 0.002);
    EXPECT_GE (lowest, 0.0);
    EXPECT_LT (highest, 1.0);
    EXPECT_NEAR (gaussianSum / n, 0.0, 0.01);
    EXPECT_NEAR (gaussianSquares / n, 1.0, 0.01);
    EXPECT_NEAR (cross / n, 0.0, 0.01) << "neighbouring values are correlated";
}
