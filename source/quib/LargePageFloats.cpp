#include "quib/LargePageFloats.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <utility>

#if JUCE_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

LargePageFloats::LargePageFloats (size_t count) noexcept
{
#if JUCE_LINUX
    constexpr size_t largePage = 2u << 20;
    if (count == 0 || count > (SIZE_MAX - 2 * largePage) / sizeof (float))
        return;

    const auto pageSize = (size_t)::sysconf (_SC_PAGESIZE);
    const auto length = (count * sizeof (float) + pageSize - 1) / pageSize * pageSize;

    // Reserve a large page more than needed, then give back what lies before the first large-page
    // boundary and after the end, so that every whole 2 MB of the block can be one large page.
    auto* reserved =
        static_cast<char*> (::mmap (nullptr, length + largePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (reserved == MAP_FAILED)
        return;

    auto* aligned = reinterpret_cast<char*> (((std::uintptr_t) reserved + largePage - 1) & ~(std::uintptr_t) (largePage - 1));
    if (aligned > reserved)
        ::munmap (reserved, (size_t) (aligned - reserved));
    if (auto* end = reserved + length + largePage; end > aligned + length)
        ::munmap (aligned + length, (size_t) (end - (aligned + length)));

#ifdef MADV_HUGEPAGE
    ::madvise (aligned, length, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // One call maps every page in (older systems refuse it and fault page by page instead).
    ::madvise (aligned, length, MADV_POPULATE_WRITE);
#endif

    start = reinterpret_cast<float*> (aligned);
    bytes = length;
#else
    juce::ignoreUnused (count);
#endif
}

LargePageFloats::~LargePageFloats()
{
    release();
}

LargePageFloats::LargePageFloats (LargePageFloats&& other) noexcept
    : start (std::exchange (other.start, nullptr)),
      bytes (std::exchange (other.bytes, 0))
{}

LargePageFloats& LargePageFloats::operator= (LargePageFloats&& other) noexcept
{
    if (this != &other)
    {
        release();
        start = std::exchange (other.start, nullptr);
        bytes = std::exchange (other.bytes, 0);
    }
    return *this;
}

void LargePageFloats::release() noexcept
{
#if JUCE_LINUX
    if (start != nullptr)
        ::munmap (start, bytes);
#endif
    start = nullptr;
    bytes = 0;
}
