/*
 * Gives access to the one buffer a decoded sample holds, whichever kind of buffer it was built
 * with.
 */
#if ! defined(_WIN32) && ! defined(__APPLE__)

#include "foundation/video/mediafoundation/VideoSample.h"

#include <new>

namespace MediaFoundationLayer
{
VideoSample::VideoSample (PictureBuffer* pictureBuffer) noexcept : picture (pictureBuffer) {}

VideoSample::VideoSample (ContiguousBuffer* contiguousBuffer) noexcept : contiguous (contiguousBuffer) {}

HRESULT VideoSample::GetBufferByIndex (DWORD index, IMFMediaBuffer** buffer)
{
    if (buffer == nullptr)
        return E_POINTER;

    *buffer = nullptr;

    // There is only one buffer, so only index 0 is valid; the held buffer is handed out through
    // share.
    if (index != 0)
        return E_INVALIDARG;

    if (picture)
        *buffer = picture.share();
    else
        *buffer = contiguous.share();

    return S_OK;
}

HRESULT VideoSample::ConvertToContiguousBuffer (IMFMediaBuffer** buffer)
{
    if (buffer == nullptr)
        return E_POINTER;

    *buffer = nullptr;

    if (contiguous)
    {
        *buffer = contiguous.share();
        return S_OK;
    }

    // A picture buffer is turned into a new ContiguousBuffer built from its packedCopy, so each
    // call on such a sample makes a fresh copy.
    auto* copy = new (std::nothrow) ContiguousBuffer (picture->packedCopy());

    if (copy == nullptr)
        return E_OUTOFMEMORY;

    *buffer = copy;
    return S_OK;
}
} // namespace MediaFoundationLayer

#endif
