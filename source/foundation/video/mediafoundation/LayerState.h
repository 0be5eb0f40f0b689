#pragma once

// The layer's own bookkeeping behind LayerControls.h.

namespace MediaFoundationLayer::state
{
void objectCreated() noexcept;
void objectDestroyed() noexcept;
void lockTaken() noexcept;
void lockReleased() noexcept;

bool isFrameRateWithheld() noexcept;
bool isStartupRefused() noexcept;
bool isThreadInOtherApartment() noexcept;

/** Both return the balance after the change. */
int changeStartupBalance (int delta) noexcept;
int changeApartmentBalance (int delta) noexcept;
} // namespace MediaFoundationLayer::state
