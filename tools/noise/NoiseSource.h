#pragma once

#include <cstdint>

namespace KorvaNoise
{
/** Seeded random numbers addressed by loop position rather than drawn in sequence: the value at
    an index is a SplitMix64 hash of (seed, index, draw), so a texture can revisit any stretch of
    its loop (the warm-up before the start) and see the same noise. Pure integer arithmetic: the
    same bits on every platform. */
class NoiseSource
{
public:
    explicit NoiseSource (uint64_t seed) noexcept;

    /** 64 random bits; `draw` tells apart several values taken at one index (0..3). */
    uint64_t bits (int64_t index, unsigned draw = 0) const noexcept;

    /** Uniform in [0, 1), 53 bits. */
    double uniform (int64_t index, unsigned draw = 0) const noexcept;

    /** Uniform in [-1, 1). */
    double bipolar (int64_t index, unsigned draw = 0) const noexcept;

    /** Zero mean, unit variance, bell-shaped (the Irwin-Hall sum of the four draws at index);
        the filters downstream make it Gaussian to the ear. Uses all four draws of the index. */
    double gaussian (int64_t index) const noexcept;

private:
    uint64_t base;
};
} // namespace KorvaNoise
