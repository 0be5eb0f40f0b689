/*
 * Reads MP4 files through the FFmpeg libraries in two ways and compares images. probeMp4 demuxes
 * and decodes the whole file to count packets and frames and to find the audio peak.
 * Mp4FrameDecoder keeps a demuxer, decoder, packet, frame and scaler in its State, so readFrame
 * can return one ARGB image per call after a successful open. The small Demuxer, Decoder, Packet
 * and Frame holders free their library objects in their destructors, so every early return
 * releases whatever was already opened. psnr scores how closely two images of the same size match.
 */
#include "assets/Mp4Reader.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <limits>

namespace KorvaAssets
{
namespace
{
struct Demuxer
{
    AVFormatContext* format = nullptr;
    ~Demuxer() { avformat_close_input (&format); }

    // Opens the container and reads enough packets to fill in the stream parameters; either
    // failure gives the same message naming the path.
    bool open (const juce::File& file, juce::String& error)
    {
        if (avformat_open_input (&format, file.getFullPathName().toRawUTF8(), nullptr, nullptr) < 0
            || avformat_find_stream_info (format, nullptr) < 0)
        {
            error = "cannot read " + file.getFullPathName();
            return false;
        }
        return true;
    }
};

struct Decoder
{
    AVCodecContext* codec = nullptr;
    ~Decoder() { avcodec_free_context (&codec); }

    // Copies the stream's parameters into a fresh single-threaded context and opens it. It returns
    // false when no decoder exists or either step fails; codec is left set so the destructor frees
    // it.
    bool open (const AVStream* stream)
    {
        const AVCodec* decoder = avcodec_find_decoder (stream->codecpar->codec_id);
        if (decoder == nullptr)
            return false;
        codec = avcodec_alloc_context3 (decoder);
        codec->thread_count = 1;
        return avcodec_parameters_to_context (codec, stream->codecpar) >= 0 && avcodec_open2 (codec, decoder, nullptr) >= 0;
    }
};

struct Packet
{
    AVPacket* p = av_packet_alloc();
    ~Packet() { av_packet_free (&p); }
};

struct Frame
{
    AVFrame* f = av_frame_alloc();
    ~Frame() { av_frame_free (&f); }
};

// Planar frames keep one buffer per channel, so the loop visits each channel's nb_samples. Packed
// frames interleave every channel in data[0], so one pass covers nb_samples × channels values; a
// packed stereo frame of 1024 samples is read as 2048 values. 16-bit samples are scaled so that
// 32768 maps to 1.0.
float peakOf (const AVFrame* frame)
{
    float peak = 0.0f;
    const int channels = frame->ch_layout.nb_channels;
    const auto format = (AVSampleFormat) frame->format;
    const bool planar = av_sample_fmt_is_planar (format) != 0;
    for (int ch = 0; ch < (planar ? channels : 1); ++ch)
    {
        const int count = frame->nb_samples * (planar ? 1 : channels);
        if (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT)
            for (int i = 0; i < count; ++i)
                peak = juce::jmax (peak, std::abs (reinterpret_cast<const float*> (frame->data[ch])[i]));
        else if (format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S16)
            for (int i = 0; i < count; ++i)
                peak = juce::jmax (peak, std::abs ((float) reinterpret_cast<const int16_t*> (frame->data[ch])[i] / 32768.0f));
        else
            return 1.0f; // a format we do not inspect counts as not silent
    }
    return peak;
}
} // namespace

bool probeMp4 (const juce::File& file, Mp4Info& info, juce::String& error)
{
    // Reset first, so every early return leaves the defaults in place, such as an audioPeak of -1.
    info = {};
    Demuxer demuxer;
    if (! demuxer.open (file, error))
        return false;

    auto* format = demuxer.format;
    info.containerName = format->iformat->name;
    if (const auto* brand = av_dict_get (format->metadata, "major_brand", nullptr, 0))
        info.majorBrand = brand->value;

    const int videoIndex = av_find_best_stream (format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audioIndex = av_find_best_stream (format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (videoIndex < 0)
    {
        error = "no video stream";
        return false;
    }

    const auto* videoStream = format->streams[videoIndex];
    info.videoCodec = avcodec_get_name (videoStream->codecpar->codec_id);
    if (const char* name = av_get_pix_fmt_name ((AVPixelFormat) videoStream->codecpar->format))
        info.pixelFormat = name;
    info.width = videoStream->codecpar->width;
    info.height = videoStream->codecpar->height;
    // A zero denominator means the rate is unknown, so framesPerSecond stays 0 instead of dividing
    // by zero.
    if (videoStream->avg_frame_rate.den != 0)
        info.framesPerSecond = av_q2d (videoStream->avg_frame_rate);

    Decoder video, audio;
    if (! video.open (videoStream))
    {
        error = "cannot decode the video stream";
        return false;
    }
    // audioPeak moves from -1 to 0 only when the audio decoder opens. From then on a non-negative
    // peak is the flag that audio packets are decoded, so an undecodable track still reports its
    // codec and channel count but keeps a peak of -1.
    if (audioIndex >= 0)
    {
        const auto* audioStream = format->streams[audioIndex];
        info.audioCodec = avcodec_get_name (audioStream->codecpar->codec_id);
        info.audioChannels = audioStream->codecpar->ch_layout.nb_channels;
        if (audio.open (audioStream))
            info.audioPeak = 0.0f;
    }

    Packet packet;
    Frame frame;
    auto drainVideo = [&] {
        while (avcodec_receive_frame (video.codec, frame.f) >= 0)
            ++info.decodedFrames;
    };
    auto drainAudio = [&] {
        while (avcodec_receive_frame (audio.codec, frame.f) >= 0)
            info.audioPeak = juce::jmax (info.audioPeak, peakOf (frame.f));
    };

    // Packets of other streams are only unreferenced. Refused packets are skipped, so videoPackets
    // can exceed decodedFrames.
    while (av_read_frame (format, packet.p) >= 0)
    {
        if (packet.p->stream_index == videoIndex)
        {
            ++info.videoPackets;
            if (avcodec_send_packet (video.codec, packet.p) >= 0)
                drainVideo();
        }
        else if (packet.p->stream_index == audioIndex && audio.codec != nullptr && info.audioPeak >= 0.0f)
        {
            if (avcodec_send_packet (audio.codec, packet.p) >= 0)
                drainAudio();
        }
        av_packet_unref (packet.p);
    }

    // A null packet switches the decoder to draining, so frames it still holds come out before the
    // counts are final.
    avcodec_send_packet (video.codec, nullptr);
    drainVideo();
    if (audio.codec != nullptr && info.audioPeak >= 0.0f)
    {
        avcodec_send_packet (audio.codec, nullptr);
        drainAudio();
    }
    return true;
}

// Members are destroyed in reverse order, so the frame, the packet and the decoder are freed
// before the demuxer closes the file.
struct Mp4FrameDecoder::State
{
    Demuxer demuxer;
    Decoder video;
    int videoIndex = -1;
    bool flushed = false;
    Packet packet;
    Frame frame;
    SwsContext* converter = nullptr;

    ~State() { sws_freeContext (converter); }

    // sws_getCachedContext reuses the scaler while the size and pixel format stay the same, and
    // rebuilds it if they change mid-stream. BGRA is the byte order of JUCE ARGB bitmaps on
    // little-endian machines.
    juce::Image convert()
    {
        const auto* f = frame.f;
        converter =
            sws_getCachedContext (converter, f->width, f->height, (AVPixelFormat) f->format, f->width, f->height, AV_PIX_FMT_BGRA,
                                  SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (converter == nullptr)
            return {};

        // Any colourspace other than BT.709 is treated as BT.601. The input range follows the
        // frame's flag, where JPEG means full range, and the output is full-range RGB. Contrast
        // and saturation of 1 << 16 are 1.0 in 16.16 fixed point.
        const bool bt709 = f->colorspace == AVCOL_SPC_BT709;
        const int* matrix = sws_getCoefficients (bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        const bool fullRange = f->color_range == AVCOL_RANGE_JPEG;
        sws_setColorspaceDetails (converter, matrix, fullRange ? 1 : 0, matrix, 1, 0, 1 << 16, 1 << 16);

        juce::Image image (juce::Image::ARGB, f->width, f->height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        uint8_t* destination[1] { pixels.data };
        const int destinationStride[1] { pixels.lineStride };
        sws_scale (converter, f->data, f->linesize, 0, f->height, destination, destinationStride);
        return image;
    }
};

Mp4FrameDecoder::Mp4FrameDecoder() = default;
Mp4FrameDecoder::~Mp4FrameDecoder() = default;

bool Mp4FrameDecoder::open (const juce::File& file, juce::String& error)
{
    state = std::make_unique<State>();
    if (! state->demuxer.open (file, error))
        return false;
    state->videoIndex = av_find_best_stream (state->demuxer.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (state->videoIndex < 0 || ! state->video.open (state->demuxer.format->streams[state->videoIndex]))
    {
        error = "cannot decode the video of " + file.getFullPathName();
        return false;
    }
    return true;
}

juce::Image Mp4FrameDecoder::readFrame()
{
    if (state == nullptr || state->video.codec == nullptr)
        return {};
    auto& st = *state;

    // Each pass first asks for a decoded frame and feeds one more packet only when none is ready.
    // At end of file a null packet starts draining, and the flushed flag ends the stream on the
    // next empty receive, so frames buffered in the decoder are still returned in order.
    for (;;)
    {
        if (avcodec_receive_frame (st.video.codec, st.frame.f) >= 0)
            return st.convert();
        if (st.flushed)
            return {};

        if (av_read_frame (st.demuxer.format, st.packet.p) < 0)
        {
            avcodec_send_packet (st.video.codec, nullptr);
            st.flushed = true;
            continue;
        }
        if (st.packet.p->stream_index == st.videoIndex)
            avcodec_send_packet (st.video.codec, st.packet.p);
        av_packet_unref (st.packet.p);
    }
}

// Alpha is ignored. For example, an error of 1 in every channel gives an MSE of 1 and
// 10·log10(65025) ≈ 48.1 dB.
double psnr (const juce::Image& a, const juce::Image& b)
{
    if (a.isNull() || b.isNull() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return 0.0;

    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    double squaredError = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = pa.getPixelColour (x, y);
            const auto cb = pb.getPixelColour (x, y);
            for (auto d : { (int) ca.getRed() - (int) cb.getRed(), (int) ca.getGreen() - (int) cb.getGreen(),
                            (int) ca.getBlue() - (int) cb.getBlue() })
                squaredError += (double) (d * d);
        }

    const double meanSquaredError = squaredError / (3.0 * (double) a.getWidth() * (double) a.getHeight());
    if (meanSquaredError == 0.0)
        return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10 (255.0 * 255.0 / meanSquaredError);
}
} // namespace KorvaAssets
