/*
 * Reads the first video stream of a local MP4-family file with FFmpeg. open picks the stream and
 * opens its codec. decodeNextPicture feeds the stream's packets to the codec until it yields a
 * frame, and the rows overload converts that frame to packed BGRA. getPictureTime and seek
 * translate between the stream's time base and the caller's units, counted from the stream's
 * start.
 */
#include "foundation/video/ffmpeg/FfmpegVideoDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace FfmpegVideo
{
// Each free call accepts an object that was never made, so this also works after a failed or
// skipped open.
Decoder::~Decoder()
{
    sws_freeContext (converter);
    av_frame_free (&frame);
    av_packet_free (&packet);
    avcodec_free_context (&decoder);
    avformat_close_input (&format);
}

bool Decoder::open (const char* utf8Path)
{
    // A decoder opens at most one file; once the container is open, a second open returns false.
    if (utf8Path == nullptr || format != nullptr)
        return false;

    // Only a local file in an MP4-family container is opened: no other protocol, no playlists.
    AVDictionary* options = nullptr;
    av_dict_set (&options, "protocol_whitelist", "file", 0);
    av_dict_set (&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2", 0);
    // The file: prefix keeps a path that looks like another URL from being read with another
    // protocol.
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

    // A file without a video stream still opens; with no codec, decodeNextPicture then reports
    // failed.
    if (videoStream < 0)
        return true;

    const auto* parameters = format->streams[videoStream]->codecpar;
    width = parameters->width;
    height = parameters->height;

    // When the codec is missing or will not open, decoder ends up null and open still returns
    // true; width and height keep the stream's stated size.
    if (const auto* codec = avcodec_find_decoder (parameters->codec_id))
    {
        decoder = avcodec_alloc_context3 (codec);

        if (decoder == nullptr || avcodec_parameters_to_context (decoder, parameters) < 0
            || avcodec_open2 (decoder, codec, nullptr) < 0)
            avcodec_free_context (&decoder);
    }

    return true;
}

unsigned int Decoder::getStreamCount() const noexcept
{
    return format != nullptr ? format->nb_streams : 0;
}

std::int32_t Decoder::getFrameRateNumerator() const noexcept
{
    if (videoStream < 0)
        return 0;

    const AVRational rate = format->streams[videoStream]->avg_frame_rate;
    // Both parts read 0 together when the rate is unknown; 30000/1001 gives 30000 and 1001.
    return rate.num > 0 && rate.den > 0 ? rate.num : 0;
}

std::int32_t Decoder::getFrameRateDenominator() const noexcept
{
    if (videoStream < 0)
        return 0;

    const AVRational rate = format->streams[videoStream]->avg_frame_rate;
    return rate.num > 0 && rate.den > 0 ? rate.den : 0;
}

Decoder::Result Decoder::decodeNextPicture()
{
    if (decoder == nullptr)
        return Result::failed;

    av_frame_unref (frame);

    for (;;)
    {
        const int received = avcodec_receive_frame (decoder, frame);

        if (received == 0)
        {
            pictureHasTimestamp = frame->best_effort_timestamp != AV_NOPTS_VALUE;
            pictureTimestamp = pictureHasTimestamp ? frame->best_effort_timestamp : 0;
            width = frame->width;
            height = frame->height;
            return width > 0 && height > 0 ? Result::picture : Result::failed;
        }

        if (received == AVERROR_EOF)
            return Result::endOfStream;

        if (received != AVERROR (EAGAIN))
            return Result::failed;

        if (inputFinished)
            return Result::endOfStream;

        // At end of file an empty packet puts the codec into draining, so the frames it still
        // holds come out before AVERROR_EOF.
        if (av_read_frame (format, packet) < 0)
        {
            inputFinished = true;
            avcodec_send_packet (decoder, nullptr);
            continue;
        }

        // Packets of other streams are read and discarded.
        const bool ours = packet->stream_index == videoStream;
        const int sent = ours ? avcodec_send_packet (decoder, packet) : 0;
        av_packet_unref (packet);

        if (sent < 0)
            return Result::failed;
    }
}

Decoder::Result Decoder::decodeNextPicture (std::vector<std::uint8_t>& rows)
{
    const auto result = decodeNextPicture();

    if (result != Result::picture)
        return result;

    // Rows are packed with no gap: 1920 x 1080 gives 7680-byte rows and 8294400 bytes in all.
    const auto rowBytes = static_cast<std::size_t> (width) * 4;
    rows.resize (rowBytes * static_cast<std::size_t> (height));
    return convertPicture (rows.data(), static_cast<std::ptrdiff_t> (rowBytes)) ? Result::picture : Result::failed;
}

bool Decoder::convertPicture (std::uint8_t* topRow, std::ptrdiff_t pitch)
{
    // pitch may exceed width x 4, as for padded rows; a null frame plane or a size other than the
    // recorded one returns false.
    if (topRow == nullptr || frame->data[0] == nullptr || width <= 0 || height <= 0 || frame->width != width
        || frame->height != height)
        return false;

    const auto sourceFormat = static_cast<AVPixelFormat> (frame->format);
    // Without exact rounding the conversion takes a sixth of the time; on the product clips 97 %
    // of the bytes come out the same and the rest differ by a step or two, more only at the
    // sharp colour edges that the half-resolution chroma blurs anyway.
    converter = sws_getCachedContext (converter, width, height, sourceFormat, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr);

    if (converter == nullptr)
        return false;

    // Follow the clip's own matrix and range, as a platform decoder does.
    const int colourSpace = frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : static_cast<int> (frame->colorspace);
    // JPEG range is full range, 0 to 255; any other range is converted as limited range.
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    const int* coefficients = sws_getCoefficients (colourSpace);
    // The output is full range. Brightness 0, with contrast and saturation of 1 << 16 (1.0 in
    // 16.16 fixed point), leaves the picture unadjusted.
    sws_setColorspaceDetails (converter, coefficients, fullRange, sws_getCoefficients (SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

    std::uint8_t* outputPlanes[4] = { topRow, nullptr, nullptr, nullptr };
    const int outputStrides[4] = { static_cast<int> (pitch), 0, 0, 0 };

    return sws_scale (converter, frame->data, frame->linesize, 0, height, outputPlanes, outputStrides) == height;
}

std::int64_t Decoder::getPictureTime (std::int32_t unitNumerator, std::int32_t unitDenominator) const noexcept
{
    // A picture without a timestamp, or a file with no video stream, reads as time 0.
    if (! pictureHasTimestamp || videoStream < 0)
        return 0;

    const auto* stream = format->streams[videoStream];
    const auto start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Example: time base 1/90000, start 0, timestamp 180000 and units 1/1000 give 2000.
    return av_rescale_q (pictureTimestamp - start, stream->time_base, AVRational { unitNumerator, unitDenominator });
}

bool Decoder::seek (std::int64_t position, std::int32_t unitNumerator, std::int32_t unitDenominator)
{
    if (decoder == nullptr)
        return false;

    // videoStream is valid here, since a codec is opened only after a stream was found.
    const auto* stream = format->streams[videoStream];
    auto target = av_rescale_q (position, AVRational { unitNumerator, unitDenominator }, stream->time_base);

    if (stream->start_time != AV_NOPTS_VALUE)
        target += stream->start_time;

    // The backward flag lands on a key frame at or before the target, so pictures before the
    // target may come next.
    if (av_seek_frame (format, videoStream, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;

    // Flushing drops frames decoded before the seek, and clearing inputFinished lets reading
    // resume after a previous end.
    avcodec_flush_buffers (decoder);
    inputFinished = false;
    return true;
}
} // namespace FfmpegVideo
