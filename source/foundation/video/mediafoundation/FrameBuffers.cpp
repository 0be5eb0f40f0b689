/*
 * Implements the recycled memory and the two kinds of media buffer that the source reader fills. A
 * ContiguousBuffer hands out its bytes as they are; a PictureBuffer hands out its padded rows
 * through Lock2D, or through Lock a packed copy made on the first lock. Lock counts are kept per
 * buffer and in the layer's ledger, and each buffer gives its memory back to its recycler when it
 * is destroyed.
 */
#if ! defined(_WIN32) && ! defined(__APPLE__)

#include "foundation/video/mediafoundation/FrameBuffers.h"

#include <cstring>
#include <utility>

namespace MediaFoundationLayer
{
namespace
{
// Lock reports the whole block as both the maximum and the current length.
HRESULT handOut (std::vector<BYTE>& memory, BYTE** start, DWORD* maxLength, DWORD* currentLength)
{
    if (start == nullptr)
        return E_POINTER;

    *start = memory.data();

    if (maxLength != nullptr)
        *maxLength = static_cast<DWORD> (memory.size());

    if (currentLength != nullptr)
        *currentLength = static_cast<DWORD> (memory.size());

    state::ledger.lockTaken();
    return S_OK;
}

// An unlock without a matching lock is refused and leaves the ledger untouched.
HRESULT takeBack (int& locks)
{
    if (locks == 0)
        return MF_E_INVALIDREQUEST;

    --locks;
    state::ledger.lockReleased();
    return S_OK;
}
} // namespace

std::vector<BYTE> RecycledMemory::take (std::size_t size, BYTE fill)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Only a block of exactly this size is reused, and it comes back with its old contents;
        // the fill applies only to new memory.
        if (kept.size() == size)
            return std::move (kept);
    }
    return std::vector<BYTE> (size, fill);
}

void RecycledMemory::give (std::vector<BYTE>&& memory)
{
    const std::lock_guard<std::mutex> guard (lock);
    kept = std::move (memory);
}

ContiguousBuffer::ContiguousBuffer (std::vector<BYTE> memory, std::shared_ptr<RecycledMemory> recyclerToUse) noexcept
    : bytes (std::move (memory)),
      recycler (std::move (recyclerToUse))
{}

ContiguousBuffer::~ContiguousBuffer()
{
    if (recycler != nullptr)
        recycler->give (std::move (bytes));
}

HRESULT ContiguousBuffer::Lock (BYTE** start, DWORD* maxLength, DWORD* currentLength)
{
    const HRESULT result = handOut (bytes, start, maxLength, currentLength);
    locks += SUCCEEDED (result) ? 1 : 0;
    return result;
}

HRESULT ContiguousBuffer::Unlock()
{
    return takeBack (locks);
}

PictureBuffer::PictureBuffer (std::vector<BYTE> memory, int pictureWidth, int pictureHeight, LONG rowPitch, std::size_t topRow,
                              std::shared_ptr<RecycledMemory> recyclerToUse) noexcept
    : bytes (std::move (memory)),
      recycler (std::move (recyclerToUse)),
      width (pictureWidth),
      height (pictureHeight),
      pitch (rowPitch),
      topRowOffset (topRow)
{}

PictureBuffer::~PictureBuffer()
{
    if (recycler != nullptr)
        recycler->give (std::move (bytes));
}

std::vector<BYTE> PictureBuffer::packedCopy() const
{
    const auto rowBytes = static_cast<std::size_t> (width) * 4;
    std::vector<BYTE> copy (rowBytes * static_cast<std::size_t> (height));

    for (int row = 0; row < height; ++row)
    {
        // A negative pitch walks memory backwards from the top row, and putting row r at height -
        // 1 - r keeps the copy bottom-up too: with height 3, the top row lands in copy row 2.
        const int rowInMemory = pitch >= 0 ? row : height - 1 - row;
        const auto* source =
            bytes.data() + static_cast<std::ptrdiff_t> (topRowOffset) + static_cast<std::ptrdiff_t> (row) * pitch;
        std::memcpy (copy.data() + static_cast<std::size_t> (rowInMemory) * rowBytes, source, rowBytes);
    }

    return copy;
}

HRESULT PictureBuffer::Lock (BYTE** start, DWORD* maxLength, DWORD* currentLength)
{
    // The two kinds of lock exclude each other. The copy is made only on the first Lock, so nested
    // Locks share one copy and get the same pointer.
    if (locks2D > 0)
        return MF_E_INVALIDREQUEST;

    if (locks == 0)
        packed = packedCopy();

    const HRESULT result = handOut (packed, start, maxLength, currentLength);
    locks += SUCCEEDED (result) ? 1 : 0;
    return result;
}

HRESULT PictureBuffer::Unlock()
{
    return takeBack (locks);
}

HRESULT PictureBuffer::Lock2D (BYTE** scanline0, LONG* rowPitch)
{
    if (scanline0 == nullptr || rowPitch == nullptr)
        return E_POINTER;

    if (locks > 0)
        return MF_E_INVALIDREQUEST;

    *scanline0 = bytes.data() + topRowOffset;
    *rowPitch = pitch;
    ++locks2D;
    state::ledger.lockTaken();
    return S_OK;
}

HRESULT PictureBuffer::Unlock2D()
{
    return takeBack (locks2D);
}
} // namespace MediaFoundationLayer

#endif
