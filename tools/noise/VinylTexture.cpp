#include "noise/LoopMath.h"
#include "noise/NoiseSource.h"
#include "noise/NoiseTextures.h"
#include "noise/ShapedHiss.h"
#include "noise/StateVariableFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace KorvaNoise
{
namespace
{
/** A record on a turntable: groove surface noise, sparse crackles and pops of random size and
    balance, a scratch that ticks once per revolution, and low turntable rumble. The revolution
    (33 1/3 rpm, about 0.56 Hz) sways the surface noise, the rumble and the crackle density. */
class VinylTexture final : public NoiseTexture
{
public:
    VinylTexture (int64_t frames, uint64_t seed);

    StereoSample process (int64_t index) override;

private:
    /** One disturbance of the groove: its excitation of the click filters per channel. */
    struct Click
    {
        int64_t position;
        double tick[2], crack[2], thump[2];
    };

    void scatterClicks (uint64_t seed);

    int64_t frames, revolutions;
    double swayPhase[4];
    ShapedHiss surface;
    NoiseSource verticalRumble, lateralRumble;
    StateVariableFilter rumbleLowPass[2], rumbleHighPass[2];
    double rumbleGain;

    std::vector<Click> clicks;
    std::size_t nextClick = 0;
    int64_t lastIndex = -1;
    StateVariableFilter tickFilter[2], crackFilter[2], thumpFilter[2];
    double tickGain = 0.0, crackGain = 0.0, thumpGain = 0.0;
};

constexpr double revolutionHz = 100.0 / 3.0 / 60.0;
constexpr double rumbleLevelDb = -5.0; // relative to the surface noise

VinylTexture::VinylTexture (int64_t loopFrames, uint64_t seed)
    : frames (loopFrames),
      revolutions (loopCycles (revolutionHz, loopFrames)),
      surface ({ 350.0, 8000.0, 0.7, 1, 2500.0, 0.8, 3.0, 0.5 }, seed + 10),
      verticalRumble (seed + 20),
      lateralRumble (seed + 21)
{
    const NoiseSource phases (seed + 30);
    for (int i = 0; i < 4; ++i)
        swayPhase[i] = phases.uniform (i);

    for (int axis = 0; axis < 2; ++axis)
    {
        rumbleLowPass[axis].setParameters (22.0, 0.9);
        rumbleHighPass[axis].setParameters (7.0, 0.7071);
    }
    const double rumblePower = impulseEnergy (
        [lp = rumbleLowPass[0], hp = rumbleHighPass[0]] (double x) mutable { return hp.highPass (lp.lowPass (x)); });
    rumbleGain = decibelsToGain (rumbleLevelDb) / std::sqrt (rumblePower);

    for (int channel = 0; channel < 2; ++channel)
    {
        tickFilter[channel].setParameters (3200.0, 0.7);
        crackFilter[channel].setParameters (1200.0, 0.9);
        thumpFilter[channel].setParameters (260.0, 0.8);
    }
    scatterClicks (seed + 40);

    // A click of size 1 peaks at the surface noise's RMS, whichever filter it goes through.
    tickGain = 1.0 / impulsePeak ([f = tickFilter[0]] (double x) mutable { return f.bandPass (x); });
    crackGain = 1.0 / impulsePeak ([f = crackFilter[0]] (double x) mutable { return f.bandPass (x); });
    thumpGain = 1.0 / impulsePeak ([f = thumpFilter[0]] (double x) mutable { return f.lowPass (x); });
}

void VinylTexture::scatterClicks (uint64_t seed)
{
    const NoiseSource when (seed), what (seed + 1), how (seed + 2);
    constexpr double crackleRate = 28.0, popRate = 0.9; // per second

    for (int64_t i = 0; i < frames; ++i)
    {
        // Crackle bunches up on part of each revolution.
        const double sway = 1.0 + 0.6 * sinTurns (loopTurns (revolutions, i, frames) + swayPhase[0]);
        const double u = when.uniform (i, 0);
        const bool crackle = u < crackleRate * sway / sampleRate;
        const bool pop = when.uniform (i, 1) < popRate / sampleRate;
        if (! crackle && ! pop)
            continue;

        // Sizes are peaks relative to the surface noise's RMS: crackle from 6 dB to 22 dB over it,
        // mostly small; pops up to 28 dB, with a thump.
        const double v = what.uniform (i, 0);
        double size = crackle ? 2.0 + 10.0 * v * v * v : 0.0;
        double thump = 0.0;
        if (pop)
        {
            size += 12.0 + 14.0 * v * v;
            thump = 0.5 * size;
        }

        // One groove wall takes most of it; sometimes the walls move against each other.
        const double balance = what.uniform (i, 1);
        const double sign = (what.bits (i, 2) & 1u) != 0 ? 1.0 : -1.0;
        const double otherSign = how.uniform (i, 0) < 0.25 ? -sign : sign;
        const double gain[2] = { sign * (1.0 - 0.7 * balance), otherSign * (1.0 - 0.7 * (1.0 - balance)) };
        const double brightness = how.uniform (i, 1);

        Click click { i, {}, {}, {} };
        for (int channel = 0; channel < 2; ++channel)
        {
            click.tick[channel] = size * gain[channel] * brightness;
            click.crack[channel] = size * gain[channel] * (1.0 - brightness);
            click.thump[channel] = thump * gain[channel];
        }
        clicks.push_back (click);
    }

    // The scratch: at the same angle on every revolution, a little different each time.
    const double angle = what.uniform (frames, 3);
    for (int64_t r = 0; r < revolutions; ++r)
    {
        const auto position = static_cast<int64_t> ((static_cast<double> (r) + angle) * static_cast<double> (frames)
                                                    / static_cast<double> (revolutions));
        const double size = 16.0 * (0.85 + 0.15 * how.uniform (frames + r, 2));
        clicks.push_back (
            { position % frames, { 0.7 * size, 0.45 * size }, { 0.5 * size, 0.3 * size }, { 0.8 * size, 0.5 * size } });
    }

    std::stable_sort (clicks.begin(), clicks.end(), [] (const Click& a, const Click& b) { return a.position < b.position; });
}

StereoSample VinylTexture::process (int64_t index)
{
    if (index != lastIndex + 1)
        nextClick = static_cast<std::size_t> (
            std::lower_bound (clicks.begin(), clicks.end(), index, [] (const Click& c, int64_t i) { return c.position < i; })
            - clicks.begin());
    lastIndex = index;

    double tick[2] = {}, crack[2] = {}, thump[2] = {};
    for (; nextClick < clicks.size() && clicks[nextClick].position == index; ++nextClick)
        for (int channel = 0; channel < 2; ++channel)
        {
            tick[channel] += clicks[nextClick].tick[channel];
            crack[channel] += clicks[nextClick].crack[channel];
            thump[channel] += clicks[nextClick].thump[channel];
        }

    const double revolution = loopTurns (revolutions, index, frames);
    const double surfaceSway =
        1.0 + 0.12 * sinTurns (revolution + swayPhase[1]) + 0.04 * sinTurns (2.0 * revolution + swayPhase[2]);
    const double rumbleSway = 1.0 + 0.25 * sinTurns (revolution + swayPhase[3]);

    // Rumble is mostly vertical motion of the stylus: it reaches the channels in opposite phase.
    const double vertical = rumbleHighPass[0].highPass (rumbleLowPass[0].lowPass (verticalRumble.gaussian (index)));
    const double lateral = rumbleHighPass[1].highPass (rumbleLowPass[1].lowPass (lateralRumble.gaussian (index)));
    const double rumble = rumbleGain * rumbleSway;

    StereoSample out = surface.process (index) * surfaceSway;
    double* channels[2] = { &out.left, &out.right };
    const double rumbleSign[2] = { 0.8, -0.8 };
    for (int channel = 0; channel < 2; ++channel)
    {
        const double click = tickGain * tickFilter[channel].bandPass (tick[channel])
                             + crackGain * crackFilter[channel].bandPass (crack[channel])
                             + thumpGain * thumpFilter[channel].lowPass (thump[channel]);
        *channels[channel] += click + rumble * (rumbleSign[channel] * vertical + 0.6 * lateral);
    }
    return out;
}
} // namespace

std::unique_ptr<NoiseTexture> createVinylTexture (int64_t frames, uint64_t seed)
{
    return std::make_unique<VinylTexture> (frames, seed);
}
} // namespace KorvaNoise
