/*
 * Holds the test settings and the counters as file-level values. The AVFoundationLayer setters
 * write the settings, and the state:: getters read them back for the layer's classes. The state::
 * counting calls bump the counters that the public getters report. Live objects, objects made and
 * held locks come from the shared ledger instead. No call here resets a counter.
 */
#include "foundation/video/avfoundation/LayerState.h"

#include <atomic>
#include <cstdio>

namespace AVFoundationLayer
{
namespace
{
struct Duration
{
    std::int64_t value;
    std::int32_t timescale;
    bool valid;
};

std::atomic<int> padding { 0 };
std::atomic<bool> nominalWithheld { false };
std::atomic<bool> durationOverridden { false };
// Read only through minFrameDurationOverride, and only while durationOverridden is set.
Duration overriddenDuration { 0, 0, false };
// Negative means the clip's own end; -1 is the default.
std::atomic<int> endsAfter { -1 };
std::atomic<bool> startRefused { false };
std::atomic<bool> outputsRefused { false };

std::atomic<std::int64_t> retains { 0 };
std::atomic<std::int64_t> releases { 0 };
std::atomic<int> started { 0 };
std::atomic<int> misuseCount { 0 };
} // namespace

void setRowPadding (int bytes) noexcept
{
    // Negative amounts clamp to 0, so setRowPadding (-8) gives unpadded rows.
    padding = bytes > 0 ? bytes : 0;
}
void setNominalFrameRateWithheld (bool withheld) noexcept
{
    nominalWithheld = withheld;
}

void setMinFrameDuration (std::int64_t value, std::int32_t timescale, bool valid) noexcept
{
    overriddenDuration = { value, timescale, valid };
    durationOverridden = true;
}

void useStreamMinFrameDuration() noexcept
{
    durationOverridden = false;
}
void setClipEndsAfter (int samples) noexcept
{
    endsAfter = samples;
}
void setStartReadingRefused (bool refused) noexcept
{
    startRefused = refused;
}
void setOutputsRefused (bool refused) noexcept
{
    outputsRefused = refused;
}

// Only the settings go back; the counters and the ledger are left as they are.
void resetSettings() noexcept
{
    setRowPadding (0);
    setNominalFrameRateWithheld (false);
    useStreamMinFrameDuration();
    setClipEndsAfter (-1);
    setStartReadingRefused (false);
    setOutputsRefused (false);
}

int liveObjects() noexcept
{
    return state::ledger.liveObjects();
}
std::int64_t objectsMade() noexcept
{
    return state::ledger.objectsMade();
}
std::int64_t retainCount() noexcept
{
    return retains;
}
std::int64_t releaseCount() noexcept
{
    return releases;
}
int heldLocks() noexcept
{
    return state::ledger.heldLocks();
}
int readersStarted() noexcept
{
    return started;
}
int misuses() noexcept
{
    return misuseCount;
}

namespace state
{
void retained() noexcept
{
    ++retains;
}
void released() noexcept
{
    ++releases;
}
void readerStarted() noexcept
{
    ++started;
}

// Counts the call and prints one line: the prefix "AVFoundation layer: " followed by what.
void misuse (const char* what) noexcept
{
    ++misuseCount;
    std::fprintf (stderr, "AVFoundation layer: %s\n", what);
}

int rowPadding() noexcept
{
    return padding;
}
bool isNominalFrameRateWithheld() noexcept
{
    return nominalWithheld;
}

// When no override is set, the out parameters are left untouched.
bool minFrameDurationOverride (std::int64_t& value, std::int32_t& timescale, bool& valid) noexcept
{
    if (! durationOverridden)
        return false;

    value = overriddenDuration.value;
    timescale = overriddenDuration.timescale;
    valid = overriddenDuration.valid;
    return true;
}

int clipEndsAfter() noexcept
{
    return endsAfter;
}
bool isStartReadingRefused() noexcept
{
    return startRefused;
}
bool areOutputsRefused() noexcept
{
    return outputsRefused;
}
} // namespace state
} // namespace AVFoundationLayer
