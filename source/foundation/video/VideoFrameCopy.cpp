/*
 * Scales a picture of 32-bit blue-green-red pixels into a JUCE image by nearest neighbour.
 * copyFrameToImage checks its inputs, locks the image's pixels and picks scaleRows for ARGB or RGB
 * images. scaleRows steps one NearestIndex down the source rows; for each output row it either
 * copies the output row above or calls scaleRow, which steps a second NearestIndex across the
 * columns. topRowOfContiguousFrame gives row 0 of a bottom-up buffer, so every source can be
 * walked with a signed pitch.
 */
#include "foundation/video/VideoFrameCopy.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Vostrel
{
namespace
{
/** Walks floor(sourceSize x i / destSize) for i = 0, 1, 2 ... without a division per step, so
    that it picks exactly the pixels the rule names. */
class NearestIndex
{
public:
    // Splits sourceSize/destSize into a whole step and a remainder step; for source 5 and dest 3:
    // step 1, remainderStep 2, divisor 3. The walk then gives 0, 1 (remainder 2), and 3 (remainder
    // 4 minus 3 leaves 1), which is floor(5i/3). destSize must not be 0.
    NearestIndex (std::uint64_t sourceSize, std::uint64_t destSize) noexcept
        : last (sourceSize - 1),
          step (sourceSize / destSize),
          remainderStep (sourceSize % destSize),
          divisor (destSize)
    {}

    std::uint64_t get() const noexcept { return std::min (last, index); }

    void advance() noexcept
    {
        // Keeps index = floor(sourceSize·i/destSize) and remainder = (sourceSize·i) mod destSize
        // after the i-th advance.
        index += step;
        remainder += remainderStep;
        if (remainder >= divisor)
        {
            remainder -= divisor;
            ++index;
        }
    }

private:
    std::uint64_t last, step, remainderStep, divisor;
    std::uint64_t index = 0, remainder = 0;
};

// Where JUCE's ARGB pixel has the source's byte order, a pixel is one 32-bit word with the top
// byte (alpha) set.
constexpr bool argbMatchesSource =
    juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2 && juce::PixelARGB::indexA == 3;

template <typename Pixel>
void scaleRow (const std::uint8_t* source, std::uint64_t sw, int destWidth, int pixelStride, std::uint8_t* out)
{
    NearestIndex column (sw, static_cast<std::uint64_t> (destWidth));

    // The word copy runs only where JUCE's ARGB byte order equals the source's and the destination
    // pixels are packed four bytes apart.
    if constexpr (std::is_same_v<Pixel, juce::PixelARGB> && argbMatchesSource)
    {
        if (pixelStride == 4)
        {
            for (int x = 0; x < destWidth; ++x, column.advance())
            {
                std::uint32_t word;
                // memcpy moves the word at any alignment, without reading one type through
                // another.
                std::memcpy (&word, source + column.get() * 4, 4);
                // The source's ignored fourth byte is the word's top byte, which here is alpha; it
                // becomes 255.
                word |= 0xff000000u;
                std::memcpy (out + static_cast<std::size_t> (x) * 4, &word, 4);
            }
            return;
        }
    }

    for (int x = 0; x < destWidth; ++x, out += pixelStride, column.advance())
    {
        // Source bytes are blue, green, red, so pixel[2] is red and pixel[0] is blue.
        const auto* pixel = source + column.get() * 4;
        // For PixelRGB setARGB has no alpha to store, so the 255 is dropped.
        reinterpret_cast<Pixel*> (out)->setARGB (255, pixel[2], pixel[1], pixel[0]);
    }
}

template <typename Pixel>
void scaleRows (const std::uint8_t* topRow, std::uint64_t sw, std::uint64_t sh, int pitch, juce::Image::BitmapData& pixels)
{
    // Rows follow the same floor rule as columns: with 2 source rows scaled to 4, the output rows
    // take source rows 0, 0, 1, 1.
    NearestIndex row (sh, static_cast<std::uint64_t> (pixels.height));
    const auto rowBytes = static_cast<std::size_t> (pixels.width) * static_cast<std::size_t> (pixels.pixelStride);
    std::uint64_t previousRow = 0;

    for (int y = 0; y < pixels.height; ++y, row.advance())
    {
        const auto sourceRow = row.get();
        auto* out = pixels.getLinePointer (y);

        // An enlarged picture repeats rows: the row above already holds this one.
        if (y > 0 && sourceRow == previousRow)
            std::memcpy (out, pixels.getLinePointer (y - 1), rowBytes);
        else
            scaleRow<Pixel> (topRow + static_cast<std::ptrdiff_t> (sourceRow) * pitch, sw, pixels.width, pixels.pixelStride, out);

        // Remembered so that the next output row can detect a repeat.
        previousRow = sourceRow;
    }
}
} // namespace

void copyFrameToImage (const std::uint8_t* topRow, int sourceWidth, int sourceHeight, int pitch, juce::Image& destination)
{
    // A null image or an empty source has nothing to copy, and NearestIndex needs a source size of
    // at least 1.
    if (topRow == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destination.isNull())
        return;

    // writeOnly: the old contents of the image are not read.
    juce::Image::BitmapData pixels (destination, juce::Image::BitmapData::writeOnly);

    // A zero destination width or height would make NearestIndex divide by zero.
    if (pixels.width <= 0 || pixels.height <= 0)
        return;

    const auto sw = static_cast<std::uint64_t> (sourceWidth);
    const auto sh = static_cast<std::uint64_t> (sourceHeight);

    // A single-channel image cannot take the colours and is left alone.
    if (pixels.pixelFormat == juce::Image::ARGB)
        scaleRows<juce::PixelARGB> (topRow, sw, sh, pitch, pixels);
    else if (pixels.pixelFormat == juce::Image::RGB)
        scaleRows<juce::PixelRGB> (topRow, sw, sh, pitch, pixels);
}

const std::uint8_t* topRowOfContiguousFrame (const std::uint8_t* start, int height, int stride) noexcept
{
    // A non-negative stride means top-down storage, so the start is already row 0.
    if (stride >= 0 || height <= 0)
        return start;

    // A bottom-up picture has its top row last in memory; for height 3 and stride -400 that is
    // start + 800, and topRow + r × (-400) then walks back through the buffer.
    return start + static_cast<std::ptrdiff_t> (height - 1) * std::abs (static_cast<std::ptrdiff_t> (stride));
}
} // namespace Vostrel
