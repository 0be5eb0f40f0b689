#pragma once

#include "editor/EditorDesign.h"

#include <juce_graphics/juce_graphics.h>

/** The editor's size rule and the arithmetic that maps the design canvas onto the window, kept
    apart from the components so that every rounding step can be checked on its own. All of it is
    single precision where the window geometry is concerned, as the artwork was laid out that way.
    Pure functions; any thread. */
namespace KorvaMini::EditorLayout
{
constexpr int minimumWidth = 360, minimumHeight = 396;
constexpr int maximumWidth = 2200, maximumHeight = 2420;
/** Width over height of the design canvas: the single-precision value nearest 1 / 1.1. */
constexpr float aspectRatio = 0.90909094f;

/** The saved width held within the editor's limits. */
int clampWidth (int savedWidth) noexcept;
/** The height that keeps the canvas aspect at this width. */
int heightForWidth (int width) noexcept;

/** Design units to window pixels: sx = W / 2000, sy = H / 2200. */
struct CanvasScale
{
    float sx, sy;
};
CanvasScale canvasScale (int width, int height) noexcept;

/** A child's integer bounds from its fractions of the editor's local bounds. */
juce::Rectangle<int> placeFraction (juce::Rectangle<int> localBounds, const LayoutFractions& fractions) noexcept;

/** The exact, unrounded rectangle of a small knob in an editor of this size. */
juce::Rectangle<float> miniKnobRect (int width, int height, const DesignRect& designRect) noexcept;

/** The tooltip box, centred above a small knob's integer bounds. */
juce::Rectangle<int> tooltipBounds (int width, int height, juce::Rectangle<int> knobBounds) noexcept;

/** Height of the video area, the upper half of the window. */
int videoAreaHeight (int height) noexcept;

/** Where a left-knob position image of imageWidth x imageHeight pixels is drawn so that its
    anchor lands on the knob centre. */
juce::Rectangle<float> leftKnobRect (CanvasScale scale, DesignPoint centre, DesignPoint anchor, int imageWidth,
                                     int imageHeight) noexcept;

/** The amount knob's turn in radians (clockwise on screen) for a slider value of 0..100. */
float amountKnobAngle (AmountKnobTurn turn, double amount) noexcept;

/** Image coordinates of the amount knob to window coordinates: turned about the image centre,
    scaled like the canvas and centred on the knob centre. */
juce::AffineTransform amountKnobTransform (CanvasScale scale, DesignPoint centre, int imageWidth, int imageHeight,
                                           float angle) noexcept;

/** The window point that amountKnobTransform takes the image centre to. */
juce::Point<float> amountKnobCentre (CanvasScale scale, DesignPoint centre, int imageWidth, int imageHeight) noexcept;

/** Milliseconds between video frames for a clip's frame rate (0 or not a number when the clip
    gives none): at most 60 frames a second, 12 when unknown, one a second below 1. */
int videoTimerIntervalMs (double framesPerSecond) noexcept;
} // namespace KorvaMini::EditorLayout
