#pragma once

// Settings and counters of the stand-in AVFoundation layer, for tests: they change what tracks
// report and how pictures and clip ends are handed out, and show whether a reader balanced its
// references and locks. Plain C++, so that tests need no Objective-C.

#include <cstdint>

namespace AVFoundationLayer
{
/** Extra bytes at the end of every row of the pixel buffers handed out from now on. */
void setRowPadding (int bytes) noexcept;

/** While set, tracks made from now on report a nominal frame rate of 0. */
void setNominalFrameRateWithheld (bool withheld) noexcept;

/** Tracks made from now on report this minimum frame duration instead of the stream's own. */
void setMinFrameDuration (std::int64_t value, std::int32_t timescale, bool valid) noexcept;
void useStreamMinFrameDuration() noexcept;

/** Track outputs that start from now on end their track after this many samples; negative for
    the clip's own end. */
void setClipEndsAfter (int samples) noexcept;

/** While set, startReading fails, as for a clip that cannot be decoded. */
void setStartReadingRefused (bool refused) noexcept;

/** While set, asset readers answer NO to canAddOutput:. */
void setOutputsRefused (bool refused) noexcept;

/** Back to the defaults above. */
void resetSettings() noexcept;

/** Objects (of every layer class) not yet freed by their last release, and all made so far. */
int liveObjects() noexcept;
std::int64_t objectsMade() noexcept;
/** retain and release messages received so far, the implicit reference of alloc not counted. */
std::int64_t retainCount() noexcept;
std::int64_t releaseCount() noexcept;
/** Pixel buffer locks not yet undone. */
int heldLocks() noexcept;
/** Asset readers that started reading. */
int readersStarted() noexcept;
/** Calls the platform forbids (reading an output that is not reading, unlocking with other
    flags than the lock's, autoreleasing without a pool, ...), each also reported on stderr. */
int misuses() noexcept;

/** Work queued on the main queue and not yet run. */
int pendingMainQueueWork() noexcept;
/** Runs the queued work in order; returns how many ran. */
int runMainQueue();
} // namespace AVFoundationLayer
