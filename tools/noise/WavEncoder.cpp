/*
 * Builds a complete 16-bit stereo WAV file in memory from a StereoLoop. The 44-byte RIFF header
 * goes first, then the samples interleaved left then right, each dithered from a seeded
 * NoiseSource and quantised.
 */
#include "noise/WavEncoder.h"

#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"

#include <algorithm>
#include <cmath>

namespace KorvaNoise
{
namespace
{
// Writes the lowest `bytes` bytes of value, least significant first; e.g. 0x0102 with 2 bytes
// gives 02 01.
void put (std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<uint8_t> ((value >> (8 * i)) & 0xffu));
}

void putTag (std::vector<uint8_t>& out, const char (&tag)[5])
{
    // Byte by byte: g++ 12 at -O3 misreads a range insert from the literal as an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<uint8_t> (tag[i]));
}

int16_t quantise (float sample, double dither)
{
    // Adding 0.5 before floor rounds to nearest; e.g. 0.5 with zero dither gives 16384.
    const double code = std::floor (static_cast<double> (sample) * 32768.0 + dither + 0.5);
    // Clamping keeps +1.0, which maps to 32768, at 32767.
    return static_cast<int16_t> (std::clamp (code, -32768.0, 32767.0));
}
} // namespace

std::vector<uint8_t> encodeWav16 (const StereoLoop& loop, uint64_t ditherSeed)
{
    constexpr uint32_t channels = 2, bytesPerSample = 2;
    const auto frames = static_cast<uint32_t> (loop.frames());
    const uint32_t dataBytes = frames * channels * bytesPerSample;

    std::vector<uint8_t> out;
    out.reserve (44 + dataBytes);
    putTag (out, "RIFF");
    // The RIFF size counts everything after this field: the remaining 36 header bytes plus the
    // sample data.
    put (out, 36 + dataBytes, 4);
    putTag (out, "WAVE");
    putTag (out, "fmt ");
    put (out, 16, 4);
    put (out, 1, 2); // PCM
    put (out, channels, 2);
    put (out, static_cast<uint32_t> (sampleRate), 4);
    put (out, static_cast<uint32_t> (sampleRate) * channels * bytesPerSample, 4);
    put (out, channels * bytesPerSample, 2);
    put (out, 8 * bytesPerSample, 2);
    putTag (out, "data");
    put (out, dataBytes, 4);

    const NoiseSource dither (ditherSeed);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float samples[2] = { loop.left[i], loop.right[i] };
        for (unsigned channel = 0; channel < channels; ++channel)
        {
            // Each channel subtracts its own pair of uniform streams, 2c and 2c+1, indexed by
            // frame, giving triangular rather than flat dither.
            const double tpdf = dither.uniform (i, 2 * channel) - dither.uniform (i, 2 * channel + 1);
            // Casting through uint16_t keeps the two's-complement bits, so negative samples come
            // out as signed little-endian PCM.
            put (out, static_cast<uint16_t> (quantise (samples[channel], tpdf)), 2);
        }
    }
    return out;
}
} // namespace KorvaNoise
