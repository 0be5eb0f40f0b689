#include "AllocationProbe.h"

#include "support/AllocationCounter.h"

namespace korva::host
{
namespace
{
// One scope for the life of each thread: the counter then counts every allocation it makes.
thread_local korva::test::AllocationCounter::Scope threadScope;
} // namespace

bool AllocationProbe::isCounting() noexcept
{
    return true;
}

std::size_t AllocationProbe::callsOnThisThread() noexcept
{
    return threadScope.allocations();
}
} // namespace korva::host
