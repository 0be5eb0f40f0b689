#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace KorvaMini
{
/** A point on the 2000 x 2200 design canvas that every editor is drawn on. */
struct DesignPoint
{
    float x, y;
};

/** A rectangle on the design canvas, in design units. */
struct DesignRect
{
    float x, y, width, height;
};

/** A child's rectangle as fractions of the editor's width (x, width) and height (y, height). */
struct LayoutFractions
{
    float x, y, width, height;
};

/** How the amount knob image turns with the amount. */
enum class AmountKnobTurn
{
    halfTurnFromRest, // 0 rad at amount 0 up to pi at amount 100
    sweepIntoRest // -sweepIntoRestAngle at amount 0 up to 0 rad at amount 100
};

/** The sweep of an AmountKnobTurn::sweepIntoRest knob, a little more than half a turn. */
constexpr float sweepIntoRestAngle = 3.2114058f;

/** The left knob in one mode position: its image, the point of the image that lands on the knob
    centre, and the dot position (0..4, see ModeDotPositions) whose dot selects the mode. */
struct ModeKnobImage
{
    const char* fileName;
    int width, height;
    DesignPoint anchor;
    int dotPosition;
};

/** The product video as embedded. */
struct VideoClipSpec
{
    const char* fileName;
    int width, height, frames, framesPerSecond;
};

/** One small drawn knob: its name (also its tooltip text), parameter and indicator colour. */
struct MiniKnobData
{
    const char* name;
    const char* parameterID;
    juce::uint32 indicatorArgb;
    DesignRect designRect;
};

/** Where the small knobs sit and how their indicators are coloured, alike in every product that
    has them. */
namespace MiniKnobPlaces
{
constexpr DesignRect left { 1555.0f, 2005.0f, 146.0f, 146.0f };
constexpr DesignRect right { 1727.0f, 2005.0f, 146.0f, 146.0f };
constexpr juce::uint32 darkIndicator = 0xff2c281c;
constexpr juce::uint32 pinkIndicator = 0xffff40b5;
} // namespace MiniKnobPlaces

/** The editor has five dot buttons; a product with fewer modes shows only the first ones. */
constexpr int numModeDots = 5;

/** The dot positions on the half circle above the mode knob, from lower left over the top to
    lower right; each product places its visible dots on some of them. */
namespace ModeDotPositions
{
constexpr LayoutFractions lowerLeft { 0.081250004f, 0.66477275f, 0.062000003f, 0.05636364f };
constexpr LayoutFractions upperLeft { 0.13345f, 0.55027276f, 0.062000003f, 0.05636364f };
constexpr LayoutFractions top { 0.26250002f, 0.50000006f, 0.062000003f, 0.05636364f };
constexpr LayoutFractions upperRight { 0.38535005f, 0.55027276f, 0.062000003f, 0.05636364f };
constexpr LayoutFractions lowerRight { 0.43750003f, 0.66477275f, 0.062000003f, 0.05636364f };

/** By position number, 0 = lower left ... 4 = lower right. */
constexpr std::array<LayoutFractions, numModeDots> fractions { lowerLeft, upperLeft, top, upperRight, lowerRight };

/** The same hit areas in design units, where the artwork draws the dots: top-left corners of
    squares of hitSize. The fractions above are these divided by the canvas, as the editor lays
    out in fractions. */
constexpr std::array<DesignPoint, numModeDots> designCorners { DesignPoint { 162.5f, 1462.5f }, DesignPoint { 266.9f, 1210.6f },
                                                               DesignPoint { 525.0f, 1100.0f }, DesignPoint { 770.7f, 1210.6f },
                                                               DesignPoint { 875.0f, 1462.5f } };
constexpr float hitSize = 124.0f;
} // namespace ModeDotPositions
} // namespace KorvaMini
