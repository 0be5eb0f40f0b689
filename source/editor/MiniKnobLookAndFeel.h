#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KorvaMini
{
/** Look-and-feel of the editor's small knobs: a ring of nine tick dots open at the bottom, a
    round body and an indicator line. It draws each knob at the exact rectangle that the slider's
    "floatX", "floatY", "floatW" and "floatH" properties give, and takes the indicator colour from
    its "indicatorColour" property. Message thread. */
class MiniKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MiniKnobLookAndFeel() = default;
    ~MiniKnobLookAndFeel() override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;

    /** Centre and lengths of a knob drawn into this area (single precision). */
    struct Geometry
    {
        float centreX, centreY;
        float size;
        float dotRadius, ringRadius;
        float bodyRadius, bodyDiameter;
        float indicatorLength, indicatorWidth;
    };
    static Geometry geometryFor (juce::Rectangle<float> area) noexcept;

    static constexpr int numTickPositions = 12;
    /** The three lowest clock positions (5, 6 and 7 o'clock) carry no tick dot. */
    static constexpr bool hasTickDot (int position) noexcept { return position < 5 || position > 7; }

    static juce::Colour faceColour() noexcept { return juce::Colour (246, 223, 164); }
    static juce::Colour defaultIndicatorColour() noexcept { return juce::Colour (44, 40, 28); }
};
} // namespace KorvaMini
