#include "noise/HarmonicHum.h"
#include "noise/LoopMath.h"
#include "noise/LoopWander.h"
#include "noise/NoiseTextures.h"
#include "noise/ShapedHiss.h"

namespace KorvaNoise
{
namespace
{
/** A compact cassette: bright, band-limited hiss whose top end comes and goes with the slow wow
    of the transport (the tape wanders against the head), and the capstan motor's hum, its
    pitch following the same wow. */
class CassetteTexture final : public NoiseTexture
{
public:
    CassetteTexture (int64_t frames, uint64_t seed)
        : hiss ({ 150.0, lowPassHz, 0.9, 1, 5500.0, 0.6, 6.0, 0.3 }, seed + 10),
          wow ({ { 0.6, 0.6 }, { 0.87, 0.3 }, { 1.6, 0.1 } }, frames, seed + 20),
          hum (50.0, { 1.0, 0.7, 0.4, 0.25, 0.12 }, frames, seed + 30),
          humGain (decibelsToGain (-20.0))
    {}

    StereoSample process (int64_t index) override
    {
        const double w = wow.value (index);
        hiss.setLowPassHz (lowPassHz * powerOfTwo (0.35 * w));
        StereoSample out = hiss.process (index) * (1.0 + 0.05 * w);

        // Speed deviation of the motor: 0.4 % at the wow's peak.
        const double h = humGain * hum.process (index, hum.frequency() * 0.004 * wow.integral (index));
        out += { h, 0.85 * h };
        return out;
    }

private:
    static constexpr double lowPassHz = 11000.0;

    ShapedHiss hiss;
    LoopWander wow;
    HarmonicHum hum;
    double humGain;
};
} // namespace

std::unique_ptr<NoiseTexture> createCassetteTexture (int64_t frames, uint64_t seed)
{
    return std::make_unique<CassetteTexture> (frames, seed);
}
} // namespace KorvaNoise
