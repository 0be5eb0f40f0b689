/*
 * Makes stereo hiss by mixing one shared Gaussian stream with a private stream per channel. The
 * gains are sqrt(correlation) and sqrt(1 - correlation), so each channel's input keeps unit
 * variance. Each channel then goes through its own copy of one filter chain and is scaled by a
 * normalisation measured once at construction.
 */
#include "noise/ShapedHiss.h"

#include "noise/LoopMath.h"

#include <cmath>
#include <initializer_list>

namespace KorvaNoise
{
namespace
{
constexpr double butterworthQ = 0.70710678118654752440;
} // namespace

double ShapedHiss::Chain::process (double x) noexcept
{
    double y = highPass.highPass (x);
    // Only the first lowPassStages stages run, but both stages are configured so that setLowPassHz
    // can move either.
    for (int stage = 0; stage < lowPassStages; ++stage)
        y = lowPass[stage].lowPass (y);
    return bell.bell (y, bellGain);
}

ShapedHiss::ShapedHiss (const HissColour& c, uint64_t seed)
    : colour (c),
      shared (seed),
      ownLeft (seed + 1),
      ownRight (seed + 2),
      sharedGain (std::sqrt (c.correlation)),
      ownGain (std::sqrt (1.0 - c.correlation))
{
    Chain chain;
    chain.highPass.setParameters (c.highPassHz, butterworthQ);
    chain.lowPass[0].setParameters (c.lowPassHz, c.lowPassQ);
    chain.lowPass[1].setParameters (c.lowPassHz, c.lowPassQ);
    chain.lowPassStages = c.lowPassStages;
    chain.bell.setParameters (c.bellHz, c.bellQ);
    chain.bellGain = decibelsToGain (c.bellGainDb);
    left = right = chain;

    // Each channel's input has unit variance, so the chain's impulse energy is its output power.
    normalisation = 1.0 / std::sqrt (impulseEnergy ([chain] (double x) mutable { return chain.process (x); }));
}

void ShapedHiss::setLowPassHz (double hz) noexcept
{
    for (auto* chain : { &left, &right })
        for (auto& stage : chain->lowPass)
            stage.setParameters (hz, colour.lowPassQ);
}

StereoSample ShapedHiss::process (int64_t index) noexcept
{
    // For example, correlation 0.6 gives a shared gain of 0.775 and an own gain of 0.632; the
    // shared stream supplies 0.6 of each channel's variance.
    const double common = sharedGain * shared.gaussian (index);
    return { normalisation * left.process (common + ownGain * ownLeft.gaussian (index)),
             normalisation * right.process (common + ownGain * ownRight.gaussian (index)) };
}
} // namespace KorvaNoise
