#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>

/** Small drawing helpers shared by the overlay, knob and video art. */
namespace KorvaAssets
{
using ColourStops = std::initializer_list<std::pair<float, juce::Colour>>;

juce::Path circlePath (juce::Point<float> centre, float radius);

/** The band between two radii (even-odd filled). */
juce::Path ringPath (juce::Point<float> centre, float outerRadius, float innerRadius);

/** Point at `radius` from `centre` in screen direction `angle` (0 = right, y down). */
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

juce::ColourGradient radialGradient (juce::Point<float> centre, float radius, ColourStops stops);
juce::ColourGradient linearGradient (juce::Point<float> from, juce::Point<float> to, ColourStops stops);

void fillWith (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient);

enum class TextAnchor
{
    left,
    centre,
    right
};

/** The outline of one line of text whose baseline passes through `baseline`, anchored there at
    its left end, middle or right end. `tracking` spreads the letters (a fraction of the height). */
juce::Path textPath (const juce::String& text, const juce::Font& font, juce::Point<float> baseline, TextAnchor anchor,
                     float tracking = 0.0f);

/** Even, fine noise in -1..1, repeatable for a given seed and pixel. */
float hashNoise (int x, int y, int seed);
} // namespace KorvaAssets
