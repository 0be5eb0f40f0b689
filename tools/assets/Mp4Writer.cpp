/*
 * Encodes equal-sized ARGB images into an MP4 through libavformat and libavcodec, with libx264
 * video and a silent AAC stereo track. Mp4Writer::open builds everything in order: the muxer, both
 * encoders, the streams, the output file, the header, the colour converter, and the reusable
 * frames and packet. writeFrame converts each image to yuv420p, encodes it and tops up the silence
 * to the same duration. finish flushes both encoders and writes the trailer. Every library object
 * lives in State, whose destructor frees whatever exists, so any failing step can simply return
 * false.
 */
#include "assets/Mp4Writer.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace KorvaAssets
{
namespace
{
// The buffer starts zeroed, so a code with no known text gives an empty string.
juce::String avError (int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] {};
    av_strerror (code, text, sizeof (text));
    return text;
}
} // namespace

// Sets a process-wide level, so it affects every later media call, not only this writer.
void quietMediaLibraryLog()
{
    av_log_set_level (AV_LOG_ERROR);
}

struct Mp4Writer::State
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* silence = nullptr;
    AVPacket* packet = nullptr;
    int64_t framesWritten = 0;
    int64_t samplesWritten = 0;
    bool headerWritten = false;

    // Frees objects in reverse order of creation and closes the file only if avio_open opened it.
    // Destroying a writer without finish leaves the file without its trailer.
    ~State()
    {
        sws_freeContext (scaler);
        av_frame_free (&picture);
        av_frame_free (&silence);
        av_packet_free (&packet);
        avcodec_free_context (&video);
        avcodec_free_context (&audio);
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                avio_closep (&format->pb);
            avformat_free_context (format);
        }
    }

    // EAGAIN, meaning the encoder wants more input, and EOF, meaning it is fully flushed, both end
    // the loop successfully. Timestamps are rescaled because avformat_write_header may change the
    // stream time base. av_interleaved_write_frame takes over the packet's data and leaves it
    // blank for the next receive.
    bool drain (AVCodecContext* codec, AVStream* stream, juce::String& error)
    {
        for (;;)
        {
            const int result = avcodec_receive_packet (codec, packet);
            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
            {
                error = "encoding failed: " + avError (result);
                return false;
            }
            av_packet_rescale_ts (packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame (format, packet);
            if (written < 0)
            {
                error = "writing a packet failed: " + avError (written);
                return false;
            }
        }
    }

    // A null frame flushes the encoder, and the drain that follows then runs until EOF.
    bool send (AVCodecContext* codec, AVStream* stream, const AVFrame* frame, juce::String& error)
    {
        const int result = avcodec_send_frame (codec, frame);
        if (result < 0)
        {
            error = "encoder refused a frame: " + avError (result);
            return false;
        }
        return drain (codec, stream, error);
    }

    // Silence up to the end of the video written so far, so the two tracks interleave. Only the
    // last audio frame of the file may be shorter than the encoder's frame size.
    bool writeSilenceUpTo (int64_t sampleCount, bool last, juce::String& error)
    {
        // Suppose a 1024-sample AAC frame, 48000 Hz and 10 fps. After video frame 1 the target is
        // 4800, so four frames (4096 samples) go out and 704 wait. After frame 2 the target is
        // 9600 and five more reach 9216. Only finish, with last set, sends the short tail.
        while (samplesWritten < sampleCount)
        {
            const int n = (int) juce::jmin<int64_t> (audio->frame_size, sampleCount - samplesWritten);
            if (n < audio->frame_size && ! last)
                return true;
            // The encoder may still hold a reference to the previous buffer, so the buffer must be
            // made writable before it is zeroed.
            if (av_frame_make_writable (silence) < 0)
            {
                error = "audio frame not writable";
                return false;
            }
            silence->nb_samples = n;
            for (int ch = 0; ch < audio->ch_layout.nb_channels; ++ch)
                std::fill_n (reinterpret_cast<float*> (silence->data[ch]), n, 0.0f);
            // The pts counts samples, which matches the 1/sampleRate time base.
            silence->pts = samplesWritten;
            if (! send (audio, audioStream, silence, error))
                return false;
            samplesWritten += n;
        }
        return true;
    }
};

Mp4Writer::Mp4Writer (Settings s) : settings (s) {}

Mp4Writer::~Mp4Writer() = default;

bool Mp4Writer::open (const juce::File& file, juce::String& error)
{
    // A new State drops any earlier one, and its destructor tears down whatever the steps below
    // built if a later one fails.
    state = std::make_unique<State>();
    auto& st = *state;
    const auto path = file.getFullPathName().toStdString();

    if (avformat_alloc_output_context2 (&st.format, nullptr, "mp4", path.c_str()) < 0 || st.format == nullptr)
    {
        error = "no MP4 muxer";
        return false;
    }
    st.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* h264 = avcodec_find_encoder_by_name ("libx264");
    const AVCodec* aac = avcodec_find_encoder (AV_CODEC_ID_AAC);
    if (h264 == nullptr || aac == nullptr)
    {
        error = "libavcodec lacks the libx264 or AAC encoder";
        return false;
    }

    st.video = avcodec_alloc_context3 (h264);
    st.video->width = settings.width;
    st.video->height = settings.height;
    st.video->pix_fmt = AV_PIX_FMT_YUV420P;
    // A time base of 1/fps makes each frame's pts its index, and zero B-frames keep output in
    // input order.
    st.video->time_base = AVRational { 1, settings.framesPerSecond };
    st.video->framerate = AVRational { settings.framesPerSecond, 1 };
    st.video->sample_aspect_ratio = AVRational { 1, 1 };
    st.video->gop_size = settings.keyframeInterval;
    st.video->max_b_frames = 0;
    st.video->thread_count = 1;
    st.video->color_range = AVCOL_RANGE_MPEG;
    st.video->color_primaries = AVCOL_PRI_BT709;
    st.video->color_trc = AVCOL_TRC_BT709;
    st.video->colorspace = AVCOL_SPC_BT709;
    // MP4 keeps the codec setup in its header. The flag must be set before avcodec_open2 so that
    // the extradata exists when avcodec_parameters_from_context copies it below.
    st.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    av_opt_set (st.video->priv_data, "preset", "slow", 0);
    av_opt_set (st.video->priv_data, "profile", "high", 0);
    av_opt_set_double (st.video->priv_data, "crf", settings.constantRateFactor, 0);
    // Sets an exact keyframe interval with no scene-cut or open-GOP keyframes, no B-frames and one
    // thread, so frame types do not depend on content or scheduling. With the defaults,
    // keyint=50:min-keyint=50 at 10 fps gives a keyframe every 5 seconds.
    const auto params = "keyint=" + juce::String (settings.keyframeInterval)
                        + ":min-keyint=" + juce::String (settings.keyframeInterval)
                        + ":scenecut=0:open-gop=0:bframes=0:threads=1:lookahead-threads=1:sliced-threads=0";
    av_opt_set (st.video->priv_data, "x264-params", params.toRawUTF8(), 0);

    int result = avcodec_open2 (st.video, h264, nullptr);
    if (result < 0)
    {
        error = "cannot open the H.264 encoder: " + avError (result);
        return false;
    }

    st.audio = avcodec_alloc_context3 (aac);
    // Planar float matches the silence frames written later, one zeroed buffer per channel.
    st.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    st.audio->sample_rate = settings.audioSampleRate;
    av_channel_layout_default (&st.audio->ch_layout, 2);
    st.audio->bit_rate = 64000;
    st.audio->time_base = AVRational { 1, settings.audioSampleRate };
    st.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    result = avcodec_open2 (st.audio, aac, nullptr);
    if (result < 0)
    {
        error = "cannot open the AAC encoder: " + avError (result);
        return false;
    }

    st.videoStream = avformat_new_stream (st.format, nullptr);
    st.audioStream = avformat_new_stream (st.format, nullptr);
    if (st.videoStream == nullptr || st.audioStream == nullptr)
    {
        error = "cannot add streams";
        return false;
    }
    // These stream time bases are only requests; the header write may replace them, which is why
    // drain rescales every packet.
    avcodec_parameters_from_context (st.videoStream->codecpar, st.video);
    st.videoStream->time_base = st.video->time_base;
    st.videoStream->avg_frame_rate = st.video->framerate;
    avcodec_parameters_from_context (st.audioStream->codecpar, st.audio);
    st.audioStream->time_base = st.audio->time_base;

    result = avio_open (&st.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0)
    {
        error = "cannot create " + file.getFullPathName() + ": " + avError (result);
        return false;
    }

    AVDictionary* options = nullptr;
    // +faststart moves the index to the front of the file when the trailer is written.
    av_dict_set (&options, "movflags", "+faststart", 0);
    result = avformat_write_header (st.format, &options);
    av_dict_free (&options);
    if (result < 0)
    {
        error = "cannot write the MP4 header: " + avError (result);
        return false;
    }
    // writeFrame and finish check this flag, and it is set only once the header is in the file.
    st.headerWritten = true;

    // Input and output sizes are the same, so the scaler only changes the pixel format. The
    // colourspace call turns full-range input into limited-range BT.709 YUV, matching what the
    // encoder context declares.
    st.scaler =
        sws_getContext (settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height, AV_PIX_FMT_YUV420P,
                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (st.scaler == nullptr)
    {
        error = "cannot convert to yuv420p";
        return false;
    }
    const int* bt709 = sws_getCoefficients (SWS_CS_ITU709);
    sws_setColorspaceDetails (st.scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    st.picture = av_frame_alloc();
    st.picture->format = AV_PIX_FMT_YUV420P;
    st.picture->width = settings.width;
    st.picture->height = settings.height;
    st.silence = av_frame_alloc();
    st.silence->format = AV_SAMPLE_FMT_FLTP;
    st.silence->sample_rate = settings.audioSampleRate;
    // This count sizes the audio buffer; later frames use a smaller count only for the final tail.
    st.silence->nb_samples = st.audio->frame_size;
    av_channel_layout_copy (&st.silence->ch_layout, &st.audio->ch_layout);
    st.packet = av_packet_alloc();
    if (av_frame_get_buffer (st.picture, 0) < 0 || av_frame_get_buffer (st.silence, 0) < 0 || st.packet == nullptr)
    {
        error = "out of memory";
        return false;
    }
    return true;
}

bool Mp4Writer::writeFrame (const juce::Image& frame, juce::String& error)
{
    if (state == nullptr || ! state->headerWritten)
    {
        error = "writer not open";
        return false;
    }
    auto& st = *state;
    // Only the exact clip size in ARGB is accepted, so the fixed scaler fits every frame.
    if (frame.getWidth() != settings.width || frame.getHeight() != settings.height || frame.getFormat() != juce::Image::ARGB)
    {
        error = "frame must be an ARGB image of the clip's size";
        return false;
    }

    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    const uint8_t* source[1] { pixels.data };
    const int sourceStride[1] { pixels.lineStride };
    if (av_frame_make_writable (st.picture) < 0)
    {
        error = "video frame not writable";
        return false;
    }
    sws_scale (st.scaler, source, sourceStride, 0, settings.height, st.picture->data, st.picture->linesize);
    st.picture->pts = st.framesWritten;
    // Because the same AVFrame is reused, the type is reset to NONE so the encoder chooses it.
    st.picture->pict_type = AV_PICTURE_TYPE_NONE;
    if (! st.send (st.video, st.videoStream, st.picture, error))
        return false;
    ++st.framesWritten;

    // Integer division rounds the audio target down: 30 fps at 48000 Hz gives 1600 samples per
    // frame, and at 7 fps the target after one frame is 6857.
    return st.writeSilenceUpTo (st.framesWritten * settings.audioSampleRate / settings.framesPerSecond, false, error);
}

bool Mp4Writer::finish (juce::String& error)
{
    if (state == nullptr || ! state->headerWritten)
    {
        error = "writer not open";
        return false;
    }
    auto& st = *state;
    // With last set, the short tail is encoded so that audio and video end together before either
    // encoder is flushed.
    if (! st.writeSilenceUpTo (st.framesWritten * settings.audioSampleRate / settings.framesPerSecond, true, error))
        return false;
    // Null frames flush each encoder, and a failed video flush skips the audio flush.
    if (! st.send (st.video, st.videoStream, nullptr, error) || ! st.send (st.audio, st.audioStream, nullptr, error))
        return false;

    const int result = av_write_trailer (st.format);
    if (result < 0)
    {
        error = "cannot finish the MP4 file: " + avError (result);
        return false;
    }
    // Releasing state closes the file, and later calls report the writer as not open; after a
    // failure above, state is kept and its destructor closes the file.
    state.reset();
    return true;
}
} // namespace KorvaAssets
