#include "noise/LoopMath.h"
#include "noise/LoopWander.h"
#include "noise/NoiseSource.h"
#include "noise/NoiseTextures.h"
#include "noise/ShapedHiss.h"
#include "noise/StateVariableFilter.h"

#include <cmath>
#include <vector>

namespace KorvaNoise
{
namespace
{
/** The linear audio track of a video cassette: dull, narrow-band hiss from two closely packed
    tracks, and the buzz of the video heads switching once per field (59.94 Hz): a short glitch
    per switch, the two heads a little unlike each other, so the buzz carries 29.97 Hz as well. */
class VhsTexture final : public NoiseTexture
{
public:
    VhsTexture (int64_t loopFrames, uint64_t seed)
        : frames (loopFrames),
          hiss ({ 100.0, 8500.0, 0.75, 2, 2800.0, 0.7, 2.0, 0.6 }, seed + 10),
          flutter ({ { 0.45, 0.7 }, { 1.3, 0.3 } }, loopFrames, seed + 20),
          glitches (static_cast<std::size_t> (loopFrames), 0.0f)
    {
        // Field boundaries at whole-sample positions, evenly spread, half a field clear of the loop
        // point so that playback does not open on a glitch.
        const int64_t fields = loopCycles (fieldRateHz, frames);
        const NoiseSource jitter (seed + 30);
        double power = 0.0;
        for (int64_t k = 0; k < fields; ++k)
        {
            const double headMatch = (k % 2) == 0 ? 1.0 : 0.75;
            const double size = headMatch * (1.0 + 0.1 * jitter.bipolar (k));
            glitches[static_cast<std::size_t> ((2 * k + 1) * frames / (2 * fields))] = static_cast<float> (size);
            power += size * size;
        }

        nasal.setParameters (1100.0, 1.4);
        body.setParameters (500.0, 0.7);
        const double energy = impulseEnergy ([n = nasal, b = body] (double x) mutable { return buzzShape (n, b, x); });
        buzzGain = decibelsToGain (buzzLevelDb) / std::sqrt (energy * power / static_cast<double> (frames));
    }

    StereoSample process (int64_t index) override
    {
        StereoSample out = hiss.process (index) * (1.0 + 0.02 * flutter.value (index));
        const double buzz = buzzGain * buzzShape (nasal, body, glitches[static_cast<std::size_t> (index)]);
        out += { buzz, 0.95 * buzz };
        return out;
    }

private:
    static constexpr double fieldRateHz = 60000.0 / 1001.0;
    static constexpr double buzzLevelDb = -10.0; // relative to the hiss

    /** A glitch as heard: a nasal band and a low body, of opposite sign so that they add rather
        than cancel where they overlap. */
    static double buzzShape (StateVariableFilter& nasalFilter, StateVariableFilter& bodyFilter, double x) noexcept
    {
        return nasalFilter.bandPass (x) - bodyFilter.lowPass (x);
    }

    int64_t frames;
    ShapedHiss hiss;
    LoopWander flutter;
    std::vector<float> glitches;
    StateVariableFilter nasal, body;
    double buzzGain = 0.0;
};
} // namespace

std::unique_ptr<NoiseTexture> createVhsTexture (int64_t frames, uint64_t seed)
{
    return std::make_unique<VhsTexture> (frames, seed);
}
} // namespace KorvaNoise
