/*
 * setParameters prewarps the cutoff into g = tan(pi fc / fs) and derives the damping k = 1/q and
 * the update coefficients. process advances both integrator states once per sample and derives
 * every response from them.
 */
#include "noise/StateVariableFilter.h"

#include "noise/LoopMath.h"

namespace KorvaNoise
{
void StateVariableFilter::setParameters (double cutoffHz, double q) noexcept
{
    const double turns = cutoffHz / (2.0 * sampleRate);
    const double g = sinTurns (turns) / cosTurns (turns); // tan (pi fc / fs)
    k = 1.0 / q;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

StateVariableFilter::Outputs StateVariableFilter::process (double x) noexcept
{
    const double v3 = x - state2;
    const double v1 = a1 * state1 + a2 * v3;
    const double v2 = state2 + a2 * state1 + a3 * v3;
    state1 = 2.0 * v1 - state1;
    state2 = 2.0 * v2 - state2;
    return { v2, v1, x - k * v1 - v2, k * v1 };
}
} // namespace KorvaNoise
