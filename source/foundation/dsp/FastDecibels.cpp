#include "foundation/dsp/FastDecibels.h"

#include "foundation/dsp/StereoPair.h"

#include <array>

namespace
{
constexpr int gainTableLast = FastDecibelTables::gainTableLast;
constexpr int mantissaTableSize = FastDecibelTables::mantissaTableSize;

struct GainTable
{
    GainTable() noexcept
    {
        // 10^((i/10 - 180)/20) as 2^(i x 0.1 log2(10)/20 - 180 log2(10)/20). The exponent is one
        // fused single-precision multiply-add: that is what puts entry 1800 (0 dB) at 1.0000008.
        for (int i = 0; i < gainTableLast; ++i)
            entries[size_t (i)] = std::exp2 (std::fma (0.01660964f, float (i), -29.897352f));

        entries[gainTableLast] = 999.9999f;
    }

    std::array<float, gainTableLast + 1> entries;
};

struct MantissaTable
{
    MantissaTable() noexcept
    {
        for (int i = 0; i < mantissaTableSize; ++i)
            entries[size_t (i)] = float (std::log2 (1.0 + double (i) / double (mantissaTableSize)));
    }

    std::array<float, mantissaTableSize> entries;
};
} // namespace

const FastDecibelTables& FastDecibelTables::get() noexcept
{
    static const GainTable gainTable;
    static const MantissaTable mantissaTable;
    static const FastDecibelTables tables { gainTable.entries.data(), mantissaTable.entries.data() };
    return tables;
}

float fastDecibelsToGain (float decibels) noexcept { return FastDecibelTables::get().decibelsToGain (decibels); }

float fastGainToDecibels (float gain) noexcept { return FastDecibelTables::get().gainToDecibels (gain); }

void FastDecibelTables::decibelsToGains (const float* decibels, float* out, int n) const noexcept
{
    int i = 0;
#if VOSTREL_STEREO_PAIR_SSE2
    const __m128i last = _mm_set1_epi32 (gainTableLast - 1);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 x = _mm_loadu_ps (decibels + i);
        if (_mm_movemask_ps (_mm_cmpge_ps (x, _mm_set1_ps (60.0f))) != 0)
        {
            // +60 dB and up take the power function: these four one by one.
            for (int k = i; k < i + 4; ++k)
                out[k] = decibelsToGain (decibels[k]);
            continue;
        }

        const __m128 inTable = _mm_cmpgt_ps (x, _mm_set1_ps (-180.0f)); // false for NaN as well
        const __m128 position = _mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (10.0f)), _mm_set1_ps (1800.0f));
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
        _mm_storeu_ps (out + i, _mm_and_ps (_mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a))), inTable));
    }
#endif
    for (; i < n; ++i)
        out[i] = decibelsToGain (decibels[i]);
}
