/*
 * Produces block lengths from either a fixed size or a seeded mt19937, clamping each length to the
 * samples left.
 */
#include "BlockSizes.h"

#include <algorithm>

namespace korva::host
{
// A size below 1 becomes 1, so next returns at least 1 whenever remaining is at least 1.
BlockSizes::BlockSizes (int sizeToUse, bool random, std::uint32_t seed)
    : size (std::max (1, sizeToUse)),
      randomSizes (random),
      rng (seed)
{}

BlockSizes BlockSizes::fixed (int size)
{
    return { size, false, 0 };
}

BlockSizes BlockSizes::random (int maximum, std::uint32_t seed)
{
    return { maximum, true, seed };
}

int BlockSizes::next (int remaining)
{
    const int n = randomSizes ? std::uniform_int_distribution<int> (1, size) (rng) : size;
    return std::min (n, remaining);
}
} // namespace korva::host
