#pragma once

#include "noise/LoopRenderer.h"

#include <cstdint>
#include <vector>

namespace KorvaNoise
{
/** The complete bytes of a RIFF WAVE file: 16-bit PCM, two channels, 44100 Hz. Each sample is
    quantised with seeded triangular (TPDF) dither of +/- 1 LSB and rounded, full scale 32768;
    values beyond the 16-bit range are clamped. */
std::vector<uint8_t> encodeWav16 (const StereoLoop& loop, uint64_t ditherSeed);
} // namespace KorvaNoise
