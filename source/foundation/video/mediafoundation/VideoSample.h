#pragma once

#include "foundation/video/mediafoundation/FrameBuffers.h"

namespace MediaFoundationLayer
{
/** A decoded video sample holding one buffer: a picture with 2D access, or plain memory. */
class VideoSample final : public ComObject<IMFSample>
{
public:
    /** Takes over the caller's reference. */
    explicit VideoSample (PictureBuffer* picture) noexcept;
    explicit VideoSample (ContiguousBuffer* contiguous) noexcept;

    HRESULT GetBufferByIndex (DWORD index, IMFMediaBuffer** buffer) override;
    HRESULT ConvertToContiguousBuffer (IMFMediaBuffer** buffer) override;

private:
    ComReference<PictureBuffer> picture;
    ComReference<ContiguousBuffer> contiguous;
};
} // namespace MediaFoundationLayer
