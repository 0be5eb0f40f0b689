#pragma once

#include <cstddef>

namespace korva::host
{
/** Counts the heap allocations the calling thread makes, the plug-in's included, in the
    counting build of the host (korva-host-counting), whose allocator functions are replaced
    and exported so that a loaded bundle's calls reach them. The plain korva-host counts
    nothing and says so. */
namespace AllocationProbe
{
bool isCounting() noexcept;

/** Allocator calls (operator new and the malloc family) on this thread so far. */
std::size_t callsOnThisThread() noexcept;
} // namespace AllocationProbe
} // namespace korva::host
