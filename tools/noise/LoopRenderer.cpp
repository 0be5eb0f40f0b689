/*
 * Renders a texture into a level-set stereo loop. It runs a discarded warm-up over the loop's
 * final positions, then one pass over positions 0 to frames-1 that stores both channels in double
 * precision and sums their power, then scales every sample and converts it to float.
 */
#include "noise/LoopRenderer.h"

#include "noise/LoopMath.h"

#include <cmath>

namespace KorvaNoise
{
StereoLoop renderLoop (NoiseTexture& texture, int64_t frames, double rmsDecibels, int64_t warmUpFrames)
{
    // The double modulo wraps negative positions: with frames 10 and warm-up 15, the positions run
    // 5..9, then 0..9.
    for (int64_t i = 0; i < warmUpFrames; ++i)
        texture.process (((frames - warmUpFrames + i) % frames + frames) % frames);

    std::vector<double> left (static_cast<std::size_t> (frames)), right (static_cast<std::size_t> (frames));
    double power = 0.0;
    for (int64_t i = 0; i < frames; ++i)
    {
        const auto s = texture.process (i);
        left[static_cast<std::size_t> (i)] = s.left;
        right[static_cast<std::size_t> (i)] = s.right;
        power += s.left * s.left + s.right * s.right;
    }

    // The divisor is the RMS over all 2 x frames samples of both channels together.
    const double gain = decibelsToGain (rmsDecibels) / std::sqrt (power / (2.0 * static_cast<double> (frames)));
    StereoLoop loop;
    loop.left.reserve (left.size());
    loop.right.reserve (right.size());
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        loop.left.push_back (static_cast<float> (gain * left[i]));
        loop.right.push_back (static_cast<float> (gain * right[i]));
    }
    return loop;
}
} // namespace KorvaNoise
