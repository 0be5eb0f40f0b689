#pragma once

// What the shared reader tests need of the stand-in layer under the platform part they run
// against. Each test binary links one platform part and the matching implementation of this.

namespace korva::test::readerLayer
{
/** "MediaFoundation" or "AVFoundation". */
const char* partName();

/** Every setting of the layer back to its default. */
void resetSettings();

/** Platform objects not yet freed, and picture locks not yet undone. */
int liveObjects();
int heldLocks();

/** Clips opened from now on state no frame rate at all. */
void withholdFrameRate();

/** The rate the platform reports for a clip of the given frame duration, in the precision in
    which it reports it. */
double reportedFrameRate (int frameDurationNumerator, int frameDurationDenominator);
} // namespace korva::test::readerLayer
