/*
 * Holds the settings and counters of the layer for tests: process-wide ones as atomics, so any
 * thread may set and read them, and apartment state per thread, as COM counts apartments. The
 * public setters and getters serve tests; the functions in state are what the layer's own code
 * reads and updates.
 */
#if ! defined(_WIN32) && ! defined(__APPLE__)

#include "foundation/video/mediafoundation/LayerControls.h"
#include "foundation/video/mediafoundation/LayerState.h"

#include <atomic>

namespace MediaFoundationLayer
{
namespace
{
std::atomic<FrameLayout> frameLayout { FrameLayout::topDownPicture };
std::atomic<bool> frameRateWithheld { false };
std::atomic<bool> startupRefused { false };
std::atomic<int> startups { 0 };
// Counted per thread, like apartments.
thread_local int apartmentInitialisations = 0;
thread_local bool inOtherApartment = false;
} // namespace

void setFrameLayout (FrameLayout layout) noexcept
{
    frameLayout = layout;
}
FrameLayout getFrameLayout() noexcept
{
    return frameLayout;
}
void setFrameRateWithheld (bool withheld) noexcept
{
    frameRateWithheld = withheld;
}
void setStartupRefused (bool refused) noexcept
{
    startupRefused = refused;
}
void setThreadInOtherApartment (bool otherApartment) noexcept
{
    inOtherApartment = otherApartment;
}
int liveObjects() noexcept
{
    return state::ledger.liveObjects();
}
int heldLocks() noexcept
{
    return state::ledger.heldLocks();
}
int startupBalance() noexcept
{
    return startups;
}
int apartmentBalanceOfThisThread() noexcept
{
    return apartmentInitialisations;
}

namespace state
{
bool isFrameRateWithheld() noexcept
{
    return frameRateWithheld;
}
bool isStartupRefused() noexcept
{
    return startupRefused;
}
bool isThreadInOtherApartment() noexcept
{
    return inOtherApartment;
}
// Returns the new balance, for instance 1 after the first successful start-up.
int changeStartupBalance (int delta) noexcept
{
    return startups += delta;
}
int changeApartmentBalance (int delta) noexcept
{
    return apartmentInitialisations += delta;
}
} // namespace state
} // namespace MediaFoundationLayer

#endif
