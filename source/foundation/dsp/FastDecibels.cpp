/*
 * Builds the two lookup tables once, as function-local statics, and serves every conversion
 * through one shared FastDecibelTables that points into them. The free functions fetch that
 * instance on each call; decibelsToGains converts four values per SSE2 step where available and
 * finishes the rest singly.
 */
#include "foundation/dsp/FastDecibels.h"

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

        // The +60 dB entry is set directly; gainToDecibels sends any gain above it to the
        // logarithm.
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

float fastDecibelsToGain (float decibels) noexcept
{
    return FastDecibelTables::get().decibelsToGain (decibels);
}

float fastGainToDecibels (float gain) noexcept
{
    return FastDecibelTables::get().gainToDecibels (gain);
}

void FastDecibelTables::decibelsToGains (const float* decibels, float* out, int n) const noexcept
{
    int i = 0;
#if VOSTREL_STEREO_PAIR_SSE2
    // With n = 10, two vector steps cover 0 to 7 and the scalar loop takes 8 and 9.
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps (out + i, decibelsToGain (_mm_loadu_ps (decibels + i)));
#endif
    for (; i < n; ++i)
        out[i] = decibelsToGain (decibels[i]);
}
