#pragma once

#include <cstddef>

/** Memory for tens of megabytes of floats that are written once and then only read: placed on a
    2 MB boundary and mapped in at once, on large pages where the system offers them, so that
    filling it costs neither a page fault per 4 KB nor a TLB miss per page. It takes no more
    memory than an ordinary allocation of the same size. Where the system has no such mapping,
    or it fails, the block stays empty and the caller allocates the ordinary way. Move-only. */
class LargePageFloats
{
public:
    LargePageFloats() noexcept = default;
    explicit LargePageFloats (size_t count) noexcept;
    ~LargePageFloats();

    LargePageFloats (LargePageFloats&& other) noexcept;
    LargePageFloats& operator= (LargePageFloats&& other) noexcept;
    LargePageFloats (const LargePageFloats&) = delete;
    LargePageFloats& operator= (const LargePageFloats&) = delete;

    /** The first float, aligned to 16 bytes at least; null when empty. */
    float* data() const noexcept { return start; }

private:
    void release() noexcept;

    float* start = nullptr;
    size_t bytes = 0;
};
