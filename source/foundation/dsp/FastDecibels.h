#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

/** Per-sample conversions between linear gain and decibels that avoid the library power and
    logarithm in the common range: fastDecibelsToGain interpolates a table of gains at 0.1 dB
    steps from -180 dB to +60 dB; fastGainToDecibels looks the mantissa's logarithm up in a
    1024-entry table. Both tables are built once on first use (thread-safe, no heap), so both
    functions may be called from any thread and allocate nothing.
*/

/** 0 at -180 dB or lower (and for NaN); 10^(dB/20) through the power function from +60 dB up. */
float fastDecibelsToGain (float decibels) noexcept;

/** The lowest finite float (no level at all) for gains that are not above 0 or below -180 dB
    (and for NaN); 20 log10(x) through the library above a gain of 999.9999. Truncating the
    mantissa puts results up to about 0.0085 dB below the exact value. */
float fastGainToDecibels (float gain) noexcept;

/** The two tables behind the functions above, for loops that convert a value per sample: taken
    once before the loop, their inline conversions are the functions themselves (which call them),
    without the call and the first-use check. */
struct FastDecibelTables
{
    static constexpr int gainTableLast = 2400; // -180 dB + 2400 x 0.1 dB = +60 dB
    static constexpr int mantissaBits = 10;
    static constexpr int mantissaTableSize = 1 << mantissaBits;

    const float* gains; // gainTableLast + 1 entries
    const float* mantissaLogs; // mantissaTableSize entries

    static const FastDecibelTables& get() noexcept;

    float decibelsToGain (float decibels) const noexcept
    {
        if (! (decibels > -180.0f))
            return 0.0f;

        if (decibels >= 60.0f)
            return std::exp2 (decibels * 0.1660964f);

        const float position = decibels * 10.0f + 1800.0f;

        // Just below +60 dB the position can round up to the last entry itself; interpolating
        // from the one before keeps the read inside the table.
        const int index = std::min (int (position), gainTableLast - 1);
        const float fraction = position - float (index);
        return gains[index] + fraction * (gains[index + 1] - gains[index]);
    }

    /** decibelsToGain of each of n values into out (which may be decibels itself): the same
        arithmetic for every element, four at a time in SSE2 registers where there are any. */
    void decibelsToGains (const float* decibels, float* out, int n) const noexcept;

    float gainToDecibels (float gain) const noexcept
    {
        if (! (gain > 0.0f) || gain < gains[0])
            return std::numeric_limits<float>::lowest();

        if (gain > gains[gainTableLast])
            return 20.0f * std::log10 (gain);

        std::uint32_t bits;
        std::memcpy (&bits, &gain, sizeof (bits));
        const int exponent = int ((bits >> 23) & 0xffu) - 127;
        const auto mantissa = (bits >> (23 - mantissaBits)) & (mantissaTableSize - 1);

        return (float (exponent) + mantissaLogs[mantissa]) * 6.0206f;
    }
};
