// The editor's small nested components.

#include "editor/UI.h"

UI::ModeDotButton::~ModeDotButton() = default;

void UI::ModeDotButton::mouseDown (const juce::MouseEvent& event)
{
    // The base handling runs before the mode is picked.
    juce::Component::mouseDown (event);

    // Any button, on the press, whatever the modifiers.
    if (onClick)
        onClick();
}

UI::MiniKnobSlider::~MiniKnobSlider() = default;

void UI::MiniKnobSlider::mouseEnter (const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter (event);
    // Passing the knob itself lets the editor tell which knob the pointer entered.
    if (onMouseEnter)
        onMouseEnter (*this);
}

void UI::MiniKnobSlider::mouseExit (const juce::MouseEvent& event)
{
    juce::Slider::mouseExit (event);
    if (onMouseExit)
        onMouseExit (*this);
}

UI::MiniKnobTooltip::~MiniKnobTooltip() = default;

void UI::MiniKnobTooltip::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto h = bounds.getHeight();

    g.setColour (boxColour());
    // The corner radius and font scale with the box: at a height of 20 the radius is 5.2 and the
    // font 12.4.
    g.fillRoundedRectangle (bounds, 0.26f * h);

#if JUCE_MAJOR_VERSION >= 8
    g.setFont (juce::Font (juce::FontOptions (0.62f * h, juce::Font::bold)));
#else
    g.setFont (juce::Font (0.62f * h, juce::Font::bold));
#endif
    g.setColour (textColour());
    // Two pixels of inset on each side, one line of text; the width never goes below zero for a
    // very narrow box.
    g.drawFittedText (text, juce::Rectangle<int> (2, 0, juce::jmax (0, getWidth() - 4), getHeight()),
                      juce::Justification::centred, 1);
}
