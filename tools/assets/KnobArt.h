#pragma once

#include "assets/ProductArt.h"

namespace KorvaAssets
{
/** Radii shared by the knob images and the overlay that lies under them, in design units. */
struct KnobGeometry
{
    static constexpr float bodyRadius = 212.0f; // the turning part of both large knobs
    static constexpr float wellRadius = 236.0f; // the recess in the panel around a knob
    static constexpr float bezelRadius = 250.0f; // outer edge of the recess' rim
    static constexpr float pointerTipRadius = 288.0f;
    static constexpr float dotSocketRadius = 47.0f; // recess of a mode dot
    static constexpr float dotRingRadius = 40.0f;
};

/** The mode knob in the position of `mode`: the body centred on the image's anchor, its pointer
    towards that mode's dot, and the dot lit. */
juce::Image renderLeftKnob (Product product, int mode);

/** The amount knob, pointing where the editor's rotation expects it unrotated. */
juce::Image renderRightKnob (Product product);

/** Screen direction of the pointer the right-knob image shows. */
float rightKnobImageAngle (const ProductArt& art);

/** Screen direction from the left knob's centre to a dot. */
float directionToDot (const ProductArt& art, int dotPosition);
} // namespace KorvaAssets
