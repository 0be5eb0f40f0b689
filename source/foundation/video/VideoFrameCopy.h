#pragma once

// The frame copy shared by the platform parts of VideoFrameReader.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

namespace Vostrel
{
/** Scales a picture of 32-bit pixels (blue, green, red, ignored byte in memory) into the whole
    of destination by nearest neighbour, setting alpha to 255. Source row r starts at
    topRow + r x pitch; the pitch is negative for a picture stored bottom-up. Does nothing for a
    missing source, a non-positive source size or a null destination. Allocates nothing. */
void copyFrameToImage (const std::uint8_t* topRow, int sourceWidth, int sourceHeight, int pitch, juce::Image& destination);

/** The top row of a picture in one contiguous block with the given stride: the block start, or
    for a negative stride (stored bottom-up) the last row in memory. */
const std::uint8_t* topRowOfContiguousFrame (const std::uint8_t* start, int height, int stride) noexcept;
} // namespace Vostrel
