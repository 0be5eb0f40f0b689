#pragma once

// The FFmpeg decoding under both stand-in media layers: either layer hands out what this gives,
// so both platform parts see the same pictures of a clip.

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace FfmpegVideo
{
/** Decodes the first video stream of a local MP4-family file into top-down 32-bit rows, blue,
    green, red and a fourth byte in memory. Other streams are read past, never decoded. */
class Decoder
{
public:
    Decoder() = default;
    ~Decoder();

    Decoder (const Decoder&) = delete;
    Decoder& operator= (const Decoder&) = delete;

    /** False when the file cannot be opened or parsed. A file without a video stream opens. */
    bool open (const char* utf8Path);

    bool hasVideoStream() const noexcept { return videoStream >= 0; }
    /** Index of the first video stream in the file; -1 when none. */
    int getVideoStreamIndex() const noexcept { return videoStream; }
    /** Streams in the file, of every kind. */
    unsigned int getStreamCount() const noexcept;
    /** Whether the video stream has a decoder here. */
    bool canDecode() const noexcept { return decoder != nullptr; }

    /** The stream's stated size, then that of the last decoded picture. */
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    /** The stream's average frame rate as a fraction; 0/0 when it states none. */
    std::int32_t getFrameRateNumerator() const noexcept;
    std::int32_t getFrameRateDenominator() const noexcept;

    enum class Result
    {
        picture,
        endOfStream,
        failed
    };

    /** Decodes the next picture and keeps it for convertPicture; its size is then that of
        getWidth and getHeight. A read error of the file ends the stream as its end does: what
        was decoded still comes out. */
    Result decodeNextPicture();

    /** Converts the kept picture into rows of width x 4 bytes, the top row at topRow and each
        next one pitch bytes on (a negative pitch stores the picture bottom-up), so that a
        caller's memory takes it without a copy of its own. */
    bool convertPicture (std::uint8_t* topRow, std::ptrdiff_t pitch);

    /** decodeNextPicture and convertPicture into rows, packed top row first. */
    Result decodeNextPicture (std::vector<std::uint8_t>& rows);

    /** Time of the last decoded picture from the stream's start, in the given fraction of a
        second (for instance 1/10000000); 0 when the picture has none. */
    std::int64_t getPictureTime (std::int32_t unitNumerator, std::int32_t unitDenominator) const noexcept;

    /** Moves to the key frame at or before position (counted in the given unit from the stream's
        start); false when the stream cannot seek or has no decoder. */
    bool seek (std::int64_t position, std::int32_t unitNumerator, std::int32_t unitDenominator);

private:
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* converter = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    bool inputFinished = false;
    std::int64_t pictureTimestamp = 0;
    bool pictureHasTimestamp = false;
    int width = 0, height = 0;
};
} // namespace FfmpegVideo
