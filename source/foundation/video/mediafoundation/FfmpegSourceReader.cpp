/*
 * Serves the source reader interface from the FFmpeg decoder, built only on systems other than
 * Windows and Apple. After create opens the file and the caller sets RGB32 on the video stream,
 * each ReadSample decodes one picture, converts it straight into buffer memory arranged in the
 * current frame layout and wraps that buffer in a sample. Freed buffers hand their memory to the
 * shared RecycledMemory, which makeSample draws from for the next picture of equal size. Layout
 * and size changes wait in typeChangePending until a read succeeds.
 */
#if ! defined(_WIN32) && ! defined(__APPLE__)

#include "foundation/video/mediafoundation/FfmpegSourceReader.h"

#include "foundation/video/mediafoundation/AttributeStore.h"
#include "foundation/video/mediafoundation/VideoSample.h"

#include <new>
#include <utility>

namespace MediaFoundationLayer
{
namespace
{
// Media Foundation counts time in units of 100 ns.
constexpr std::int32_t hundredNanoseconds = 10000000;

// Row padding of pictures with 2D access, so that a reader must honour the pitch.
constexpr int pictureRowPadding = 32;

bool hasDefaultStride (FrameLayout layout) noexcept
{
    return layout != FrameLayout::contiguousWithoutStride;
}

bool isBottomUp (FrameLayout layout) noexcept
{
    return layout == FrameLayout::bottomUpPicture || layout == FrameLayout::bottomUpContiguous;
}

bool hasPictureAccess (FrameLayout layout) noexcept
{
    return layout == FrameLayout::topDownPicture || layout == FrameLayout::bottomUpPicture;
}

// Two 32-bit halves in one attribute, the upper one first: 640 and 480 give 640 << 32 | 480, the
// way frame size and frame rate are stored.
UINT64 packPair (std::uint32_t upper, std::uint32_t lower) noexcept
{
    return (static_cast<UINT64> (upper) << 32) | lower;
}

// The buffer's single reference goes to the sample; when the sample cannot be made, that reference
// is released here, so the buffer frees itself and gives its memory back to its recycler.
template <typename Buffer>
IMFSample* wrapInSample (Buffer* buffer) noexcept
{
    if (buffer == nullptr)
        return nullptr;

    auto* sample = new (std::nothrow) VideoSample (buffer);

    if (sample == nullptr)
        buffer->Release();

    return sample;
}
} // namespace

FfmpegSourceReader::FfmpegSourceReader (bool videoProcessing) noexcept
    : videoProcessingEnabled (videoProcessing),
      layout (getFrameLayout())
{}

FfmpegSourceReader::~FfmpegSourceReader() = default;

HRESULT FfmpegSourceReader::create (const char* utf8Path, bool videoProcessing, IMFSourceReader** reader)
{
    if (reader == nullptr || utf8Path == nullptr)
        return E_POINTER;

    *reader = nullptr;
    auto* created = new (std::nothrow) FfmpegSourceReader (videoProcessing);

    if (created == nullptr)
        return E_OUTOFMEMORY;

    if (! created->open (utf8Path))
    {
        // The object was created with one reference, so this Release deletes it.
        created->Release();
        return E_FAIL;
    }

    *reader = created;
    return S_OK;
}

bool FfmpegSourceReader::open (const char* utf8Path)
{
    if (! decoder.open (utf8Path))
        return false;

    recycledMemory = std::make_shared<RecycledMemory>();

    // A file without a video stream opens, but offers none; a stream without a decoder here has
    // its RGB32 output refused.
    videoStream = decoder.getVideoStreamIndex();
    width = decoder.getWidth();
    height = decoder.getHeight();
    return true;
}

bool FfmpegSourceReader::isVideoStream (DWORD streamIndex) const noexcept
{
    return videoStream >= 0
           && (streamIndex == MF_SOURCE_READER_FIRST_VIDEO_STREAM || streamIndex == static_cast<DWORD> (videoStream));
}

HRESULT FfmpegSourceReader::SetStreamSelection (DWORD streamIndex, BOOL selected)
{
    // Selecting or deselecting all streams changes only the video stream, the only one ever read.
    if (streamIndex == MF_SOURCE_READER_ALL_STREAMS)
    {
        videoSelected = selected != FALSE;
        return S_OK;
    }

    if (isVideoStream (streamIndex))
    {
        videoSelected = selected != FALSE;
        return S_OK;
    }

    // Other streams of the file may be selected, but are never decoded.
    if (streamIndex < decoder.getStreamCount())
        return S_OK;

    return MF_E_INVALIDSTREAMNUMBER;
}

HRESULT FfmpegSourceReader::GetCurrentMediaType (DWORD streamIndex, IMFMediaType** mediaType)
{
    if (mediaType == nullptr)
        return E_POINTER;

    *mediaType = nullptr;

    if (! isVideoStream (streamIndex))
        return MF_E_INVALIDSTREAMNUMBER;

    auto* type = new (std::nothrow) AttributeStore();

    if (type == nullptr)
        return E_OUTOFMEMORY;

    type->SetGUID (MF_MT_MAJOR_TYPE, MFMediaType_Video);

    if (rgbOutput)
    {
        type->SetGUID (MF_MT_SUBTYPE, MFVideoFormat_RGB32);

        if (hasDefaultStride (layout))
        {
            // Four bytes per pixel, negated for bottom-up layouts: width 640 gives 2560, or -2560
            // stored as the UINT32 with the same bits. The contiguous layout without stride leaves
            // the key out.
            const auto stride = static_cast<LONG> (width * 4) * (isBottomUp (layout) ? -1 : 1);
            type->SetUINT32 (MF_MT_DEFAULT_STRIDE, static_cast<UINT32> (stride));
        }
    }

    if (width > 0 && height > 0)
        type->SetUINT64 (MF_MT_FRAME_SIZE, packPair (static_cast<std::uint32_t> (width), static_cast<std::uint32_t> (height)));

    // A denominator of 0 means the stream states no rate, and the key is then left out, as it is
    // while the test setting withholds it.
    if (decoder.getFrameRateDenominator() > 0 && ! state::isFrameRateWithheld())
        type->SetUINT64 (MF_MT_FRAME_RATE, packPair (static_cast<std::uint32_t> (decoder.getFrameRateNumerator()),
                                                     static_cast<std::uint32_t> (decoder.getFrameRateDenominator())));

    *mediaType = type;
    return S_OK;
}

HRESULT FfmpegSourceReader::SetCurrentMediaType (DWORD streamIndex, DWORD*, IMFMediaType* mediaType)
{
    if (mediaType == nullptr)
        return E_POINTER;

    if (! isVideoStream (streamIndex))
        return MF_E_INVALIDSTREAMNUMBER;

    GUID major {}, subtype {};

    // Only video in RGB32 is accepted, and only when video processing was enabled and a decoder
    // exists; the reserved argument is ignored.
    if (FAILED (mediaType->GetGUID (MF_MT_MAJOR_TYPE, &major)) || FAILED (mediaType->GetGUID (MF_MT_SUBTYPE, &subtype))
        || major != MFMediaType_Video || subtype != MFVideoFormat_RGB32 || ! videoProcessingEnabled || ! decoder.canDecode())
        return MF_E_INVALIDMEDIATYPE;

    rgbOutput = true;
    return S_OK;
}

HRESULT FfmpegSourceReader::SetCurrentPosition (REFGUID timeFormat, REFPROPVARIANT position)
{
    // A null time format means 100 ns units in a signed 64-bit value; negative positions are
    // refused.
    if (timeFormat != GUID_NULL || position.vt != VT_I8 || position.hVal.QuadPart < 0)
        return E_INVALIDARG;

    if (! decoder.canDecode())
        return MF_E_INVALIDREQUEST;

    return decoder.seek (position.hVal.QuadPart, 1, hundredNanoseconds) ? S_OK : E_FAIL;
}

HRESULT FfmpegSourceReader::ReadSample (DWORD streamIndex, DWORD, DWORD* actualStreamIndex, DWORD* streamFlags,
                                        LONGLONG* timestamp, IMFSample** sample)
{
    if (sample == nullptr)
        return E_POINTER;

    *sample = nullptr;

    if (! isVideoStream (streamIndex))
        return MF_E_INVALIDSTREAMNUMBER;

    if (! videoSelected)
        return MF_E_INVALIDREQUEST;

    if (! rgbOutput)
        return MF_E_INVALIDMEDIATYPE;

    DWORD flags = 0;

    // The layout is read before decoding, so the picture below is arranged in the layout that the
    // pending type change will report.
    if (const auto requested = getFrameLayout(); requested != layout)
    {
        layout = requested;
        typeChangePending = true;
    }

    const auto decoded = decoder.decodeNextPicture();
    // End of stream is a success with the end flag set, no sample and time 0; only a decoder
    // failure makes the read fail.
    HRESULT result = decoded == FfmpegVideo::Decoder::Result::failed ? E_FAIL : S_OK;
    LONGLONG time = 0;

    if (decoded == FfmpegVideo::Decoder::Result::endOfStream)
    {
        flags |= MF_SOURCE_READERF_ENDOFSTREAM;
    }
    else if (decoded == FfmpegVideo::Decoder::Result::picture)
    {
        result = makeSample (sample);
        time = decoder.getPictureTime (1, hundredNanoseconds);
    }

    // A pending change survives a failed read and goes out with the next read that succeeds,
    // including one that reports end of stream.
    if (SUCCEEDED (result) && std::exchange (typeChangePending, false))
        flags |= MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED;

    if (actualStreamIndex != nullptr)
        *actualStreamIndex = static_cast<DWORD> (videoStream);
    if (streamFlags != nullptr)
        *streamFlags = flags;
    if (timestamp != nullptr)
        *timestamp = time;

    return result;
}

HRESULT FfmpegSourceReader::makeSample (IMFSample** sample)
{
    // A picture whose size differs from the current one is also a type change; later media types
    // then describe the new size.
    typeChangePending = typeChangePending || decoder.getWidth() != width || decoder.getHeight() != height;
    width = decoder.getWidth();
    height = decoder.getHeight();
    const auto rowBytes = static_cast<std::size_t> (width) * 4;

    const bool bottomUp = isBottomUp (layout);

    // The decoder converts straight into the buffer's memory, in the buffer's row order. The
    // fourth byte of each pixel, which the format leaves undefined, comes out 255.
    const bool padded = hasPictureAccess (layout);
    // Picture layouts add 32 bytes per row: width 640 gives rows of 2560 bytes set 2592 bytes
    // apart, while contiguous layouts pack them 2560 apart.
    const auto pitch = static_cast<std::ptrdiff_t> (rowBytes) + (padded ? pictureRowPadding : 0);
    // Recycled memory keeps the padding it was made with; only the rows are written.
    auto bytes = recycledMemory->take (static_cast<std::size_t> (pitch) * static_cast<std::size_t> (height), padded ? 0xcd : 0);
    // Bottom-up memory holds the top row last: for 640 x 480 with padding, the top row starts at
    // 2592 x 479 = 1241568 and each next row lies 2592 bytes before it.
    const std::size_t topRow = bottomUp ? static_cast<std::size_t> (pitch) * static_cast<std::size_t> (height - 1) : 0;
    const auto signedPitch = bottomUp ? -pitch : pitch;

    // On failure the memory goes back for reuse instead of being freed.
    if (! decoder.convertPicture (bytes.data() + topRow, signedPitch))
    {
        recycledMemory->give (std::move (bytes));
        return E_FAIL;
    }

    if (padded)
        *sample = wrapInSample (new (std::nothrow) PictureBuffer (std::move (bytes), width, height,
                                                                  static_cast<LONG> (signedPitch), topRow, recycledMemory));
    else
        *sample = wrapInSample (new (std::nothrow) ContiguousBuffer (std::move (bytes), recycledMemory));

    return *sample != nullptr ? S_OK : E_OUTOFMEMORY;
}
} // namespace MediaFoundationLayer

#endif
