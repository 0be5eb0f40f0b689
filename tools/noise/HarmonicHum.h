#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace KorvaNoise
{
/** Mains or motor hum: a fundamental with a whole number of cycles per loop and its harmonics at
    given relative amplitudes, with seeded starting phases; unit RMS. */
class HarmonicHum
{
public:
    /** amplitudes[h - 1] is the relative amplitude of harmonic h. */
    HarmonicHum (double nominalHz, std::initializer_list<double> amplitudes, int64_t frames, uint64_t seed);

    /** The hum at loop position index; deviationTurns shifts the fundamental's phase (a wandering
        speed), the harmonics follow it. */
    double process (int64_t index, double deviationTurns = 0.0) const noexcept;

    /** The fundamental actually used (the nearest whole number of cycles per loop). */
    double frequency() const noexcept;

private:
    struct Harmonic
    {
        double amplitude, phase;
    };

    std::vector<Harmonic> harmonics;
    int64_t cycles, frames;
};
} // namespace KorvaNoise
