#include "foundation/dsp/FastDecibels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
constexpr int gainTableLast = 2400;       // -180 dB + 2400 x 0.1 dB = +60 dB
constexpr int mantissaBits = 10;
constexpr int mantissaTableSize = 1 << mantissaBits;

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

const GainTable& gainTable() noexcept
{
    static const GainTable table;
    return table;
}

const MantissaTable& mantissaTable() noexcept
{
    static const MantissaTable table;
    return table;
}
} // namespace

float fastDecibelsToGain (float decibels) noexcept
{
    if (! (decibels > -180.0f))
        return 0.0f;

    if (decibels >= 60.0f)
        return std::exp2 (decibels * 0.1660964f);

    const auto& table = gainTable().entries;
    const float position = decibels * 10.0f + 1800.0f;

    // Just below +60 dB the position can round up to the last entry itself; interpolating
    // from the one before keeps the read inside the table.
    const int index = std::min (int (position), gainTableLast - 1);
    const float fraction = position - float (index);
    return table[size_t (index)] + fraction * (table[size_t (index + 1)] - table[size_t (index)]);
}

float fastGainToDecibels (float gain) noexcept
{
    const auto& table = gainTable().entries;

    if (! (gain > 0.0f) || gain < table.front())
        return std::numeric_limits<float>::lowest();

    if (gain > table.back())
        return 20.0f * std::log10 (gain);

    std::uint32_t bits;
    std::memcpy (&bits, &gain, sizeof (bits));
    const int exponent = int ((bits >> 23) & 0xffu) - 127;
    const auto mantissa = size_t ((bits >> (23 - mantissaBits)) & (mantissaTableSize - 1));

    return (float (exponent) + mantissaTable().entries[mantissa]) * 6.0206f;
}
