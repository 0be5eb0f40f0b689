/*
 * Draws blurred shadows and glows through a floating-point coverage mask. A SoftMask is sized for
 * the blur and paths are rasterised into it and summed. Then blur runs three box passes over rows
 * and columns, and draw turns the values into an 8-bit alpha image tinted by a colour or gradient.
 * drawSoftShadow and drawInnerShadow run that sequence for a drop shadow and for a recess.
 */
#include "assets/SoftShadow.h"

#include <cmath>

namespace KorvaAssets
{
namespace
{
// Sliding-window average along one row (stride 1) or one column (stride = width). Samples beyond
// either end count as zero while the divisor stays 2*radius+1, so values fade near the edges; the
// mask's margin keeps shapes clear of that fade.
void boxBlurLine (float* data, int count, int stride, int radius, std::vector<float>& scratch)
{
    scratch.resize ((size_t) count);
    const float scale = 1.0f / (float) (2 * radius + 1);
    double sum = 0.0;
    // The window of sample 0 covers -radius..radius; only the part inside the line is summed.
    for (int i = 0; i <= radius && i < count; ++i)
        sum += data[i * stride];

    // Results go to scratch because writing in place would change samples the window still has to
    // subtract later.
    for (int i = 0; i < count; ++i)
    {
        scratch[(size_t) i] = (float) sum * scale;
        const int enter = i + radius + 1;
        const int leave = i - radius;
        if (enter < count)
            sum += data[enter * stride];
        if (leave >= 0)
            sum -= data[leave * stride];
    }

    for (int i = 0; i < count; ++i)
        data[i * stride] = scratch[(size_t) i];
}
} // namespace

SoftMask::SoftMask (juce::Rectangle<float> area, float maxSoftness)
{
    // The margin leaves room for the blurred tail: a softness of 30 gives ceil(96) + 2 = 98 pixels
    // on each side.
    const auto margin = (float) std::ceil (3.2f * juce::jmax (0.0f, maxSoftness)) + 2.0f;
    bounds = area.expanded (margin).getSmallestIntegerContainer();
    values.assign ((size_t) (bounds.getWidth() * bounds.getHeight()), 0.0f);
}

void SoftMask::addPath (const juce::Path& path, juce::Point<float> offset)
{
    addCoverage (coverageOf (path, offset), false);
}

void SoftMask::addOutsideOf (const juce::Path& path, juce::Point<float> offset)
{
    addCoverage (coverageOf (path, offset), true);
}

juce::Image SoftMask::coverageOf (const juce::Path& path, juce::Point<float> offset) const
{
    juce::Image coverage (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), true);
    juce::Graphics g (coverage);
    g.setColour (juce::Colours::white);
    g.fillPath (path, juce::AffineTransform::translation (offset.x - (float) bounds.getX(), offset.y - (float) bounds.getY()));
    return coverage;
}

void SoftMask::addCoverage (const juce::Image& coverage, bool inverted)
{
    const juce::Image::BitmapData data (coverage, juce::Image::BitmapData::readOnly);
    const int w = bounds.getWidth();
    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        const auto* row = data.getLinePointer (y);
        for (int x = 0; x < w; ++x)
        {
            const float c = (float) row[x * data.pixelStride] / 255.0f;
            auto& v = values[(size_t) (y * w + x)];
            // Overlapping paths add up and are capped at 1, so overlaps never go past full
            // coverage.
            v = juce::jmin (1.0f, v + (inverted ? 1.0f - c : c));
        }
    }
}

void SoftMask::blur (float softness)
{
    // Three box passes of radius r give a variance of r(r+1): a softness of 30 gives r = 29 and a
    // deviation near 29.5. A softness below about 0.53 rounds r to 0 and leaves the mask
    // unblurred.
    const int radius = juce::roundToInt (softness * 0.95f);
    if (radius < 1)
        return;

    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int y = 0; y < h; ++y)
            boxBlurLine (values.data() + (size_t) (y * w), w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxBlurLine (values.data() + x, h, w, radius, scratch);
    }
}

juce::Image SoftMask::toAlphaImage() const
{
    juce::Image alpha (juce::Image::SingleChannel, bounds.getWidth(), bounds.getHeight(), false);
    juce::Image::BitmapData data (alpha, juce::Image::BitmapData::writeOnly);
    const int w = bounds.getWidth();
    for (int y = 0; y < bounds.getHeight(); ++y)
    {
        auto* row = data.getLinePointer (y);
        for (int x = 0; x < w; ++x)
            row[x * data.pixelStride] =
                (juce::uint8) juce::jlimit (0, 255, (int) std::lround (values[(size_t) (y * w + x)] * 255.0f));
    }
    return alpha;
}

void SoftMask::draw (juce::Graphics& g, juce::Colour colour) const
{
    g.setColour (colour);
    // The true flag uses the single channel as alpha and paints through it with the current colour
    // or gradient.
    g.drawImageAt (toAlphaImage(), bounds.getX(), bounds.getY(), true);
}

void SoftMask::draw (juce::Graphics& g, const juce::ColourGradient& gradient) const
{
    g.setGradientFill (gradient);
    g.drawImageAt (toAlphaImage(), bounds.getX(), bounds.getY(), true);
}

void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float softness, juce::Point<float> offset)
{
    SoftMask mask (shape.getBounds().translated (offset.x, offset.y), softness);
    mask.addPath (shape, offset);
    mask.blur (softness);
    mask.draw (g, colour);
}

void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float softness, juce::Point<float> offset)
{
    // The mask covers the unshifted shape. The area outside the shape moved by offset covers the
    // margin plus a band just inside the original edge, on the side facing away from the offset;
    // after blurring, that band is the shadow.
    SoftMask mask (shape.getBounds(), softness);
    mask.addOutsideOf (shape, offset);
    mask.blur (softness);

    juce::Graphics::ScopedSaveState state (g);
    // Clipping to the shape keeps the shadow inside the recess.
    g.reduceClipRegion (shape);
    mask.draw (g, colour);
}
} // namespace KorvaAssets
