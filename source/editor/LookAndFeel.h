#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KorvaMini
{
/** Look-and-feel of the editor's large knobs: their sliders draw nothing, so they stay
    transparent hit areas over the knob artwork. Message thread. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel() = default;
    ~LookAndFeel() override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
};
} // namespace KorvaMini
