/*
 * Computes sine, cosine and powers of two from basic arithmetic only, and the whole-cycle phase
 * arithmetic for components that wrap exactly at the loop's end.
 */
#include "noise/LoopMath.h"

#include <cmath>

namespace KorvaNoise
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
constexpr double ln2 = 0.693147180559945309417232121458;

/** sin x for |x| <= pi/2: Taylor series to x^21 (truncation below 1e-18), evaluated by Horner. */
double sinQuadrant (double x) noexcept
{
    const double x2 = x * x;
    double sum = 1.0 / 51090942171709440000.0; // 1/21!
    sum = sum * -x2 + 1.0 / 121645100408832000.0;
    sum = sum * -x2 + 1.0 / 355687428096000.0;
    sum = sum * -x2 + 1.0 / 1307674368000.0;
    sum = sum * -x2 + 1.0 / 6227020800.0;
    sum = sum * -x2 + 1.0 / 39916800.0;
    sum = sum * -x2 + 1.0 / 362880.0;
    sum = sum * -x2 + 1.0 / 5040.0;
    sum = sum * -x2 + 1.0 / 120.0;
    sum = sum * -x2 + 1.0 / 6.0;
    sum = sum * -x2 + 1.0;
    return sum * x;
}
} // namespace

double sinTurns (double turns) noexcept
{
    double t = turns - std::round (turns); // [-0.5, 0.5]
    // Folds into the quarter where the series is exact. For example, 0.4 turns becomes 0.1, since
    // sin(0.8π) equals sin(0.2π).
    if (t > 0.25)
        t = 0.5 - t;
    else if (t < -0.25)
        t = -0.5 - t;
    return sinQuadrant (twoPi * t);
}

double cosTurns (double turns) noexcept
{
    return sinTurns (turns + 0.25);
}

double powerOfTwo (double x) noexcept
{
    // Splits x into whole and fraction. For example, 2.5 gives 2 and e^(0.5 ln 2) ≈ 1.414, and
    // ldexp returns about 5.657.
    const double whole = std::floor (x);
    const double y = (x - whole) * ln2; // [0, ln 2): e^y by Taylor to y^17, error below 1e-17
    double sum = 1.0;
    for (int n = 17; n >= 1; --n)
        sum = 1.0 + sum * y / n;
    return std::ldexp (sum, static_cast<int> (whole));
}

double decibelsToGain (double decibels) noexcept
{
    return powerOfTwo (decibels * (3.3219280948873623478703194294894 / 20.0)); // log2 (10) / 20
}

int64_t loopCycles (double nominalHz, int64_t frames) noexcept
{
    // For example, 50 Hz over 1000 frames rounds 1.13 cycles to 1, which loopFrequency turns into
    // 44.1 Hz.
    const auto cycles = static_cast<int64_t> (std::round (nominalHz * static_cast<double> (frames) / sampleRate));
    return cycles < 1 ? 1 : cycles;
}

double loopFrequency (int64_t cycles, int64_t frames) noexcept
{
    return static_cast<double> (cycles) * sampleRate / static_cast<double> (frames);
}

double loopTurns (int64_t cycles, int64_t index, int64_t frames) noexcept
{
    // The integer product mod frames is the phase's numerator. For example, cycles 3, index 5 and
    // frames 8 give 15 mod 8 = 7, or 0.875 turns.
    return static_cast<double> ((cycles % frames) * index % frames) / static_cast<double> (frames);
}
} // namespace KorvaNoise
