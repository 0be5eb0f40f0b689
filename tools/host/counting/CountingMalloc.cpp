// The malloc family for korva-host-counting: every call is counted, then passed to the allocator
// the process would otherwise use (the sanitizer's where it is loaded, else the C library's).
// The executable exports these, so a loaded plug-in's calls land here too; the shared counter's
// operator new lands here as well, so one `new` counts as two allocator calls.

#include "support/AllocationCounter.h"

#include <cstddef>

extern "C"
{
    void* __interceptor_malloc (std::size_t) __attribute__ ((weak));
    void* __interceptor_calloc (std::size_t, std::size_t) __attribute__ ((weak));
    void* __interceptor_realloc (void*, std::size_t) __attribute__ ((weak));
    void __interceptor_free (void*) __attribute__ ((weak));
    int __interceptor_posix_memalign (void**, std::size_t, std::size_t) __attribute__ ((weak));
    void* __interceptor_aligned_alloc (std::size_t, std::size_t) __attribute__ ((weak));
    void* __interceptor_memalign (std::size_t, std::size_t) __attribute__ ((weak));

    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void __libc_free (void*);
    void* __libc_memalign (std::size_t, std::size_t);

#define KORVA_EXPORTED __attribute__ ((visibility ("default")))

    KORVA_EXPORTED void* malloc (std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        return __interceptor_malloc != nullptr ? __interceptor_malloc (size) : __libc_malloc (size);
    }

    KORVA_EXPORTED void* calloc (std::size_t count, std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        return __interceptor_calloc != nullptr ? __interceptor_calloc (count, size) : __libc_calloc (count, size);
    }

    KORVA_EXPORTED void* realloc (void* pointer, std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        return __interceptor_realloc != nullptr ? __interceptor_realloc (pointer, size) : __libc_realloc (pointer, size);
    }

    KORVA_EXPORTED void free (void* pointer)
    {
        if (__interceptor_free != nullptr)
            __interceptor_free (pointer);
        else
            __libc_free (pointer);
    }

    KORVA_EXPORTED void* memalign (std::size_t alignment, std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        return __interceptor_memalign != nullptr ? __interceptor_memalign (alignment, size) : __libc_memalign (alignment, size);
    }

    KORVA_EXPORTED void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        return __interceptor_aligned_alloc != nullptr ? __interceptor_aligned_alloc (alignment, size)
                                                      : __libc_memalign (alignment, size);
    }

    KORVA_EXPORTED int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        korva::test::AllocationCounter::noteAllocation();
        if (__interceptor_posix_memalign != nullptr)
            return __interceptor_posix_memalign (result, alignment, size);
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        *result = __libc_memalign (alignment, size);
        return *result != nullptr || size == 0 ? 0 : 12; // ENOMEM
    }
} // extern "C"
