#pragma once

#include "assets/ProductArt.h"

namespace KorvaAssets
{
/** Frame `index` (0 .. frames - 1) of a product's video, opaque, at the clip's pixel size. The
    motion is periodic over the clip, so frame `frames` would be frame 0 again and the loop has
    no seam. Needs no fonts. */
juce::Image renderVideoFrame (Product product, int index);

/** The picture at `phase` through the loop (0 = the first frame, 1 = the whole loop later). */
juce::Image renderVideoAtPhase (Product product, float phase);
} // namespace KorvaAssets
