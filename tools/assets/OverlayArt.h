#pragma once

#include "assets/ProductArt.h"

namespace KorvaAssets
{
/** The baked overlay, 2000 x 2200: transparent over the video window (the upper half), the
    panel with its knob recesses, the mode dots' rings with their drawings and names, the amount
    scale, the small knobs' seats and labels, and the product name. */
juce::Image renderOverlay (Product product);
} // namespace KorvaAssets
