/*
 * Counter-based random numbers. The seed is hashed once into base, and each (index, draw) pair
 * maps to its own counter, which is spread by the golden increment and hashed by the SplitMix64
 * finaliser. No state changes between calls, so positions can be asked for in any order.
 */
#include "noise/NoiseSource.h"

namespace KorvaNoise
{
namespace
{
constexpr uint64_t golden = 0x9E3779B97F4A7C15ull;

uint64_t mix (uint64_t z) noexcept
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

NoiseSource::NoiseSource (uint64_t seed) noexcept : base (mix (seed + golden)) {}

uint64_t NoiseSource::bits (int64_t index, unsigned draw) const noexcept
{
    // There are four counters per index, and draw is masked to 0..3, so draw 4 repeats draw 0.
    const auto counter = static_cast<uint64_t> (index) * 4u + (draw & 3u) + 1u;
    return mix (base + counter * golden);
}

double NoiseSource::uniform (int64_t index, unsigned draw) const noexcept
{
    return static_cast<double> (bits (index, draw) >> 11) * (1.0 / 9007199254740992.0); // 2^-53
}

double NoiseSource::bipolar (int64_t index, unsigned draw) const noexcept
{
    return 2.0 * uniform (index, draw) - 1.0;
}

double NoiseSource::gaussian (int64_t index) const noexcept
{
    const double sum = uniform (index, 0) + uniform (index, 1) + uniform (index, 2) + uniform (index, 3);
    return (sum - 2.0) * 1.7320508075688772935274463415059; // sqrt (12 / 4)
}
} // namespace KorvaNoise
