#pragma once

// What both stand-in layers count for the tests' balance checks.

#include <atomic>
#include <cstdint>

namespace StandInLayers
{
/** Objects not yet freed by their last release, objects made so far, and buffer locks not yet
    undone. One per layer, for the life of the process. */
class Ledger
{
public:
    void objectCreated() noexcept
    {
        ++objects;
        ++made;
    }
    void objectDestroyed() noexcept { --objects; }
    /** The object just made lives as long as the process and is no longer counted. */
    void objectMadeConstant() noexcept
    {
        --objects;
        --made;
    }
    void lockTaken() noexcept { ++locks; }
    void lockReleased() noexcept { --locks; }

    int liveObjects() const noexcept { return objects; }
    std::int64_t objectsMade() const noexcept { return made; }
    int heldLocks() const noexcept { return locks; }

private:
    std::atomic<int> objects { 0 };
    std::atomic<std::int64_t> made { 0 };
    std::atomic<int> locks { 0 };
};
} // namespace StandInLayers
