/*
 * Sums harmonics of one fundamental that fits the loop a whole number of times, each with a seeded
 * starting phase and an amplitude scaled to unit RMS.
 */
#include "noise/HarmonicHum.h"

#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"

#include <cmath>

namespace KorvaNoise
{
HarmonicHum::HarmonicHum (double nominalHz, std::initializer_list<double> amplitudes, int64_t loopFrames, uint64_t seed)
    : cycles (loopCycles (nominalHz, loopFrames)),
      frames (loopFrames)
{
    // Each sine's mean power is a²/2. For {1, 0.5} that gives 0.625, so scale is about 1.265.
    double power = 0.0;
    for (const double a : amplitudes)
        power += a * a / 2.0;

    const NoiseSource phases (seed);
    const double scale = 1.0 / std::sqrt (power);
    int64_t n = 0;
    for (const double a : amplitudes)
        harmonics.push_back ({ a * scale, phases.uniform (n++) });
}

double HarmonicHum::process (int64_t index, double deviationTurns) const noexcept
{
    // The deviation is multiplied by each harmonic's number below, so the harmonics follow the
    // fundamental.
    const double turns = loopTurns (cycles, index, frames) + deviationTurns;
    double sum = 0.0;
    double harmonic = 1.0;
    for (const auto& h : harmonics)
    {
        sum += h.amplitude * sinTurns (harmonic * turns + h.phase);
        harmonic += 1.0;
    }
    return sum;
}

double HarmonicHum::frequency() const noexcept
{
    return loopFrequency (cycles, frames);
}
} // namespace KorvaNoise
