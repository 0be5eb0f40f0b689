/*
 * Draws the small knobs: geometryFor derives every radius and length from the smaller side of an
 * inset box, and drawRotarySlider paints the tick dots, body and indicator, translating first to
 * the slider's float rectangle when it carries one.
 */
#include "editor/MiniKnobLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace KorvaMini
{
MiniKnobLookAndFeel::~MiniKnobLookAndFeel() = default;

MiniKnobLookAndFeel::Geometry MiniKnobLookAndFeel::geometryFor (juce::Rectangle<float> area) noexcept
{
    // The box is 88 % of the area, inset 6 % on each side; a 100 x 80 area gives s = 70.4 and the
    // centre (50, 40).
    const auto boxWidth = std::max (0.0f, 0.88f * area.getWidth());
    const auto boxHeight = std::max (0.0f, 0.88f * area.getHeight());
    const auto s = std::min (boxWidth, boxHeight);

    Geometry geometry {};
    geometry.centreX = area.getX() + 0.06f * area.getWidth() + 0.5f * boxWidth;
    geometry.centreY = area.getY() + 0.06f * area.getHeight() + 0.5f * boxHeight;
    geometry.size = s;
    // Dot radius and indicator width never drop below one pixel, so very small knobs still show
    // them.
    geometry.dotRadius = std::max (1.0f, 0.03672f * s);
    geometry.ringRadius = 0.48279998f * s;
    geometry.bodyRadius = 0.34f * s;
    geometry.bodyDiameter = 0.68f * s;
    geometry.indicatorLength = 0.2652f * s;
    geometry.indicatorWidth = std::max (1.0f, 0.0476f * s);
    return geometry;
}

void MiniKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Restores the graphics state when drawing ends, which undoes the translation added below.
    const juce::Graphics::ScopedSaveState savedState (g);

    // The knob's integer bounds are rounded; draw it where its exact rectangle lies.
    auto area = juce::Rectangle<int> (x, y, width, height).toFloat();
    const auto& properties = slider.getProperties();
    // Only floatW and floatH decide this; the area then starts at (0, 0) inside the translated
    // context.
    if (properties.contains ("floatW") && properties.contains ("floatH"))
    {
        g.addTransform (
            juce::AffineTransform::translation ((float) (double) properties["floatX"], (float) (double) properties["floatY"]));
        area = { 0.0f, 0.0f, (float) (double) properties["floatW"], (float) (double) properties["floatH"] };
    }

    const auto indicatorColour = properties.contains ("indicatorColour")
                                     ? juce::Colour::fromString (properties["indicatorColour"].toString())
                                     : defaultIndicatorColour();

    const auto geometry = geometryFor (area);
    const auto cx = geometry.centreX;
    const auto cy = geometry.centreY;
    const auto rd = geometry.dotRadius;
    // sliderPos interpolates linearly between the slider's rotary start and end angles.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (faceColour());
    for (int i = 0; i < numTickPositions; ++i)
    {
        if (! hasTickDot (i))
            continue;

        // Positions are 30 degrees apart, starting at 12 o'clock; screen y grows downwards, so i =
        // 3 gives angle 0 at 3 o'clock, and skipping 5 to 7 leaves nine dots.
        const auto t = 0.5235988f * (float) i - 1.5707964f;
        g.fillEllipse (cx - rd + geometry.ringRadius * std::cos (t), cy - rd + geometry.ringRadius * std::sin (t), 2.0f * rd,
                       2.0f * rd);
    }

    // The body is filled in the same face colour as the dots, set before the loop.
    g.fillEllipse (cx - geometry.bodyRadius, cy - geometry.bodyRadius, geometry.bodyDiameter, geometry.bodyDiameter);

    juce::Path indicator;
    indicator.startNewSubPath (cx, cy);
    // Angle 0 points to 3 o'clock here, as for the ticks, and larger angles turn clockwise on
    // screen.
    indicator.lineTo (cx + geometry.indicatorLength * std::cos (angle), cy + geometry.indicatorLength * std::sin (angle));
    g.setColour (indicatorColour);
    g.strokePath (indicator,
                  juce::PathStrokeType (geometry.indicatorWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace KorvaMini
