/*
 * Maps the shared reader-test hooks onto the AVFoundation test layer by forwarding each call, so
 * the common reader tests run against this part.
 */
#include "ReaderLayer.h"

#include "foundation/video/avfoundation/LayerControls.h"

namespace korva::test::readerLayer
{
namespace layer = AVFoundationLayer;

const char* partName()
{
    return "AVFoundation";
}
void resetSettings()
{
    layer::resetSettings();
}
int liveObjects()
{
    return layer::liveObjects();
}
int heldLocks()
{
    return layer::heldLocks();
}

void withholdFrameRate()
{
    layer::setNominalFrameRateWithheld (true);
    // Also marks the shortest frame duration invalid, so neither source gives a rate.
    layer::setMinFrameDuration (0, 0, false);
}

// A track states its nominal rate as a float.
double reportedFrameRate (int numerator, int denominator)
{
    return static_cast<float> (static_cast<double> (denominator) / static_cast<double> (numerator));
}
} // namespace korva::test::readerLayer
