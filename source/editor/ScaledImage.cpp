#include "editor/ScaledImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace KorvaMini
{
namespace
{
/** The source pixels that each destination pixel covers along an axis, with their shares, kept
    in one array: pixel i takes count[i] shares from weights[offset[i]], starting at first[i]. */
struct Footprints
{
    std::vector<int> first, count, offset;
    std::vector<float> weights;
};

Footprints footprints (int destSize, int sourceSize, float scale, float shift)
{
    Footprints f;
    f.first.reserve ((size_t) destSize);
    f.count.reserve ((size_t) destSize);
    f.offset.reserve ((size_t) destSize);
    f.weights.reserve ((size_t) destSize * (size_t) (2 + (int) std::ceil (1.0f / scale)));
    for (int i = 0; i < destSize; ++i)
    {
        const double a = ((double) i - shift) / scale;
        const double b = ((double) i + 1.0 - shift) / scale;
        // Shares of the whole footprint, so that what lies outside the source counts as clear.
        const double length = b - a;
        const int first = std::max (0, (int) std::floor (a));
        const int last = std::min (sourceSize - 1, (int) std::ceil (b) - 1);
        f.first.push_back (first);
        f.offset.push_back ((int) f.weights.size());
        for (int k = first; k <= last; ++k)
        {
            const double overlap = std::min (b, (double) k + 1.0) - std::max (a, (double) k);
            f.weights.push_back (overlap > 0.0 ? (float) (overlap / length) : 0.0f);
        }
        f.count.push_back ((int) f.weights.size() - f.offset.back());
    }
    return f;
}

bool isClearRow (const juce::uint8* line, int width, int pixelStride)
{
    for (int x = 0; x < width; ++x, line += pixelStride)
        if (line[juce::PixelARGB::indexA] != 0)
            return false;
    return true;
}

/** The smallest rectangle holding every pixel that is not fully transparent; empty when none. */
juce::Rectangle<int> visibleBounds (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int top = 0, bottom = pixels.height;
    while (top < bottom && isClearRow (pixels.getLinePointer (top), pixels.width, pixels.pixelStride))
        ++top;
    while (bottom > top && isClearRow (pixels.getLinePointer (bottom - 1), pixels.width, pixels.pixelStride))
        --bottom;

    int left = pixels.width, right = 0;
    for (int y = top; y < bottom; ++y)
    {
        const auto* line = pixels.getLinePointer (y);
        for (int x = 0; x < left; ++x)
            if (line[(size_t) x * (size_t) pixels.pixelStride + juce::PixelARGB::indexA] != 0)
            {
                left = x;
                break;
            }
        for (int x = pixels.width; --x >= right;)
            if (line[(size_t) x * (size_t) pixels.pixelStride + juce::PixelARGB::indexA] != 0)
            {
                right = x + 1;
                break;
            }
    }
    return right > left ? juce::Rectangle<int> (left, top, right - left, bottom - top) : juce::Rectangle<int>();
}

/** The part of image inside area, as an image of its own. */
juce::Image copyOfArea (juce::Image image, juce::Rectangle<int> area)
{
    juce::Image result (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData in (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (out.getLinePointer (y), in.getLinePointer (y), (size_t) area.getWidth() * (size_t) in.pixelStride);
    return result;
}
} // namespace

juce::Image resampleByArea (const juce::Image& sourceImage, int destWidth, int destHeight, float scaleX, float scaleY,
                            float offsetX, float offsetY)
{
    if (sourceImage.isNull() || destWidth <= 0 || destHeight <= 0 || ! (scaleX > 0.0f) || ! (scaleY > 0.0f))
        return {};

    const auto source = sourceImage.convertedToFormat (juce::Image::ARGB);
    const int sw = source.getWidth(), sh = source.getHeight();
    const auto across = footprints (destWidth, sw, scaleX, offsetX);
    const auto down = footprints (destHeight, sh, scaleY, offsetY);

    juce::Image dest (juce::Image::ARGB, destWidth, destHeight, true);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (dest, juce::Image::BitmapData::writeOnly);

    // One source row resampled across; neighbouring destination rows share their boundary row.
    // The row's channels are widened to floats once, so that the sums over a footprint take all
    // four channels in one step; each channel still adds the same products in the same order.
    std::vector<float> row ((size_t) destWidth * 4), sum ((size_t) destWidth * 4), wide ((size_t) sw * 4);
    int rowInBuffer = -1;
    bool bufferedRowIsClear = true;
    auto resampleRow = [&] (int k) {
        if (k == rowInBuffer)
            return;
        rowInBuffer = k;
        const auto* line = in.getLinePointer (k);
        // Clear rows (the overlay's video window) add nothing.
        bufferedRowIsClear = isClearRow (line, sw, in.pixelStride);
        if (bufferedRowIsClear)
            return;

        for (int x = 0; x < sw; ++x)
            for (int ch = 0; ch < 4; ++ch)
                wide[(size_t) x * 4 + (size_t) ch] = (float) line[(size_t) x * (size_t) in.pixelStride + (size_t) ch];

        // Every channel of premultiplied pixels averages alike, whatever their order in memory.
        for (int i = 0; i < destWidth; ++i)
        {
            float c[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            const auto* pixel = wide.data() + (size_t) across.first[(size_t) i] * 4;
            const auto* w = across.weights.data() + across.offset[(size_t) i];
            for (int n = across.count[(size_t) i]; --n >= 0; ++w, pixel += 4)
                for (int ch = 0; ch < 4; ++ch)
                    c[ch] += *w * pixel[ch];
            std::copy (c, c + 4, row.data() + (size_t) i * 4);
        }
    };

    for (int j = 0; j < destHeight; ++j)
    {
        std::fill (sum.begin(), sum.end(), 0.0f);
        bool clear = true;
        const auto* w = down.weights.data() + down.offset[(size_t) j];
        for (int n = 0; n < down.count[(size_t) j]; ++n, ++w)
        {
            if (*w <= 0.0f)
                continue;
            resampleRow (down.first[(size_t) j] + n);
            if (bufferedRowIsClear)
                continue;
            clear = false;
            for (size_t v = 0; v < sum.size(); ++v)
                sum[v] += *w * row[v];
        }
        if (clear)
            continue;

        auto* target = out.getLinePointer (j);
        for (int i = 0; i < destWidth; ++i)
            for (int ch = 0; ch < 4; ++ch)
                target[(size_t) i * (size_t) out.pixelStride + (size_t) ch] =
                    (juce::uint8) juce::jlimit (0, 255, (int) (sum[(size_t) i * 4 + (size_t) ch] + 0.5f));
    }
    return dest;
}

ScaledImage ScaledImage::forRectangle (const juce::Image& source, juce::Rectangle<float> logicalArea, float scale)
{
    ScaledImage result;
    if (source.isNull() || logicalArea.isEmpty())
        return result;

    const auto device = logicalArea * scale;
    const auto left = (int) std::floor (device.getX()), top = (int) std::floor (device.getY());
    const auto right = (int) std::ceil (device.getRight()), bottom = (int) std::ceil (device.getBottom());

    result.pixelScale = scale;
    result.origin = { left, top };
    const auto whole = resampleByArea (source, right - left, bottom - top, device.getWidth() / (float) source.getWidth(),
                                       device.getHeight() / (float) source.getHeight(), device.getX() - (float) left,
                                       device.getY() - (float) top);

    // Fully transparent margins change nothing where they are drawn, yet every paint would
    // blend them: the overlay's clear window over the video is half of it.
    const auto visible = whole.isValid() ? visibleBounds (whole) : juce::Rectangle<int>();
    if (visible.isEmpty())
        return result;
    result.origin += visible.getPosition();
    result.image = visible == whole.getBounds() ? whole : copyOfArea (whole, visible);
    return result;
}

ScaledImage ScaledImage::forTurning (const juce::Image& source, float scaleX, float scaleY, float scale)
{
    ScaledImage result;
    if (source.isNull() || ! (scaleX > 0.0f) || ! (scaleY > 0.0f))
        return result;

    // Uniform here, as a turn commutes only with a uniform scale; the small difference between
    // the axes is applied after the turn, when drawing.
    const auto s = scaleX * scale;
    const auto exactWidth = s * (float) source.getWidth(), exactHeight = s * (float) source.getHeight();
    // A clear pixel all round, so that the turned edge is resampled against transparency.
    const auto width = (int) std::ceil (exactWidth) + 2, height = (int) std::ceil (exactHeight) + 2;

    result.pixelScale = scale;
    result.verticalStretch = scaleY / scaleX;
    result.image =
        resampleByArea (source, width, height, s, s, 0.5f * ((float) width - exactWidth), 0.5f * ((float) height - exactHeight));
    return result;
}

void ScaledImage::draw (juce::Graphics& g) const
{
    if (image.isNull())
        return;

    // Through a context of the scale it was made for, an integer translation: copied 1:1.
    g.drawImageTransformed (
        image, juce::AffineTransform::translation ((float) origin.x, (float) origin.y).scaled (1.0f / pixelScale), false);
}

void ScaledImage::drawTurned (juce::Graphics& g, juce::Point<float> centre, float angle) const
{
    if (image.isNull())
        return;

    g.drawImageTransformed (
        image,
        juce::AffineTransform::translation (-0.5f * (float) image.getWidth(), -0.5f * (float) image.getHeight())
            .rotated (angle)
            .scaled (1.0f / pixelScale, verticalStretch / pixelScale)
            .translated (centre),
        false);
}
} // namespace KorvaMini
