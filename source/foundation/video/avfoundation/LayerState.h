#pragma once

// The layer's own bookkeeping behind LayerControls.h.

#include "foundation/video/LayerLedger.h"
#include "foundation/video/avfoundation/LayerControls.h"

namespace AVFoundationLayer::state
{
inline StandInLayers::Ledger ledger;

void retained() noexcept;
void released() noexcept;
void readerStarted() noexcept;
void misuse (const char* what) noexcept;

int rowPadding() noexcept;
bool isNominalFrameRateWithheld() noexcept;
/** False when tracks report the stream's own minimum frame duration. */
bool minFrameDurationOverride (std::int64_t& value, std::int32_t& timescale, bool& valid) noexcept;
int clipEndsAfter() noexcept;
bool isStartReadingRefused() noexcept;
bool areOutputsRefused() noexcept;
} // namespace AVFoundationLayer::state
