#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KorvaMini
{
/** Resamples by area: destination pixel (i, j) is the average of the source over
    [(i - offsetX) / scaleX, (i + 1 - offsetX) / scaleX) across and likewise down, the source
    counting as transparent outside its bounds. Downscaling this way keeps thin lines and small
    text whole where a one-step bilinear lookup skips most source pixels. Premultiplied ARGB in
    and out; any thread. */
juce::Image resampleByArea (const juce::Image& source, int destWidth, int destHeight, float scaleX, float scaleY, float offsetX,
                            float offsetY);

/** An artwork image resampled once for the place it is drawn at, so that painting copies it pixel
    for pixel. Made for one display scale (device pixels per logical pixel); painted through a
    context of another scale it is still drawn in the right place, only resampled again. */
class ScaledImage
{
public:
    ScaledImage() = default;

    /** The source stretched into a logical rectangle, to be drawn unrotated. */
    static ScaledImage forRectangle (const juce::Image& source, juce::Rectangle<float> logicalArea, float pixelScale);

    /** The source at (scaleX, scaleY) logical pixels per source pixel, to be turned about its
        centre when drawn. */
    static ScaledImage forTurning (const juce::Image& source, float scaleX, float scaleY, float pixelScale);

    bool isValid() const noexcept { return image.isValid(); }
    const juce::Image& getImage() const noexcept { return image; }

    /** Draws the image where forRectangle placed it. */
    void draw (juce::Graphics&) const;

    /** Draws the image turned clockwise by angle about its centre, which lands on the logical
        point centre. */
    void drawTurned (juce::Graphics&, juce::Point<float> centre, float angle) const;

private:
    juce::Image image;
    juce::Point<int> origin; // device pixel of the top-left corner (forRectangle)
    float pixelScale = 1.0f;
    float verticalStretch = 1.0f; // scaleY / scaleX (forTurning)
};
} // namespace KorvaMini
