#if ! defined(_WIN32) && ! defined(__APPLE__)

#include "foundation/video/mediafoundation/FfmpegSourceReader.h"

#include "foundation/video/mediafoundation/AttributeStore.h"
#include "foundation/video/mediafoundation/VideoSample.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace MediaFoundationLayer
{
namespace
{
constexpr AVRational hundredNanoseconds { 1, 10000000 };

// Row padding of pictures with 2D access, so that a reader must honour the pitch.
constexpr int pictureRowPadding = 32;

bool hasDefaultStride (FrameLayout layout) noexcept { return layout != FrameLayout::contiguousWithoutStride; }

bool isBottomUp (FrameLayout layout) noexcept
{
    return layout == FrameLayout::bottomUpPicture || layout == FrameLayout::bottomUpContiguous;
}

bool hasPictureAccess (FrameLayout layout) noexcept
{
    return layout == FrameLayout::topDownPicture || layout == FrameLayout::bottomUpPicture;
}

UINT64 packPair (std::uint32_t upper, std::uint32_t lower) noexcept
{
    return (static_cast<UINT64> (upper) << 32) | lower;
}

/** Copies top-down BGRA rows into memory laid out with the given row distance; the fourth byte
    of each pixel is left 0, as the format leaves it undefined. */
void storeRows (const std::uint8_t* source, int width, int height, std::uint8_t* destination,
                std::ptrdiff_t destinationPitch, bool bottomUp)
{
    const auto rowBytes = static_cast<std::size_t> (width) * 4;

    for (int row = 0; row < height; ++row)
    {
        const int rowInMemory = bottomUp ? height - 1 - row : row;
        const auto* in = source + static_cast<std::size_t> (row) * rowBytes;
        auto* out = destination + static_cast<std::ptrdiff_t> (rowInMemory) * destinationPitch;

        for (int x = 0; x < width; ++x, in += 4, out += 4)
        {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 0;
        }
    }
}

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
    : videoProcessingEnabled (videoProcessing), layout (getFrameLayout())
{
}

FfmpegSourceReader::~FfmpegSourceReader()
{
    sws_freeContext (converter);
    av_frame_free (&frame);
    av_packet_free (&packet);
    avcodec_free_context (&decoder);
    avformat_close_input (&format);
}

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
        created->Release();
        return E_FAIL;
    }

    *reader = created;
    return S_OK;
}

bool FfmpegSourceReader::open (const char* utf8Path)
{
    // Only a local file in an MP4-family container is opened: no other protocol, no playlists.
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    const std::string url = std::string ("file:") + utf8Path;
    const int opened = avformat_open_input (&format, url.c_str(), nullptr, &options);
    av_dict_free (&options);

    if (opened < 0 || avformat_find_stream_info (format, nullptr) < 0)
        return false;

    packet = av_packet_alloc();
    frame = av_frame_alloc();

    if (packet == nullptr || frame == nullptr)
        return false;

    for (unsigned int i = 0; i < format->nb_streams && videoStream < 0; ++i)
    {
        const auto* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
            videoStream = static_cast<int> (i);
    }

    if (videoStream < 0)
        return true; // opens, but offers no video stream

    const auto* parameters = format->streams[videoStream]->codecpar;
    width = parameters->width;
    height = parameters->height;

    // A stream without a decoder here stays without one: its RGB32 output is refused.
    if (const auto* codec = avcodec_find_decoder (parameters->codec_id))
    {
        decoder = avcodec_alloc_context3 (codec);

        if (decoder == nullptr || avcodec_parameters_to_context (decoder, parameters) < 0
            || avcodec_open2 (decoder, codec, nullptr) < 0)
            avcodec_free_context (&decoder);
    }

    return true;
}

bool FfmpegSourceReader::isVideoStream (DWORD streamIndex) const noexcept
{
    return videoStream >= 0
           && (streamIndex == MF_SOURCE_READER_FIRST_VIDEO_STREAM || streamIndex == static_cast<DWORD> (videoStream));
}

HRESULT FfmpegSourceReader::SetStreamSelection (DWORD streamIndex, BOOL selected)
{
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
    if (streamIndex < format->nb_streams)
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
            const auto stride = static_cast<LONG> (width * 4) * (isBottomUp (layout) ? -1 : 1);
            type->SetUINT32 (MF_MT_DEFAULT_STRIDE, static_cast<UINT32> (stride));
        }
    }

    if (width > 0 && height > 0)
        type->SetUINT64 (MF_MT_FRAME_SIZE, packPair (static_cast<std::uint32_t> (width), static_cast<std::uint32_t> (height)));

    const AVRational rate = format->streams[videoStream]->avg_frame_rate;

    if (rate.num > 0 && rate.den > 0 && ! state::isFrameRateWithheld())
        type->SetUINT64 (MF_MT_FRAME_RATE, packPair (static_cast<std::uint32_t> (rate.num), static_cast<std::uint32_t> (rate.den)));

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

    if (FAILED (mediaType->GetGUID (MF_MT_MAJOR_TYPE, &major)) || FAILED (mediaType->GetGUID (MF_MT_SUBTYPE, &subtype))
        || major != MFMediaType_Video || subtype != MFVideoFormat_RGB32 || ! videoProcessingEnabled || decoder == nullptr)
        return MF_E_INVALIDMEDIATYPE;

    rgbOutput = true;
    return S_OK;
}

HRESULT FfmpegSourceReader::SetCurrentPosition (REFGUID timeFormat, REFPROPVARIANT position)
{
    if (timeFormat != GUID_NULL || position.vt != VT_I8 || position.hVal.QuadPart < 0)
        return E_INVALIDARG;

    if (decoder == nullptr)
        return MF_E_INVALIDREQUEST;

    const auto* stream = format->streams[videoStream];
    auto target = av_rescale_q (position.hVal.QuadPart, hundredNanoseconds, stream->time_base);

    if (stream->start_time != AV_NOPTS_VALUE)
        target += stream->start_time;

    if (av_seek_frame (format, videoStream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return E_FAIL;

    avcodec_flush_buffers (decoder);
    inputFinished = false;
    return S_OK;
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

    if (const auto requested = getFrameLayout(); requested != layout)
    {
        layout = requested;
        typeChangePending = true;
    }

    bool endOfStream = false;
    HRESULT result = decodeNextFrame (endOfStream);
    LONGLONG time = 0;

    if (SUCCEEDED (result) && endOfStream)
    {
        flags |= MF_SOURCE_READERF_ENDOFSTREAM;
    }
    else if (SUCCEEDED (result))
    {
        result = makeSample (sample);

        const auto* stream = format->streams[videoStream];
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
            time = av_rescale_q (frame->best_effort_timestamp - (stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0),
                                 stream->time_base, hundredNanoseconds);
        av_frame_unref (frame);
    }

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

HRESULT FfmpegSourceReader::decodeNextFrame (bool& endOfStream)
{
    endOfStream = false;

    for (;;)
    {
        const int received = avcodec_receive_frame (decoder, frame);

        if (received == 0)
            return S_OK;

        if (received == AVERROR_EOF)
        {
            endOfStream = true;
            return S_OK;
        }

        if (received != AVERROR (EAGAIN))
            return E_FAIL;

        if (inputFinished)
        {
            endOfStream = true;
            return S_OK;
        }

        // A read error ends the input as the end of the file does: what was decoded still plays.
        if (av_read_frame (format, packet) < 0)
        {
            inputFinished = true;
            avcodec_send_packet (decoder, nullptr);
            continue;
        }

        const bool ours = packet->stream_index == videoStream;
        const int sent = ours ? avcodec_send_packet (decoder, packet) : 0;
        av_packet_unref (packet);

        if (sent < 0)
            return E_FAIL;
    }
}

HRESULT FfmpegSourceReader::makeSample (IMFSample** sample)
{
    typeChangePending = typeChangePending || frame->width != width || frame->height != height;
    width = frame->width;
    height = frame->height;

    if (width <= 0 || height <= 0)
        return E_FAIL;

    const auto sourceFormat = static_cast<AVPixelFormat> (frame->format);
    converter = sws_getCachedContext (converter, width, height, sourceFormat, width, height, AV_PIX_FMT_BGRA,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);

    if (converter == nullptr)
        return E_FAIL;

    // Follow the clip's own matrix and range, as a platform decoder does.
    const int colourSpace = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int> (frame->colorspace);
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const int* coefficients = sws_getCoefficients (colourSpace);
    sws_setColorspaceDetails (converter, coefficients, fullRange, sws_getCoefficients (SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

    const auto rowBytes = static_cast<std::size_t> (width) * 4;
    converted.resize (rowBytes * static_cast<std::size_t> (height));
    std::uint8_t* outputPlanes[4] = { converted.data(), nullptr, nullptr, nullptr };
    const int outputStrides[4] = { static_cast<int> (rowBytes), 0, 0, 0 };

    if (sws_scale (converter, frame->data, frame->linesize, 0, height, outputPlanes, outputStrides) != height)
        return E_FAIL;

    const bool bottomUp = isBottomUp (layout);

    if (hasPictureAccess (layout))
    {
        const auto pitch = static_cast<std::ptrdiff_t> (rowBytes) + pictureRowPadding;
        std::vector<BYTE> bytes (static_cast<std::size_t> (pitch) * static_cast<std::size_t> (height), 0xcd);
        storeRows (converted.data(), width, height, bytes.data(), pitch, bottomUp);
        const std::size_t topRow = bottomUp ? static_cast<std::size_t> (pitch) * static_cast<std::size_t> (height - 1) : 0;
        const auto signedPitch = static_cast<LONG> (bottomUp ? -pitch : pitch);
        *sample = wrapInSample (new (std::nothrow) PictureBuffer (std::move (bytes), width, height, signedPitch, topRow));
    }
    else
    {
        std::vector<BYTE> bytes (converted.size());
        storeRows (converted.data(), width, height, bytes.data(), static_cast<std::ptrdiff_t> (rowBytes), bottomUp);
        *sample = wrapInSample (new (std::nothrow) ContiguousBuffer (std::move (bytes)));
    }

    return *sample != nullptr ? S_OK : E_OUTOFMEMORY;
}
} // namespace MediaFoundationLayer

#endif
