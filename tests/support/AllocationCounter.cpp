/*
 * Counts heap allocations per thread by replacing the global operator new forms, each of which
 * reports to AllocationCounter before taking memory from malloc or aligned_alloc, and the operator
 * delete forms, which return memory with free. A Scope turns counting on for its thread, remembers
 * the count and the earlier flag on entry and restores the flag on exit, so scopes can nest and
 * allocations() gives the difference.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace korva::test
{
namespace
{
// Thread-local, so other threads never change this thread's count or flag.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;
} // namespace

AllocationCounter::Scope::Scope() noexcept : startCount (allocationCount), wasCounting (counting)
{
    counting = true;
}

AllocationCounter::Scope::~Scope()
{
    counting = wasCounting;
}

std::size_t AllocationCounter::Scope::allocations() const noexcept
{
    return allocationCount - startCount;
}

void AllocationCounter::noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}
} // namespace korva::test

namespace
{
void* allocateOrThrow (std::size_t size)
{
    korva::test::AllocationCounter::noteAllocation();
    // A zero-size request asks malloc for 1 byte, so the zero case still gets a real block.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    korva::test::AllocationCounter::noteAllocation();
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 10 bytes at alignment 16 become 16, and 17 become 32.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
    if (void* p = std::aligned_alloc (align, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
// The nothrow forms count too, but return null from a failed malloc instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    korva::test::AllocationCounter::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    korva::test::AllocationCounter::noteAllocation();
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}

// Every delete form hands the pointer to free, which matches because every new here takes memory
// from malloc or aligned_alloc.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
