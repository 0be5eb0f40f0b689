/*
 * Reports no counting: isCounting gives false and callsOnThisThread gives zero on every call.
 */
#include "AllocationProbe.h"

namespace korva::host
{
bool AllocationProbe::isCounting() noexcept
{
    return false;
}

std::size_t AllocationProbe::callsOnThisThread() noexcept
{
    return 0;
}
} // namespace korva::host
