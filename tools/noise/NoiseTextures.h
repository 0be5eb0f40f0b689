#pragma once

#include "noise/NoiseTexture.h"

#include <cstdint>
#include <memory>

namespace KorvaNoise
{
/** The five textures, each for a loop of `frames` samples at 44100 Hz. */
std::unique_ptr<NoiseTexture> createCassetteTexture (int64_t frames, uint64_t seed);
std::unique_ptr<NoiseTexture> createDigitalSamplerTexture (int64_t frames, uint64_t seed);
std::unique_ptr<NoiseTexture> createReelToReelTexture (int64_t frames, uint64_t seed);
std::unique_ptr<NoiseTexture> createVhsTexture (int64_t frames, uint64_t seed);
std::unique_ptr<NoiseTexture> createVinylTexture (int64_t frames, uint64_t seed);
} // namespace KorvaNoise
