/*
 * Both slider draw overrides are empty, so sliders using this look-and-feel paint nothing but
 * still take mouse input.
 */
#include "editor/LookAndFeel.h"

namespace KorvaMini
{
LookAndFeel::~LookAndFeel() = default;

void LookAndFeel::drawLinearSlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider::SliderStyle,
                                    juce::Slider&)
{}

void LookAndFeel::drawRotarySlider (juce::Graphics&, int, int, int, int, float, float, float, juce::Slider&) {}
} // namespace KorvaMini
