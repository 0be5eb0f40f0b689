#pragma once

// The layer's own bookkeeping behind LayerControls.h.

#include "foundation/video/LayerLedger.h"

namespace MediaFoundationLayer::state
{
inline StandInLayers::Ledger ledger;

bool isFrameRateWithheld() noexcept;
bool isStartupRefused() noexcept;
bool isThreadInOtherApartment() noexcept;

/** Both return the balance after the change. */
int changeStartupBalance (int delta) noexcept;
int changeApartmentBalance (int delta) noexcept;
} // namespace MediaFoundationLayer::state
