#pragma once

#include <cmath>

namespace Vostrel
{
/** The engines' decibel-to-gain conversion: 10^(dB/20) as a single-precision exp2, with
    -120 dB or lower (and NaN) meaning silence. Callable from any thread. */
inline float decibelsToGain (float decibels) noexcept
{
    return decibels > -120.0f ? std::exp2 (0.1660964f * decibels) : 0.0f;
}
} // namespace Vostrel
