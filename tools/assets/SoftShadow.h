#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace KorvaAssets
{
/** A coverage mask in floating point, blurred with three box passes (close to a Gaussian), then
    drawn in one colour. The framework's own shadow blur works on 8-bit data and bands visibly
    in the large, soft shadows and glows of the artwork.

    Coordinates are those of the Graphics context it is drawn into, which must carry no
    transform beyond a whole-pixel translation (the artwork draws at one pixel per unit). */
class SoftMask
{
public:
    /** An empty mask over the given area, grown by enough margin for a blur of up to
        maxSoftness. */
    SoftMask (juce::Rectangle<float> area, float maxSoftness);

    void addPath (const juce::Path& path, juce::Point<float> offset = {});

    /** Everything outside the path: the mask of an inner shadow. */
    void addOutsideOf (const juce::Path& path, juce::Point<float> offset = {});

    /** Blurs with a standard deviation of about `softness` pixels. */
    void blur (float softness);

    void draw (juce::Graphics& g, juce::Colour colour) const;
    void draw (juce::Graphics& g, const juce::ColourGradient& gradient) const;

private:
    juce::Image coverageOf (const juce::Path& path, juce::Point<float> offset) const;
    void addCoverage (const juce::Image& coverage, bool inverted);
    juce::Image toAlphaImage() const;

    juce::Rectangle<int> bounds;
    std::vector<float> values;
};

/** A soft drop shadow of a shape, offset and blurred. */
void drawSoftShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float softness,
                     juce::Point<float> offset = {});

/** A soft shadow cast inside a shape by its own edge (a recess). */
void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float softness,
                      juce::Point<float> offset = {});
} // namespace KorvaAssets
