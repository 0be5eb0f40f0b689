#pragma once

// Media buffers holding one decoded picture of 32-bit pixels.

#include "foundation/video/mediafoundation/ComObject.h"
#include "foundation/video/mediafoundation/MediaFoundationApi.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace MediaFoundationLayer
{
// A buffer freed while locked leaves its lock counted as held, so that a test sees the leak.

/** The memory of the last freed buffer, kept for the next picture of the same size, so that
    playing a clip does not allocate and fill a whole picture per frame. Any thread. */
class RecycledMemory
{
public:
    /** Memory of exactly size bytes: the kept block when it has that size (holding whatever it
        held), otherwise a new one filled with fill. */
    std::vector<BYTE> take (std::size_t size, BYTE fill);
    void give (std::vector<BYTE>&& memory);

private:
    std::mutex lock;
    std::vector<BYTE> kept;
};

/** Plain memory, no 2D access; a picture in it is packed with the default stride of its type. */
class ContiguousBuffer final : public ComObject<IMFMediaBuffer>
{
public:
    explicit ContiguousBuffer (std::vector<BYTE> bytes, std::shared_ptr<RecycledMemory> recycler = {}) noexcept;
    ~ContiguousBuffer() override;

    HRESULT Lock (BYTE** start, DWORD* maxLength, DWORD* currentLength) override;
    HRESULT Unlock() override;

private:
    std::vector<BYTE> bytes;
    std::shared_ptr<RecycledMemory> recycler;
    int locks = 0;
};

/** A picture with 2D access: rows of width x 4 bytes, pitch bytes apart, the top row at
    topRowOffset. A negative pitch stores the picture bottom-up. */
class PictureBuffer final : public ComObject<IMFMediaBuffer, IMF2DBuffer>
{
public:
    PictureBuffer (std::vector<BYTE> bytes, int width, int height, LONG pitch, std::size_t topRowOffset,
                   std::shared_ptr<RecycledMemory> recycler = {}) noexcept;
    ~PictureBuffer() override;

    /** The picture packed without row padding, in the row order of its pitch's sign. */
    std::vector<BYTE> packedCopy() const;

    HRESULT Lock (BYTE** start, DWORD* maxLength, DWORD* currentLength) override;
    HRESULT Unlock() override;
    HRESULT Lock2D (BYTE** scanline0, LONG* pitch) override;
    HRESULT Unlock2D() override;

private:
    std::vector<BYTE> bytes;
    std::shared_ptr<RecycledMemory> recycler;
    std::vector<BYTE> packed;
    int width, height;
    LONG pitch;
    std::size_t topRowOffset;
    int locks = 0, locks2D = 0;
};
} // namespace MediaFoundationLayer
