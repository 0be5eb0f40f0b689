#pragma once

#include <cstddef>

namespace korva::test
{
/** Counts heap allocations made by the current thread while a Scope is alive.
    The test binaries replace the global operator new/delete to feed it. */
class AllocationCounter
{
public:
    class Scope
    {
    public:
        Scope() noexcept;
        ~Scope();

        /** Allocations on this thread since the scope opened. */
        std::size_t allocations() const noexcept;

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;

    private:
        std::size_t startCount;
        bool wasCounting;
    };

    static void noteAllocation() noexcept;
};
} // namespace korva::test
