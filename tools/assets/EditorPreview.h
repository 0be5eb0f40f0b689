#pragma once

#include "assets/ProductArt.h"

namespace KorvaAssets
{
/** The editor's face at the design size, composed the way the editor draws it (video, overlay,
    the mode's knob image, the turned amount knob, the small knobs), for judging the artwork
    without a host. With `showHitAreas` the controls' hit areas are outlined over it. */
juce::Image composeEditorPreview (Product product, int mode, float amount, int videoFrame, bool showHitAreas);
} // namespace KorvaAssets
