#pragma once

#include "foundation/video/ffmpeg/FfmpegVideoDecoder.h"
#include "foundation/video/mediafoundation/ComObject.h"
#include "foundation/video/mediafoundation/FrameBuffers.h"
#include "foundation/video/mediafoundation/LayerControls.h"
#include "foundation/video/mediafoundation/MediaFoundationApi.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace MediaFoundationLayer
{
class VideoSample;

/** Synchronous source reader over a local MP4 file: decodes the first video stream with FFmpeg
    and hands out RGB32 pictures in the current frame layout. Only RGB32 output is offered, and
    only when video processing was enabled at creation. Other streams are never decoded. */
class FfmpegSourceReader final : public ComObject<IMFSourceReader>
{
public:
    static HRESULT create (const char* utf8Path, bool videoProcessing, IMFSourceReader** reader);
    ~FfmpegSourceReader() override;

    HRESULT SetStreamSelection (DWORD streamIndex, BOOL selected) override;
    HRESULT GetCurrentMediaType (DWORD streamIndex, IMFMediaType** mediaType) override;
    HRESULT SetCurrentMediaType (DWORD streamIndex, DWORD* reserved, IMFMediaType* mediaType) override;
    HRESULT SetCurrentPosition (REFGUID timeFormat, REFPROPVARIANT position) override;
    HRESULT ReadSample (DWORD streamIndex, DWORD controlFlags, DWORD* actualStreamIndex, DWORD* streamFlags, LONGLONG* timestamp,
                        IMFSample** sample) override;

private:
    explicit FfmpegSourceReader (bool videoProcessing) noexcept;

    bool open (const char* utf8Path);
    bool isVideoStream (DWORD streamIndex) const noexcept;
    /** Wraps the decoded picture; a size that differs from the current type's is a type change. */
    HRESULT makeSample (IMFSample** sample);

    const bool videoProcessingEnabled;
    FfmpegVideo::Decoder decoder;
    int videoStream = -1;
    bool videoSelected = true;
    bool rgbOutput = false;
    // Reported with the next read that succeeds, since a caller ignores the flags of a failed one.
    bool typeChangePending = false;
    int width = 0, height = 0;
    FrameLayout layout;
    std::shared_ptr<RecycledMemory> recycledMemory;
};
} // namespace MediaFoundationLayer
