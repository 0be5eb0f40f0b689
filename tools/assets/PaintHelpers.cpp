/*
 * Geometry, gradient, text-outline and noise helpers for the asset painters. Each function holds
 * no state and returns a path, point, gradient or number for the caller to fill or stroke, except
 * fillWith, which sets a gradient on the context and fills.
 */
#include "assets/PaintHelpers.h"

#include <cmath>
#include <cstdint>

namespace KorvaAssets
{
juce::Path circlePath (juce::Point<float> centre, float radius)
{
    juce::Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
    return p;
}

juce::Path ringPath (juce::Point<float> centre, float outerRadius, float innerRadius)
{
    auto p = circlePath (centre, outerRadius);
    p.addPath (circlePath (centre, innerRadius));
    // Even-odd filling turns the inner circle, which lies inside the outer one, into a hole
    // instead of adding it to the fill.
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return { centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle) };
}

juce::ColourGradient radialGradient (juce::Point<float> centre, float radius, ColourStops stops)
{
    jassert (stops.size() >= 2);
    // The first and last stops become the gradient's ends, and their positions are not read. Only
    // the stops between them are added by position, so a two-stop list adds none. The second point
    // lies `radius` to the right of the centre, which sets the radial extent.
    juce::ColourGradient gradient (stops.begin()->second, centre, (stops.end() - 1)->second, centre.translated (radius, 0.0f),
                                   true);
    for (auto it = stops.begin() + 1; it + 1 != stops.end(); ++it)
        gradient.addColour (it->first, it->second);
    return gradient;
}

juce::ColourGradient linearGradient (juce::Point<float> from, juce::Point<float> to, ColourStops stops)
{
    jassert (stops.size() >= 2);
    juce::ColourGradient gradient (stops.begin()->second, from, (stops.end() - 1)->second, to, false);
    for (auto it = stops.begin() + 1; it + 1 != stops.end(); ++it)
        gradient.addColour (it->first, it->second);
    return gradient;
}

void fillWith (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient)
{
    g.setGradientFill (gradient);
    g.fillPath (path);
}

juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> baseline, TextAnchor anchor,
                     float tracking)
{
    juce::GlyphArrangement glyphs;
    // Letters start at x 0, so glyph coordinates are distances from the left end of the line.
    glyphs.addLineOfText (tracking != 0.0f ? font.withExtraKerningFactor (tracking) : font, text, 0.0f, 0.0f);

    float width = 0.0f;
    if (glyphs.getNumGlyphs() > 0)
    {
        // The advance of the last glyph includes the tracking after it; measure to its ink.
        const auto& last = glyphs.getGlyph (glyphs.getNumGlyphs() - 1);
        const auto lastText = juce::String::charToString (last.getCharacter());
#if JUCE_MAJOR_VERSION >= 8
        // From JUCE 8 the last character is laid out again without tracking and its right edge
        // taken; older versions use its string width instead.
        juce::GlyphArrangement untracked;
        untracked.addLineOfText (font, lastText, 0.0f, 0.0f);
        width = last.getLeft() + (untracked.getNumGlyphs() > 0 ? untracked.getGlyph (0).getRight() : 0.0f);
#else
        width = last.getLeft() + font.getStringWidthFloat (lastText);
#endif
    }

    // With a width of 200 and baseline.x of 1000, centre puts the left end at 900 and right puts
    // it at 800.
    float x = baseline.x;
    if (anchor == TextAnchor::centre)
        x -= 0.5f * width;
    else if (anchor == TextAnchor::right)
        x -= width;

    juce::Path path;
    glyphs.createPath (path);
    path.applyTransform (juce::AffineTransform::translation (x, baseline.y));
    return path;
}

float hashNoise (int x, int y, int seed)
{
    // uint32_t arithmetic wraps around, so any int inputs, negatives included, give a defined,
    // repeatable value.
    auto h = (uint32_t) x * 374761393u + (uint32_t) y * 668265263u + (uint32_t) seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits, 0..65535, divided by 32767.5 give 0..2, so the result runs from -1 to
    // exactly 1.
    return (float) (h & 0xffffu) / 32767.5f - 1.0f;
}
} // namespace KorvaAssets
