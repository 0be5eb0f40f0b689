#pragma once

#include <juce_core/juce_core.h>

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
    halfTurnFromRest,   // 0 rad at amount 0 up to pi at amount 100
    sweepIntoRest       // -3.2114058 rad at amount 0 up to 0 rad at amount 100
};

/** One small drawn knob: its name (also its tooltip text), parameter and indicator colour. */
struct MiniKnobData
{
    const char* name;
    const char* parameterID;
    juce::uint32 indicatorArgb;
    DesignRect designRect;
};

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
} // namespace ModeDotPositions
} // namespace KorvaMini
