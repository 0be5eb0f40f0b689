#pragma once

#include "assets/ProductArt.h"

namespace KorvaAssets
{
/** The small drawing of a mode's name (a fried egg, a hen, a goldfish, a toadstool, a slice of
    pizza), in the family's warm palette, with a soft shadow, centred in a square of `size`. */
void drawModeIcon (juce::Graphics& g, ModeSlot slot, juce::Point<float> centre, float size);
} // namespace KorvaAssets
