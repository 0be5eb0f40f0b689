#include "ReaderLayer.h"

#include "foundation/video/mediafoundation/LayerControls.h"

namespace korva::test::readerLayer
{
namespace layer = MediaFoundationLayer;

const char* partName()
{
    return "MediaFoundation";
}

void resetSettings()
{
    layer::setFrameLayout (layer::FrameLayout::topDownPicture);
    layer::setStartupRefused (false);
    layer::setFrameRateWithheld (false);
    layer::setThreadInOtherApartment (false);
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
    layer::setFrameRateWithheld (true);
}

// The media type holds the rate as a fraction, which the reader divides in double precision.
double reportedFrameRate (int numerator, int denominator)
{
    return static_cast<double> (denominator) / static_cast<double> (numerator);
}
} // namespace korva::test::readerLayer
