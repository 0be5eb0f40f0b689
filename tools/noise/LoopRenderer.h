#pragma once

#include "noise/NoiseTexture.h"

#include <cstdint>
#include <vector>

namespace KorvaNoise
{
/** A rendered loop: two channels of equal length, full scale 1.0. */
struct StereoLoop
{
    std::vector<float> left, right;

    int64_t frames() const noexcept { return static_cast<int64_t> (left.size()); }
};

/** Renders `frames` samples of the texture as a seamless loop: the texture first runs over the
    last `warmUpFrames` positions of the loop (wrapping if the loop is shorter), so its filters
    enter position 0 carrying the state of the loop's end. The result is scaled to an RMS of
    rmsDecibels dBFS over both channels. */
StereoLoop renderLoop (NoiseTexture& texture, int64_t frames, double rmsDecibels, int64_t warmUpFrames);
} // namespace KorvaNoise
