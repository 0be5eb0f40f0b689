#include "noise/HarmonicHum.h"
#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"
#include "noise/NoiseTextures.h"
#include "noise/StateVariableFilter.h"

#include <cmath>
#include <initializer_list>

namespace KorvaNoise
{
namespace
{
/** An early 12-bit sampler playing silence: the analogue noise and a faint 60 Hz ground hum at
    its converter's input, quantised to steps about twice their size, so the floor is the grainy
    quantisation noise of a few codes around zero; then the steep reconstruction filter of a
    ~30 kHz converter and a little independent hiss of each output stage. */
class DigitalSamplerTexture final : public NoiseTexture
{
public:
    DigitalSamplerTexture (int64_t frames, uint64_t seed)
        : input (seed + 10),
          outputStage { NoiseSource (seed + 11), NoiseSource (seed + 12) },
          hum (60.0, { 1.0, 0.0, 0.5, 0.0, 0.25 }, frames, seed + 20)
    {
        // Fourth-order Butterworth reconstruction filter, one per channel.
        for (auto* stages : { reconstruction[0], reconstruction[1] })
        {
            stages[0].setParameters (12500.0, 0.5411961);
            stages[1].setParameters (12500.0, 1.3065630);
        }
        for (auto& filter : outputFilter)
            filter.setParameters (16000.0, 0.7071);
    }

    StereoSample process (int64_t index) override
    {
        // In units of one quantiser step.
        const double analogue = 0.5 * input.gaussian (index) + 0.08 * hum.process (index);
        const double code = std::round (analogue);

        double out[2];
        for (int channel = 0; channel < 2; ++channel)
        {
            const double converted = reconstruction[channel][1].lowPass (reconstruction[channel][0].lowPass (code));
            out[channel] = converted + 0.2 * outputFilter[channel].lowPass (outputStage[channel].gaussian (index));
        }
        return { out[0], out[1] };
    }

private:
    NoiseSource input;
    NoiseSource outputStage[2];
    HarmonicHum hum;
    StateVariableFilter reconstruction[2][2];
    StateVariableFilter outputFilter[2];
};
} // namespace

std::unique_ptr<NoiseTexture> createDigitalSamplerTexture (int64_t frames, uint64_t seed)
{
    return std::make_unique<DigitalSamplerTexture> (frames, seed);
}
} // namespace KorvaNoise
