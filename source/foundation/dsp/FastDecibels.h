#pragma once

#include "foundation/dsp/StereoPair.h"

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
        // Entry 0 is above 0, so this also catches 0, negative gains and NaN.
        if (! (gain >= gains[0]))
            return std::numeric_limits<float>::lowest();

        if (gain > gains[gainTableLast])
            return 20.0f * std::log10 (gain);

        std::uint32_t bits;
        std::memcpy (&bits, &gain, sizeof (bits));
        const int exponent = int ((bits >> 23) & 0xffu) - 127;
        const auto mantissa = (bits >> (23 - mantissaBits)) & (mantissaTableSize - 1);

        return (float (exponent) + mantissaLogs[mantissa]) * 6.0206f;
    }

#if VOSTREL_STEREO_PAIR_SSE2
    /** decibelsToGain of each lane, the same arithmetic element for element. */
    __m128 decibelsToGain (__m128 decibels) const noexcept
    {
        if (_mm_movemask_ps (_mm_cmpge_ps (decibels, _mm_set1_ps (60.0f))) != 0)
            return eachLane (decibels, [this] (float x) { return decibelsToGain (x); }); // the power function

        const __m128 inTable = _mm_cmpgt_ps (decibels, _mm_set1_ps (-180.0f)); // false for NaN as well
        const __m128 position = _mm_add_ps (_mm_mul_ps (decibels, _mm_set1_ps (10.0f)), _mm_set1_ps (1800.0f));
        const __m128i last = _mm_set1_epi32 (gainTableLast - 1);
        __m128i index = _mm_cvttps_epi32 (position);
        const __m128i over = _mm_cmpgt_epi32 (index, last);
        index = _mm_or_si128 (_mm_and_si128 (over, last), _mm_andnot_si128 (over, index));
        // The lanes below the table read entry 0; their result is replaced by 0 below.
        index = _mm_and_si128 (index, _mm_castps_si128 (inTable));
        const __m128 fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (index));

        alignas (16) int k[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (k), index);
        const __m128 a = _mm_setr_ps (gains[k[0]], gains[k[1]], gains[k[2]], gains[k[3]]);
        const __m128 b = _mm_setr_ps (gains[k[0] + 1], gains[k[1] + 1], gains[k[2] + 1], gains[k[3] + 1]);
        return _mm_and_ps (_mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a))), inTable);
    }

    /** gainToDecibels of each lane, the same arithmetic element for element. */
    __m128 gainToDecibels (__m128 gain) const noexcept
    {
        if (_mm_movemask_ps (_mm_cmpgt_ps (gain, _mm_set1_ps (gains[gainTableLast]))) != 0)
            return eachLane (gain, [this] (float x) { return gainToDecibels (x); }); // the logarithm

        // Not below entry 0, which is above 0: false for 0, negative gains and NaN as well.
        const __m128 inTable = _mm_cmpge_ps (gain, _mm_set1_ps (gains[0]));
        const __m128i bits = _mm_castps_si128 (gain);
        const __m128i exponent =
            _mm_sub_epi32 (_mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (0xff)), _mm_set1_epi32 (127));
        const __m128i mantissa = _mm_and_si128 (_mm_srli_epi32 (bits, 23 - mantissaBits), _mm_set1_epi32 (mantissaTableSize - 1));

        alignas (16) int m[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (m), mantissa);
        const __m128 logs = _mm_setr_ps (mantissaLogs[m[0]], mantissaLogs[m[1]], mantissaLogs[m[2]], mantissaLogs[m[3]]);
        const __m128 decibels = _mm_mul_ps (_mm_add_ps (_mm_cvtepi32_ps (exponent), logs), _mm_set1_ps (6.0206f));
        return _mm_or_ps (_mm_and_ps (inTable, decibels),
                          _mm_andnot_ps (inTable, _mm_set1_ps (std::numeric_limits<float>::lowest())));
    }

private:
    template <typename Convert>
    static __m128 eachLane (__m128 x, Convert convert) noexcept
    {
        alignas (16) float v[4];
        _mm_store_ps (v, x);
        return _mm_setr_ps (convert (v[0]), convert (v[1]), convert (v[2]), convert (v[3]));
    }
#endif
};
