#pragma once

namespace KorvaMini
{
/** Holds a filter frequency 50 Hz under half the sample rate, as the low-pass bank holds its
    sections: at and above Nyquist the cookbook designs lose their stability and the fast sine
    and cosine leave their valid range. Frequencies below the limit pass unchanged, bit for bit.
    Callable from any thread. */
inline float holdBelowNyquist (float hz, double sampleRate) noexcept
{
    const double limit = sampleRate * 0.5 - 50.0;
    return limit > (double) hz ? hz : (float) limit;
}
} // namespace KorvaMini
