#include "quib/NoiseSamplePlayer.h"
#include "quib/NoiseRecordings.h"

#include "foundation/dsp/BlockPieces.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#define KORVA_DECODE_SSE2 1
#include <emmintrin.h>
#else
#define KORVA_DECODE_SSE2 0
#endif

NoiseSamplePlayer::NoiseSamplePlayer()
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto recording = NoiseRecordings::get (slot);
        slots[(size_t) slot] = loadSample (recording.data, recording.size);
    }
}

namespace
{
std::uint32_t readLittleEndian32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | (std::uint32_t) p[1] << 8 | (std::uint32_t) p[2] << 16 | (std::uint32_t) p[3] << 24;
}

int readLittleEndian16 (const std::uint8_t* p) noexcept
{
    return (int) p[0] | (int) p[1] << 8;
}

/** 16-bit codes to floats as the framework's reader makes them. */
constexpr float sampleScale = 1.0f / 32768.0f;

/** Sizes the slot's buffer for the frames: on memory of its own, mapped in at once, where the
    system offers it (filling fresh memory page by page costs more than the decoding), else the
    buffer's own. Channels keep the buffer's layout: each starts on 16 bytes, 4-frame strides. */
void allocateFrames (NoiseSlot& slot, int channels, int frames)
{
    const auto stride = ((size_t) frames + 3) & ~(size_t) 3;
    LargePageFloats memory (stride * (size_t) channels);
    if (memory.data() == nullptr)
    {
        slot.samples.setSize (channels, frames);
        return;
    }

    std::vector<float*> pointers ((size_t) channels);
    for (size_t ch = 0; ch < pointers.size(); ++ch)
        pointers[ch] = memory.data() + ch * stride;
    slot.samples = juce::AudioBuffer<float> (pointers.data(), channels, frames);
    slot.frames = std::move (memory);
}

#if KORVA_DECODE_SSE2
/** The recordings' layout, in one pass over the file: four frames at a time, both channels written
    past the cache (the buffer is far larger than any cache and is not read again until playback).
    False, having written nothing, when the two channels do not share their alignment. */
bool decodeStereoSse2 (const std::uint8_t* data, size_t frames, float* left, float* right) noexcept
{
    if (((std::uintptr_t) left & 15) != ((std::uintptr_t) right & 15))
        return false;

    const auto store = [data, left, right] (size_t frame) noexcept {
        left[frame] = (float) (std::int16_t) (data[4 * frame] | data[4 * frame + 1] << 8) * sampleScale;
        right[frame] = (float) (std::int16_t) (data[4 * frame + 2] | data[4 * frame + 3] << 8) * sampleScale;
    };

    size_t frame = 0;
    for (; frame < frames && ((std::uintptr_t) (left + frame) & 15) != 0; ++frame)
        store (frame);

    const auto scale = _mm_set1_ps (sampleScale);
    for (; frame + 4 <= frames; frame += 4)
    {
        // Four frames as four 32-bit words, left in the low half of each, right in the high.
        const auto words = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 4 * frame));
        const auto l = _mm_srai_epi32 (_mm_slli_epi32 (words, 16), 16), r = _mm_srai_epi32 (words, 16);
        _mm_stream_ps (left + frame, _mm_mul_ps (_mm_cvtepi32_ps (l), scale));
        _mm_stream_ps (right + frame, _mm_mul_ps (_mm_cvtepi32_ps (r), scale));
    }
    _mm_sfence();

    for (; frame < frames; ++frame)
        store (frame);
    return true;
}
#endif

/** Decodes a plain 16-bit PCM RIFF WAVE in one pass over its bytes, to the same floats as the
    framework's reader (sample / 32768). Returns false, touching nothing, for anything else (other
    formats, extensible headers, damaged or truncated chunks), which the framework's reader then
    handles as before. */
bool decodePcm16Wav (const std::uint8_t* bytes, size_t size, NoiseSlot& slot)
{
    if (size < 12 || std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return false;

    const auto riffEnd = std::min (size, (size_t) readLittleEndian32 (bytes + 4) + 8);
    int format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* data = nullptr;
    size_t dataBytes = 0;

    for (size_t pos = 12; pos + 8 <= riffEnd;)
    {
        const auto* chunk = bytes + pos;
        const size_t length = readLittleEndian32 (chunk + 4);
        if (length > riffEnd - (pos + 8))
            return false;

        if (std::memcmp (chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
                return false;
            format = readLittleEndian16 (chunk + 8);
            channels = readLittleEndian16 (chunk + 10);
            rate = readLittleEndian32 (chunk + 12);
            blockAlign = readLittleEndian16 (chunk + 20);
            bits = readLittleEndian16 (chunk + 22);
        }
        else if (std::memcmp (chunk, "data", 4) == 0 && data == nullptr)
        {
            data = chunk + 8;
            dataBytes = length;
        }

        pos += 8 + length + (length & 1);
    }

    constexpr int pcm = 1;
    if (format != pcm || bits != 16 || channels <= 0 || blockAlign != channels * 2 || rate == 0 || data == nullptr)
        return false;

    const auto frames = dataBytes / (size_t) blockAlign;
    if (frames == 0 || frames > (size_t) std::numeric_limits<int>::max())
        return false;

    slot.sourceSampleRate = (double) rate;
    allocateFrames (slot, channels, (int) frames);

    const auto sampleAt = [data] (size_t index) noexcept {
        return (float) (std::int16_t) (data[2 * index] | data[2 * index + 1] << 8) * sampleScale;
    };

#if KORVA_DECODE_SSE2
    if (channels == 2 && decodeStereoSse2 (data, frames, slot.samples.getWritePointer (0), slot.samples.getWritePointer (1)))
        return true;
#endif

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* destination = slot.samples.getWritePointer (ch);
        for (size_t frame = 0; frame < frames; ++frame)
            destination[frame] = sampleAt (frame * (size_t) channels + (size_t) ch);
    }
    return true;
}
} // namespace

NoiseSlot NoiseSamplePlayer::loadSample (const void* data, int size)
{
    NoiseSlot result;
    if (data == nullptr || size <= 0)
        return result;

    if (decodePcm16Wav (static_cast<const std::uint8_t*> (data), (size_t) size, result))
        return result;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return result;

    result.sourceSampleRate = reader->sampleRate;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

void NoiseSamplePlayer::updateRatio() noexcept
{
    const auto rate = slots[(size_t) selectedSlot].sourceSampleRate;
    ratio = (rate > 0.0 ? rate : 44100.0) / (double) hostSampleRate;
}

void NoiseSamplePlayer::prepare (int sampleRate, int blockSize, int newNumChannels)
{
    hostSampleRate = juce::jmax (1, sampleRate);
    numChannels = newNumChannels;
    updateRatio();

    interpolators.resize ((size_t) juce::jmax (0, numChannels));
    position = 0.0;
    for (auto& interpolator : interpolators)
        interpolator.reset();

    // Sized for the fastest slot, so a mode change never needs more room.
    double maxRatio = 44100.0 / hostSampleRate;
    for (const auto& slot : slots)
        if (slot.sourceSampleRate > 0.0)
            maxRatio = juce::jmax (maxRatio, slot.sourceSampleRate / hostSampleRate);
    scratch.assign ((size_t) std::ceil (juce::jmax (1, blockSize) * maxRatio) + 4, 0.0f);
}

void NoiseSamplePlayer::reset() noexcept
{
    position = 0.0;
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

void NoiseSamplePlayer::selectSample (int slot) noexcept
{
    selectedSlot = juce::jlimit (0, numSlots - 1, slot);
    updateRatio();
    reset();
}

int NoiseSamplePlayer::renderChannel (const juce::AudioBuffer<float>& source, int sourceChannel,
                                      juce::LinearInterpolator& interpolator, float* destination, int numSamples) noexcept
{
    const auto length = source.getNumSamples();
    const auto* sourceData = source.getReadPointer (sourceChannel);
    auto readPosition = (int) position;
    int consumedTotal = 0;

    // Blocks normally fit the scratch in one piece; longer ones are rendered in pieces that do.
    const auto maxPiece = juce::jmax (1, (int) std::floor ((double) (scratch.size() - 4) / ratio));

    Vostrel::forEachPiece (numSamples, maxPiece, [&] (int done, int piece) {
        const auto needed = juce::jmin ((int) scratch.size(), (int) std::ceil ((double) piece * ratio) + 4);

        // At most two runs: up to the end of the recording, then from its start (more only for a
        // recording shorter than a block).
        for (int j = 0, index = readPosition; j < needed;)
        {
            const auto run = juce::jmin (needed - j, length - index);
            std::copy (sourceData + index, sourceData + index + run, scratch.data() + j);
            j += run;
            index = 0;
        }

        const auto consumed = interpolator.process (ratio, scratch.data(), destination + done, piece);
        readPosition = (readPosition + consumed) % length;
        consumedTotal += consumed;
    });

    return consumedTotal;
}

void NoiseSamplePlayer::render (juce::AudioBuffer<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto& source = slots[(size_t) selectedSlot].samples;
    const auto length = source.getNumSamples();

    if (length == 0 || source.getNumChannels() == 0 || scratch.size() <= 4)
    {
        // A recording that failed to decode plays as silence.
        output.clear();
        return;
    }

    const auto channels = juce::jmin (output.getNumChannels(), (int) interpolators.size());
    int consumed = 0;

    // Every channel starts from the same source frame, which keeps the recording's stereo image.
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto sourceChannel = source.getNumChannels() > ch ? ch : 0;
        const auto used =
            renderChannel (source, sourceChannel, interpolators[(size_t) ch], output.getWritePointer (ch), numSamples);
        if (ch == 0)
            consumed = used;
    }

    for (int ch = channels; ch < output.getNumChannels(); ++ch)
        output.clear (ch, 0, numSamples);

    position += consumed;
    if (position >= length)
        position = std::fmod (position, (double) length);
}
