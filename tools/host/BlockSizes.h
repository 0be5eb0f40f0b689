#pragma once

#include <cstdint>
#include <random>

namespace korva::host
{
/** The lengths of the blocks a host delivers: one fixed size, or random sizes from 1 to a
    maximum drawn from a seed, the same on every run with that seed. */
class BlockSizes
{
public:
    static BlockSizes fixed (int size);
    static BlockSizes random (int maximum, std::uint32_t seed);

    /** The length of the next block, at most `remaining` (which is at least 1). */
    int next (int remaining);

    bool isRandom() const noexcept { return randomSizes; }

private:
    BlockSizes (int size, bool randomSizes, std::uint32_t seed);

    int size;
    bool randomSizes;
    std::mt19937 rng;
};
} // namespace korva::host
