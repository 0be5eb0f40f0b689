#pragma once

#include <cstdint>

namespace KorvaNoise
{
/** Rate of every recording. */
constexpr double sampleRate = 44100.0;

/** sin (2 pi turns) and cos (2 pi turns) from basic IEEE arithmetic only, so that every platform
    and library version renders the same bits (libm's sin and cos may differ in the last place). */
double sinTurns (double turns) noexcept;
double cosTurns (double turns) noexcept;

/** 2^x from basic arithmetic, for the same reason. */
double powerOfTwo (double x) noexcept;
double decibelsToGain (double decibels) noexcept;

/** The whole number of cycles per loop of `frames` samples that comes closest to nominalHz
    (at least one): a component with that many cycles wraps without a step. */
int64_t loopCycles (double nominalHz, int64_t frames) noexcept;

/** The frequency that `cycles` per loop give. */
double loopFrequency (int64_t cycles, int64_t frames) noexcept;

/** Phase in turns, in [0, 1), of a component with `cycles` per loop at loop position index
    (0 <= index < frames); exact integer reduction keeps long loops precise. */
double loopTurns (int64_t cycles, int64_t index, int64_t frames) noexcept;
} // namespace KorvaNoise
