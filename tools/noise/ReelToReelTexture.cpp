#include "noise/HarmonicHum.h"
#include "noise/LoopMath.h"
#include "noise/LoopWander.h"
#include "noise/NoiseTextures.h"
#include "noise/ShapedHiss.h"

namespace KorvaNoise
{
namespace
{
/** A quarter-inch deck running blank tape: open, full-band hiss from two nearly independent
    tracks, breathing a little with the tape's flutter, over a trace of 50 Hz mains hum. */
class ReelToReelTexture final : public NoiseTexture
{
public:
    ReelToReelTexture (int64_t frames, uint64_t seed)
        : hiss ({ 90.0, 16500.0, 0.6, 1, 4500.0, 0.5, 2.0, 0.12 }, seed + 10),
          flutter ({ { 0.31, 0.5 }, { 0.74, 0.3 }, { 1.9, 0.2 } }, frames, seed + 20),
          hum (50.0, { 1.0, 0.45, 0.3 }, frames, seed + 30),
          humGain (decibelsToGain (-30.0))
    {}

    StereoSample process (int64_t index) override
    {
        StereoSample out = hiss.process (index) * (1.0 + 0.03 * flutter.value (index));
        const double h = humGain * hum.process (index);
        out += { h, 0.9 * h };
        return out;
    }

private:
    ShapedHiss hiss;
    LoopWander flutter;
    HarmonicHum hum;
    double humGain;
};
} // namespace

std::unique_ptr<NoiseTexture> createReelToReelTexture (int64_t frames, uint64_t seed)
{
    return std::make_unique<ReelToReelTexture> (frames, seed);
}
} // namespace KorvaNoise
