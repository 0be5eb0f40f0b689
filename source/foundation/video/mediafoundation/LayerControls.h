#pragma once

// Settings and counters of the stand-in media layer, for tests: they choose how decoded pictures
// are handed out (so that every row-addressing path of a reader can be exercised) and show
// whether a reader balanced its start-ups, references and locks.

namespace MediaFoundationLayer
{
enum class FrameLayout
{
    topDownPicture, ///< buffers with 2D access, rows top to bottom, padded
    bottomUpPicture, ///< buffers with 2D access, stored bottom-up: negative pitch and stride
    topDownContiguous, ///< buffers without 2D access, positive default stride
    bottomUpContiguous, ///< buffers without 2D access, negative default stride
    contiguousWithoutStride ///< buffers without 2D access, no default stride in the media type
};

/** Applies to source readers from their next sample on; a change is reported to them as a
    change of the current media type. */
void setFrameLayout (FrameLayout layout) noexcept;
FrameLayout getFrameLayout() noexcept;

/** While set, media types carry no frame rate, as for a stream that states none. */
void setFrameRateWithheld (bool withheld) noexcept;

/** While set, MFStartup fails. */
void setStartupRefused (bool refused) noexcept;

/** While set, the calling thread behaves as if it belonged to an apartment of another
    concurrency model: CoInitializeEx answers RPC_E_CHANGED_MODE. */
void setThreadInOtherApartment (bool inOtherApartment) noexcept;

/** Interface objects not yet freed by their last Release. */
int liveObjects() noexcept;
/** Buffer locks (Lock or Lock2D) not yet undone. */
int heldLocks() noexcept;
/** MFStartup calls that succeeded minus MFShutdown calls. */
int startupBalance() noexcept;
/** CoInitializeEx calls that succeeded on this thread minus CoUninitialize calls. */
int apartmentBalanceOfThisThread() noexcept;
} // namespace MediaFoundationLayer
