/*
 * Builds small MP4 clips in memory with the FFmpeg libraries and can damage one of their video
 * packets. encodeClip has writeClip encode into a temporary file and then loads that file back
 * into a memory block. writeClip adds the requested AAC and H.264 streams (audio first), opens the
 * file, writes the header, then all video frames, then the silent audio, flushing each encoder,
 * and finally the trailer. Each Encoder owns its codec context, while its stream belongs to the
 * output context. Video pictures come from makeTestPicture and are converted from the image's BGRA
 * pixels to YUV 4:2:0 before encoding.
 */
#include "TestClips.h"

#include <gtest/gtest.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>

namespace korva::test
{
namespace
{
// Frees its codec context on destruction; the stream it points at belongs to the output context
// and is freed with that.
struct Encoder
{
    AVCodecContext* context = nullptr;
    AVStream* stream = nullptr;

    ~Encoder() { avcodec_free_context (&context); }
};

/** Sends one frame (or the flush, for null) and writes every packet that comes out. */
bool encodeAndWrite (AVFormatContext* output, Encoder& encoder, const AVFrame* frame)
{
    // A null frame puts the encoder into draining mode, so the loop below then runs until
    // AVERROR_EOF.
    if (avcodec_send_frame (encoder.context, frame) < 0)
        return false;

    std::unique_ptr<AVPacket, void (*) (AVPacket*)> packet (av_packet_alloc(), [] (AVPacket* p) { av_packet_free (&p); });

    for (;;)
    {
        // Packets are taken until the encoder wants more input (EAGAIN) or is fully drained (EOF);
        // both end the call as a success, and any other negative value fails it.
        const int received = avcodec_receive_packet (encoder.context, packet.get());

        if (received == AVERROR (EAGAIN) || received == AVERROR_EOF)
            return true;

        if (received < 0)
            return false;

        // Timestamps come in the codec's time base (frames for video, samples for audio) and must
        // be converted to the stream's time base, which the muxer may have changed when it wrote
        // the header.
        av_packet_rescale_ts (packet.get(), encoder.context->time_base, encoder.stream->time_base);
        packet->stream_index = encoder.stream->index;

        // av_interleaved_write_frame orders packets of the different streams by time, which is why
        // writeClip can hand over the whole video track before the audio.
        if (av_interleaved_write_frame (output, packet.get()) < 0)
            return false;
    }
}

bool openEncoder (AVFormatContext* output, Encoder& encoder, const AVCodec* codec, AVDictionary** options)
{
    // Callers allocate the context first, so a missing codec or a failed allocation both end here.
    if (codec == nullptr || encoder.context == nullptr)
        return false;

    // Containers such as MP4 keep the codec setup in the file header, so this flag must be set
    // before the encoder opens for it to emit that data separately.
    if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0)
        encoder.context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    if (avcodec_open2 (encoder.context, codec, options) < 0)
        return false;

    // The stream is created only after opening, so that its parameters copy the opened encoder's
    // settings, including any extradata.
    encoder.stream = avformat_new_stream (output, nullptr);
    return encoder.stream != nullptr && avcodec_parameters_from_context (encoder.stream->codecpar, encoder.context) >= 0;
}

bool addAudio (AVFormatContext* output, Encoder& audio)
{
    const auto* codec = avcodec_find_encoder (AV_CODEC_ID_AAC);
    audio.context = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;

    if (audio.context == nullptr)
        return false;

    // Mono, 16 kHz, planar float; a time base of 1/16000 makes each pts a sample count, which is
    // how writeSilence numbers its frames.
    audio.context->sample_rate = 16000;
    audio.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio.context->bit_rate = 24000;
    audio.context->time_base = { 1, 16000 };
    av_channel_layout_default (&audio.context->ch_layout, 1);
    if (! openEncoder (output, audio, codec, nullptr))
        return false;

    audio.stream->time_base = audio.context->time_base;
    return true;
}

bool addVideo (AVFormatContext* output, Encoder& video, const ClipSpec& spec)
{
    const auto* codec = avcodec_find_encoder_by_name ("libx264");
    video.context = codec != nullptr ? avcodec_alloc_context3 (codec) : nullptr;

    if (video.context == nullptr)
        return false;

    video.context->width = spec.width;
    video.context->height = spec.height;
    video.context->pix_fmt = AV_PIX_FMT_YUV420P;
    // time_base is one frame's duration, so a frame's pts is its index; framerate is the inverse,
    // e.g. 1001/30000 s per frame gives 30000/1001 ≈ 29.97 frames per second.
    video.context->time_base = { spec.frameDurationNumerator, spec.frameDurationDenominator };
    video.context->framerate = { spec.frameDurationDenominator, spec.frameDurationNumerator };
    // The keyframe interval is as long as the whole clip, e.g. 5 for the default five frames.
    video.context->gop_size = spec.frames;

    AVDictionary* options = nullptr;
    // A low CRF keeps the decoded colours close to the blocks that makeTestPicture draws.
    av_dict_set (&options, "preset", "ultrafast", 0);
    av_dict_set (&options, "crf", "8", 0);
    const bool opened = openEncoder (output, video, codec, &options);
    // The options are freed whether or not opening succeeded.
    av_dict_free (&options);

    if (! opened)
        return false;

    video.stream->time_base = video.context->time_base;
    // The rate is stored on the stream as well, so a demuxer can find it.
    video.stream->avg_frame_rate = video.context->framerate;
    return true;
}

bool writeVideoFrames (AVFormatContext* output, Encoder& video, const ClipSpec& spec)
{
    // One YUV 4:2:0 buffer serves every frame; av_frame_make_writable before each fill gives a
    // fresh buffer if the encoder still holds a reference to the previous one.
    std::unique_ptr<AVFrame, void (*) (AVFrame*)> frame (av_frame_alloc(), [] (AVFrame* f) { av_frame_free (&f); });
    frame->width = spec.width;
    frame->height = spec.height;
    frame->format = AV_PIX_FMT_YUV420P;

    if (av_frame_get_buffer (frame.get(), 0) < 0)
        return false;

    // Input and output have the same size, so only the pixel format changes; the image's pixel
    // memory is read as BGRA.
    auto* converter = sws_getContext (spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    bool ok = converter != nullptr;

    for (int index = 0; ok && index < spec.frames; ++index)
    {
        auto picture = makeTestPicture (spec.width, spec.height, index);
        const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::readOnly);
        // Packed BGRA has a single plane, and its stride is the image's own line stride, which may
        // be larger than width × 4.
        const uint8_t* planes[4] = { pixels.data, nullptr, nullptr, nullptr };
        const int strides[4] = { pixels.lineStride, 0, 0, 0 };

        // sws_scale returns the number of output rows, so anything short of the full height counts
        // as a failure; once ok is false the loop stops.
        ok = av_frame_make_writable (frame.get()) >= 0
             && sws_scale (converter, planes, strides, 0, spec.height, frame->data, frame->linesize) == spec.height;
        frame->pts = index;
        ok = ok && encodeAndWrite (output, video, frame.get());
    }

    sws_freeContext (converter);
    // The null frame flushes frames the encoder has held back, and it is sent only if every frame
    // went in.
    return ok && encodeAndWrite (output, video, nullptr);
}

bool writeSilence (AVFormatContext* output, Encoder& audio, const ClipSpec& spec)
{
    std::unique_ptr<AVFrame, void (*) (AVFrame*)> frame (av_frame_alloc(), [] (AVFrame* f) { av_frame_free (&f); });
    // Each frame holds exactly the encoder's fixed frame size in samples.
    frame->nb_samples = audio.context->frame_size;
    frame->format = audio.context->sample_fmt;
    frame->sample_rate = audio.context->sample_rate;

    if (av_channel_layout_copy (&frame->ch_layout, &audio.context->ch_layout) < 0 || av_frame_get_buffer (frame.get(), 0) < 0)
        return false;

    // Clip length in samples is frames × numerator × rate / denominator, e.g. 5 × 1001 × 16000 /
    // 30000 = 2669 after truncation; the 64-bit product keeps the multiplication from overflowing
    // int.
    const auto totalSamples = static_cast<int64_t> (spec.frames) * spec.frameDurationNumerator * audio.context->sample_rate
                              / spec.frameDurationDenominator;

    // Whole frames are written until the count is reached, so the last one may run past it; the
    // max with 1 writes at least one frame even when the length rounds to zero.
    for (int64_t start = 0; start < std::max<int64_t> (totalSamples, 1); start += frame->nb_samples)
    {
        if (av_frame_make_writable (frame.get()) < 0)
            return false;

        av_samples_set_silence (frame->data, 0, frame->nb_samples, frame->ch_layout.nb_channels, audio.context->sample_fmt);
        frame->pts = start;

        if (! encodeAndWrite (output, audio, frame.get()))
            return false;
    }

    // Flushes the audio encoder's delayed packets.
    return encodeAndWrite (output, audio, nullptr);
}

bool writeClip (const ClipSpec& spec, const juce::File& file)
{
    AVFormatContext* output = nullptr;

    if (avformat_alloc_output_context2 (&output, nullptr, "mp4", file.getFullPathName().toRawUTF8()) < 0)
        return false;

    // From here on the context is freed on every return, and avio_closep also closes the file once
    // avio_open has opened it.
    std::unique_ptr<AVFormatContext, void (*) (AVFormatContext*)> owner (output, [] (AVFormatContext* o) {
        avio_closep (&o->pb);
        avformat_free_context (o);
    });

    // The audio track comes first, so that a reader has to look for the video stream.
    Encoder audio, video;
    // Short-circuit order matters: every stream must exist before the header is written, the file
    // must be open before avformat_write_header, and a disabled track skips its add step entirely.
    bool ok = (! spec.withAudio || addAudio (output, audio)) && (! spec.withVideo || addVideo (output, video, spec))
              && avio_open (&output->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) >= 0
              && avformat_write_header (output, nullptr) >= 0;

    // All video is written before any audio, and nothing is written once a step has failed.
    ok = ok && (! spec.withVideo || writeVideoFrames (output, video, spec));
    ok = ok && (! spec.withAudio || writeSilence (output, audio, spec));
    return ok && av_write_trailer (output) >= 0;
}
} // namespace

// block must be 0 to 3; left to right that gives red, green, blue and white.
juce::Colour blockColour (int block)
{
    static const juce::Colour colours[] = { juce::Colour (255, 0, 0), juce::Colour (0, 255, 0), juce::Colour (0, 0, 255),
                                            juce::Colour (255, 255, 255) };
    return colours[block];
}

juce::Colour frameGrey (int frameIndex)
{
    // The grey level is 30 + (45 × index mod 200), which stays within 30..229; frames 0 to 5 give
    // 30, 75, 120, 165, 210 and 55, so neighbouring frames always differ.
    const auto level = static_cast<juce::uint8> (30 + (45 * frameIndex) % 200);
    return juce::Colour (level, level, level);
}

juce::Image makeTestPicture (int width, int height, int frameIndex)
{
    juce::Image picture (juce::Image::ARGB, width, height, false);
    juce::Graphics g (picture);
    // Each of the four top blocks is width / 4 wide, e.g. 32 pixels for a width of 128.
    const int blockWidth = width / 4;

    for (int block = 0; block < 4; ++block)
    {
        g.setColour (blockColour (block));
        g.fillRect (block * blockWidth, 0, blockWidth, height / 2);
    }

    g.setColour (frameGrey (frameIndex));
    // The grey band starts at height / 2 and takes the remaining rows, so an odd height such as 65
    // gives 32 rows above and 33 below.
    g.fillRect (0, height / 2, width, height - height / 2);
    return picture;
}

bool breakVideoPacket (juce::MemoryBlock& clip, int packetIndex)
{
    // The demuxer reads from a file, so the clip is copied to a temporary one; packet positions in
    // that file are the same as offsets in the block.
    const auto file = juce::File::createTempFile (".mp4");
    AVFormatContext* input = nullptr;
    std::int64_t position = -1;

    if (file.replaceWithData (clip.getData(), clip.getSize())
        && avformat_open_input (&input, file.getFullPathName().toRawUTF8(), nullptr, nullptr) >= 0)
    {
        const int video = av_find_best_stream (input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket* packet = av_packet_alloc();

        // Reading stops at the first match, at the end of the file, or at once if there is no
        // video stream or no packet.
        for (int seen = 0; video >= 0 && packet != nullptr && position < 0 && av_read_frame (input, packet) >= 0;)
        {
            // seen counts video packets only; if the packet at the requested index has 4 bytes or
            // fewer it is passed over, and because seen has moved on no later packet can match, so
            // the call returns false.
            if (packet->stream_index == video && seen++ == packetIndex && packet->size > 4)
                position = packet->pos;
            av_packet_unref (packet);
        }

        av_packet_free (&packet);
        avformat_close_input (&input);
    }

    file.deleteFile();

    // The clips store each NAL unit behind a 4-byte big-endian length.
    if (position < 0 || static_cast<size_t> (position) + 4 > clip.getSize())
        return false;

    // position is the packet's first byte, which is the first NAL unit's length field; that field
    // is overwritten with a length far larger than the packet.
    auto* lengthField = static_cast<juce::uint8*> (clip.getData()) + position;
    lengthField[0] = 0x7f;
    lengthField[1] = lengthField[2] = lengthField[3] = 0xff;
    return true;
}

juce::MemoryBlock encodeClip (const ClipSpec& spec)
{
    // From here on the libraries log only errors.
    av_log_set_level (AV_LOG_ERROR);
    const auto file = juce::File::createTempFile (".mp4");
    const bool written = writeClip (spec, file);
    // A failed encode marks the test as failed without stopping it, and the caller then gets an
    // empty block.
    EXPECT_TRUE (written) << "could not encode the test clip";

    juce::MemoryBlock data;

    if (written)
        file.loadFileAsData (data);

    // The temporary file is deleted whether or not the encode succeeded.
    file.deleteFile();
    return data;
}
} // namespace korva::test
