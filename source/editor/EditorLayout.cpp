/*
 * Sizes the editor and maps the 2000 x 2200 design canvas onto the window: widths are clamped and
 * heights follow the canvas aspect, canvasScale gives per-axis factors, and the other functions
 * place knobs, dots, tooltips and the video area from those factors or from fractions. Each
 * function stands alone with no shared state, except that amountKnobTransform ends by translating
 * to the point amountKnobCentre returns.
 */
#include "editor/EditorLayout.h"

#include <algorithm>
#include <cmath>

namespace KorvaMini::EditorLayout
{
int clampWidth (int savedWidth) noexcept
{
    // Anything at or below minimumWidth, negatives included, becomes 360, and anything above 2200
    // becomes 2200.
    const auto width = std::min (savedWidth, maximumWidth);
    return width <= minimumWidth ? minimumWidth : width;
}

int heightForWidth (int width) noexcept
{
    // The division runs in double on the single-precision ratio: 365 gives 401.49999, not 401.5.
    return juce::roundToInt (width / (double) aspectRatio);
}

CanvasScale canvasScale (int width, int height) noexcept
{
    // The factors are 1/2000 and 1/2200 in single precision, so a 1000 x 1100 window gives sx = sy
    // = 0.5.
    return { (float) width * 0.0005f, (float) height * 0.00045454546f };
}

juce::Rectangle<int> placeFraction (juce::Rectangle<int> localBounds, const LayoutFractions& fractions) noexcept
{
    const auto w = (float) localBounds.getWidth();
    const auto h = (float) localBounds.getHeight();
    // Each of x, y, width and height is rounded on its own, so a right edge can land one pixel
    // away from round(x + width).
    return { juce::roundToInt ((float) localBounds.getX() + w * fractions.x),
             juce::roundToInt ((float) localBounds.getY() + h * fractions.y), juce::roundToInt (w * fractions.width),
             juce::roundToInt (h * fractions.height) };
}

juce::Rectangle<float> miniKnobRect (int width, int height, const DesignRect& designRect) noexcept
{
    const auto scale = canvasScale (width, height);
    // The rectangle is left unrounded; at 1000 x 1100 the left small knob is at (777.5, 1002.5),
    // 73 x 73.
    return { 0.0f + scale.sx * designRect.x, 0.0f + scale.sy * designRect.y, scale.sx * designRect.width,
             scale.sy * designRect.height };
}

juce::Rectangle<int> tooltipBounds (int width, int height, juce::Rectangle<int> knobBounds) noexcept
{
    const auto w = (float) width;
    const auto h = (float) height;
    const auto boxWidth = juce::roundToInt (std::max (1.0f, w * 0.115f));
    const auto boxHeight = juce::roundToInt (std::max (1.0f, h * 0.047272727f));
    const auto gap = juce::roundToInt (std::max (1.0f, h * 0.01f));
    // At 1000 x 1100 the box is 115 x 52 with an 11-pixel gap; the top uses boxHeight rounded down
    // to even, so an odd-height box reaches one pixel into the gap.
    const auto centreX = juce::roundToInt ((float) knobBounds.getX() + (float) knobBounds.getWidth() * 0.5f);

    return { centreX - boxWidth / 2, knobBounds.getY() - gap - 2 * (boxHeight / 2), boxWidth, boxHeight };
}

int videoAreaHeight (int height) noexcept
{
    // For example, 1100 gives 550.
    return juce::roundToInt ((float) height * 0.5f);
}

juce::Rectangle<float> leftKnobRect (CanvasScale scale, DesignPoint centre, DesignPoint anchor, int imageWidth,
                                     int imageHeight) noexcept
{
    // The image size is treated as design units, so a 100-pixel-wide image spans 100 * sx window
    // pixels.
    return { scale.sx * (centre.x - anchor.x), scale.sy * (centre.y - anchor.y), scale.sx * (float) imageWidth,
             scale.sy * (float) imageHeight };
}

float amountKnobAngle (AmountKnobTurn turn, double amount) noexcept
{
    // The amount is in percent, so 50 gives a proportion of 0.5.
    const auto proportion = (float) (amount * 0.01);

    if (turn == AmountKnobTurn::sweepIntoRest)
    {
        constexpr float sweep = sweepIntoRestAngle;
        // Below 0 the knob rests at -sweep, and above 100 it stays at 0; at 50 it gives about
        // -1.6057 rad.
        return proportion < 0.0f ? -sweep : std::fma (std::min (proportion, 1.0f), sweep, -sweep);
    }

    // For example, 50 gives pi / 2.
    return juce::jlimit (0.0f, 1.0f, proportion) * 3.1415927f;
}

juce::AffineTransform amountKnobTransform (CanvasScale scale, DesignPoint centre, int imageWidth, int imageHeight,
                                           float angle) noexcept
{
    const auto iw = (float) imageWidth;
    const auto ih = (float) imageHeight;

    // The image centre is moved to the origin and turned, and sx and sy are applied only after the
    // turn, so unequal factors stretch the turned image.
    return juce::AffineTransform::translation (-0.5f * iw, -0.5f * ih)
        .rotated (angle)
        .scaled (scale.sx * iw / iw, scale.sy * ih / ih)
        .translated (amountKnobCentre (scale, centre, imageWidth, imageHeight));
}

juce::Point<float> amountKnobCentre (CanvasScale scale, DesignPoint centre, int imageWidth, int imageHeight) noexcept
{
    const auto iw = (float) imageWidth;
    const auto ih = (float) imageHeight;
    const auto x = scale.sx * (centre.x - 0.5f * iw);
    const auto y = scale.sy * (centre.y - 0.5f * ih);
    // This is the scaled centre up to single-precision rounding, reached through the top-left
    // corner of an image centred there.
    return { x + 0.5f * (scale.sx * iw), y + 0.5f * (scale.sy * ih) };
}

int videoTimerIntervalMs (double framesPerSecond) noexcept
{
    // NaN also falls back here, because NaN > 0.0 is false; 12 fps gives 83 ms.
    const auto fps = framesPerSecond > 0.0 ? framesPerSecond : 12.0;

    if (fps < 1.0)
        return 1000;

    // The rate is capped at 60, so 120 fps gives round(16.67) = 17 ms.
    return std::max (1, juce::roundToInt (1000.0 / std::min (fps, 60.0)));
}
} // namespace KorvaMini::EditorLayout
