#include "foundation/video/VideoFrameCopy.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace Vostrel
{
namespace
{
template <typename Pixel>
void scaleRows (const std::uint8_t* topRow, std::uint64_t sw, std::uint64_t sh, int pitch, juce::Image::BitmapData& pixels)
{
    const auto dw = static_cast<std::uint64_t> (pixels.width);
    const auto dh = static_cast<std::uint64_t> (pixels.height);

    for (int y = 0; y < pixels.height; ++y)
    {
        const auto sourceRow = std::min (sh - 1, (sh * static_cast<std::uint64_t> (y)) / dh);
        const auto* source = topRow + static_cast<std::ptrdiff_t> (sourceRow) * pitch;
        auto* out = pixels.getLinePointer (y);

        for (int x = 0; x < pixels.width; ++x, out += pixels.pixelStride)
        {
            const auto sourceColumn = std::min (sw - 1, (sw * static_cast<std::uint64_t> (x)) / dw);
            const auto* pixel = source + sourceColumn * 4;
            reinterpret_cast<Pixel*> (out)->setARGB (255, pixel[2], pixel[1], pixel[0]);
        }
    }
}
} // namespace

void copyFrameToImage (const std::uint8_t* topRow, int sourceWidth, int sourceHeight, int pitch, juce::Image& destination)
{
    if (topRow == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destination.isNull())
        return;

    juce::Image::BitmapData pixels (destination, juce::Image::BitmapData::writeOnly);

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
    if (stride >= 0 || height <= 0)
        return start;

    return start + static_cast<std::ptrdiff_t> (height - 1) * std::abs (static_cast<std::ptrdiff_t> (stride));
}
} // namespace Vostrel
