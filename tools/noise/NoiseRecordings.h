#pragma once

#include "noise/LoopRenderer.h"
#include "noise/NoiseTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KorvaNoise
{
/** One of the first product's noise recordings: its file, its exact length and the RMS level
    its texture is rendered at. */
struct NoiseRecording
{
    const char* fileName;
    int64_t frames;
    double rmsDecibels;
    uint64_t seed;
    std::unique_ptr<NoiseTexture> (*createTexture) (int64_t frames, uint64_t seed);
};

/** The five recordings, in the player's slot order: Cassette, Digital Sampler, Reel To Reel,
    VHS, Vinyl. */
const std::array<NoiseRecording, 5>& noiseRecordings();

/** The recording's loop, at its level. */
StereoLoop renderRecording (const NoiseRecording& recording);

/** The recording's complete WAV file. */
std::vector<uint8_t> encodeRecording (const NoiseRecording& recording);

/** Writes all five files into directory (created if missing), each replacing any earlier file
    only once complete. Returns an empty string on success, else what went wrong. */
std::string writeRecordings (const std::string& directory);
} // namespace KorvaNoise
