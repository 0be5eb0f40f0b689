/*
 * Sums sinusoids that each complete a whole number of cycles per loop, so value and integral both
 * repeat exactly every loop. The constructor gives each partial its cycle count, a phase in turns
 * drawn from one seeded source (one uniform draw per component, in order), and its period.
 */
#include "noise/LoopWander.h"

#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"

namespace KorvaNoise
{
LoopWander::LoopWander (std::initializer_list<Component> components, int64_t loopFrames, uint64_t seed) : frames (loopFrames)
{
    const NoiseSource phases (seed);
    int64_t n = 0;
    for (const auto& component : components)
    {
        const auto cycles = loopCycles (component.nominalHz, frames);
        partials.push_back ({ cycles, component.weight, phases.uniform (n++), 1.0 / loopFrequency (cycles, frames) });
    }
}

double LoopWander::value (int64_t index) const noexcept
{
    double sum = 0.0;
    for (const auto& p : partials)
        sum += p.weight * sinTurns (loopTurns (p.cycles, index, frames) + p.phase);
    return sum;
}

double LoopWander::integral (int64_t index) const noexcept
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    double sum = 0.0;
    for (const auto& p : partials)
        sum -= p.weight * p.period / twoPi * cosTurns (loopTurns (p.cycles, index, frames) + p.phase);
    return sum;
}
} // namespace KorvaNoise
