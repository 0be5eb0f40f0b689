/*
 * Implements the oscillator's per-sample step and its block forms. Each sample computes a shape
 * value from the phase, then a wander value, then reads the ramped settings and combines
 * everything in output, and finally moves the phase. The shape and wander steps may draw from the
 * one generator, and the block paths keep this order so that their draws match. The step functions
 * are templates over the state holder, so they run either on the members or on a Running copy that
 * nextValuesHeld keeps in locals and writes back with take. nextValues takes the sample-by-sample
 * path while a setting ramps, and otherwise a loop specialised for the shape.
 */
#include "engine/Lfo.h"

#include "engine/LfoSteps.h"

#include <cmath>

namespace
{
using LfoSteps::advanced;
using LfoSteps::bipolarDraw;
using LfoSteps::floorOf;
using LfoSteps::levelDraw;
using LfoSteps::limited;
using LfoSteps::roundHalfUp;

/** depth x (shape and wander) + offset, then the output smoothing's one pole when it is on.
    Without wander its term is a zero, which would leave the sum unchanged. */
inline float output (float v, float W, float wanderAmount, float depthFactor, float offsetFactor, bool smoothed,
                     float smoothingFactor, float lastOutput) noexcept
{
    float shaped = 2.0f * v - 1.0f;
    if (wanderAmount != 0.0f)
        shaped += W * wanderAmount / 150.0f;
    const float out = depthFactor * shaped + offsetFactor;
    return smoothed ? out + smoothingFactor * (lastOutput - out) : out;
}

// immediately jumps to the target with no ramp; otherwise the value moves there over the ramp
// length set in prepare.
inline void setSmoothed (juce::SmoothedValue<float>& value, float target, bool immediately) noexcept
{
    if (immediately)
        value.setCurrentAndTargetValue (target);
    else
        value.setTargetValue (target);
}
} // namespace

Lfo::Lfo() : sineTable (new float[(size_t) tableSize])
{
    // One sine cycle spans the table: entry 2048 of 8192 is sin(pi/2) = 1.
    for (int j = 0; j < tableSize; ++j)
        sineTable[(size_t) j] = std::sin ((float) ((double) j * juce::MathConstants<double>::twoPi / (double) tableSize));

    for (int i = 0; i < tableSize; ++i)
    {
        const float span = (float) (tableSize - 1);
        // A Blackman window over tableSize points; the limit keeps tiny negative rounding results
        // out of the table.
        const float w = 0.42f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / span)
                        + 0.08f * std::cos (2.0f * juce::MathConstants<float>::twoPi * (float) i / span);
        window[(size_t) i] = limited (w, 0.0f, 1.0f);
    }
    // The end points are exactly 0, so a warble term is zero where p or q wraps.
    window[0] = 0.0f;
    window[(size_t) tableSize - 1] = 0.0f;
}

void Lfo::setSeed (juce::int64 seed) noexcept
{
    random.setSeed (seed);
}

void Lfo::prepare (int newSampleRate, int /*blockSize*/)
{
    sampleRate = (float) newSampleRate;
    // The wander clock steps by 100 / sampleRate, so it turns over every sampleRate / 100 samples:
    // 441 samples, or 10 ms, at 44100 Hz.
    wanderStep = 100.0f / sampleRate;
    // Forces the next getNextValue or heldSettings call to recompute the smoothing pole, which
    // depends on the sample rate.
    smoothingInUse = -1.0f;
    // 50 ms in samples: 2205 at 44100 Hz.
    const int steps = (int) std::floor (0.05 * (double) newSampleRate);
    for (auto* value : { &rate, &wander, &smoothing, &depth, &offset })
        value->reset (steps);
    reset();
}

void Lfo::reset() noexcept
{
    // The two draws come in this order, heldRandom then smoothTo, and repeatReset relies on it.
    heldRandom = bipolarDraw (random);
    lastSmoothPhase = 0.0f;
    smoothFrom = 0.0f;
    smoothTo = levelDraw (random);

    phase = 0.0f;
    previousPhase = 0.0f;

    warbleA = warbleB = 0.0f;
    warbleInFirstHalf = warbleInSecondHalf = 0.0f;
    wanderClock = wanderFrom = wanderTo = wanderPosition = 0.0f;
    lastOutput = 0.0f;

    // Ramps jump to their targets, so a reset oscillator starts on its settings.
    for (auto* value : { &rate, &wander, &smoothing, &depth, &offset })
        value->setCurrentAndTargetValue (value->getTargetValue());
}

void Lfo::repeatReset (std::uint64_t times) noexcept
{
    if (times == 0)
        return;

    // Two draws per reset; the last reset's pair is the one that stays.
    LfoSteps::skipDraws (random, 2 * (times - 1));
    heldRandom = bipolarDraw (random);
    smoothTo = levelDraw (random);
}

float Lfo::cycleLookup (float cycles) const noexcept
{
    // The fraction of a small negative argument rounds up to exactly 1: index 8192 is the
    // table's first entry again, so the mask keeps the read inside the table.
    const float fraction = cycles - floorOf (cycles);
    // For example, cycles = 1.25 gives a fraction of 0.25 and index 2048, the sine's peak.
    return sineTable[(size_t) ((int) (fraction * (float) tableSize) & (tableSize - 1))];
}

template <typename State>
forcedinline float Lfo::warbleValue (State& s, juce::Random& generator, float p) const noexcept
{
    // q is p moved on by half a cycle and wrapped into 0..1: p = 0.75 gives q = 0.25.
    float q = p + 0.5f;
    q -= (float) (int) q;
    if (q < 0.0f)
        q += 1.0f;

    // A new slope A is drawn on the first sample p lies in 0..0.5 after having been outside it, as
    // its flag records; B is drawn the same way for q. A is drawn before B.
    if (s.warbleInFirstHalf == 0.0f && p <= 0.5f)
        s.warbleA = LfoSteps::warbleSlope (generator);
    if (s.warbleInSecondHalf == 0.0f && q <= 0.5f)
        s.warbleB = LfoSteps::warbleSlope (generator);
    s.warbleInFirstHalf = p <= 0.5f ? 1.0f : 0.0f;
    s.warbleInSecondHalf = q <= 0.5f ? 1.0f : 0.0f;

    // Scales the position to 0..8191 and reads the nearest entry, rounding halves up.
    const auto windowAt = [this] (float position) {
        const float index = limited ((float) (tableSize - 1) * position, 0.0f, (float) (tableSize - 1));
        return window[(size_t) roundHalfUp (index)];
    };
    const float wA = windowAt (p), wB = windowAt (q);
    // Each term is a slope times a windowed ramp 2p - 1 running from -1 to 1. A new slope
    // therefore takes over where its window is near zero.
    return 0.5f * (s.warbleA * wA * (2.0f * p - 1.0f) + s.warbleB * wB * (2.0f * q - 1.0f));
}

template <typename State>
forcedinline float Lfo::shapeValue (State& s, juce::Random& generator, int shape, float p, bool wraps) const noexcept
{
    switch (shape)
    {
        // A cosine from 1 at p = 0 down to 0 at p = 0.5 and back up.
        case 1: return 0.5f + 0.5f * cycleLookup (p + 0.25f);
        case 2: return p;
        case 3: return 1.0f - p;
        case 4:
        {
            // A triangle: m is 2p less twice its whole part, folded at 1, so p = 0.75 gives m =
            // 1.5 and a value of 0.5.
            const float m = 2.0f * p - 2.0f * (float) (int) p;
            return m > 1.0f ? 2.0f - m : m;
        }
        case 5: return p > 0.5f ? 1.0f : 0.0f;
        case 6:
            // Sample and hold: a new bipolar level at each wrap, mapped to 0..1.
            if (wraps)
                s.heldRandom = bipolarDraw (generator);
            return 0.5f + 0.5f * s.heldRandom;
        case 7:
            if (wraps)
                s.heldRandom = bipolarDraw (generator);
            // A random square: the sign of the held level, redrawn at each wrap as in case 6.
            return s.heldRandom > 0.0f ? 1.0f : 0.0f;
        case 8: return 0.5f + 0.5f * cycleLookup (0.36605635f * warbleValue (s, generator, p));
        case 9:
        {
            // At a wrap the old target becomes the start and a new one is drawn. c runs along a
            // half sine from -0.5 at p = 0 to 0.5 at p = 1, so the output glides from smoothFrom
            // to smoothTo and is their mean at p = 0.5.
            if (p < s.lastSmoothPhase && wraps)
            {
                s.smoothFrom = s.smoothTo;
                s.smoothTo = levelDraw (generator);
            }
            s.lastSmoothPhase = p;
            const float c = 0.5f * cycleLookup (0.5f * p - 0.25f);
            return s.smoothFrom * (0.5f - c) + s.smoothTo * (0.5f + c);
        }
        default: return 0.0f;
    }
}

template <typename State>
forcedinline float Lfo::wanderValue (State& s, juce::Random& generator) const noexcept
{
    // Clock and position advance by the same step, so within each turn the position reaches 1 as
    // the clock does, and the wander moves linearly from wanderFrom to wanderTo.
    s.wanderClock += wanderStep;
    // At a turn the old target becomes the start, a new target is drawn and the position restarts
    // at 0.
    if (s.wanderClock >= 1.0f)
    {
        s.wanderClock -= 1.0f;
        s.wanderFrom = s.wanderTo;
        s.wanderTo = bipolarDraw (generator);
        s.wanderPosition = 0.0f;
    }
    else
    {
        s.wanderPosition = std::min (s.wanderPosition + wanderStep, 1.0f);
    }
    return s.wanderFrom + s.wanderPosition * (s.wanderTo - s.wanderFrom);
}

float Lfo::getNextValue (int shape, float phaseArgument) noexcept
{
    // 0 and 1 both count as external phases; ownPhase (-1) does not.
    const bool external = phaseArgument >= 0.0f && phaseArgument <= 1.0f;
    const float p = external ? phaseArgument : phase;
    const float x0 = external ? previousExternalPhase : previousPhase;

    // A wrap is any drop in phase, so a phase running backwards reports a wrap on every sample.
    const float v = shapeValue (*this, random, shape, p, p < x0);
    // The shape comes first and the wander second; the generator's draws follow this order, and
    // the block forms repeat it.
    const float W = wanderValue (*this, random);

    // These ramps advance once per sample in this order; the rate advances only below, and only on
    // the own phase.
    const float wanderAmount = wander.getNextValue();
    const float depthPercent = depth.getNextValue();
    const float offsetPercent = offset.getNextValue();
    const float smoothingAmount = smoothing.getNextValue();

    if (depthPercent != depthInUse)
    {
        depthInUse = depthPercent;
        depthFactor = depthPercent / 100.0f;
    }
    if (offsetPercent != offsetInUse)
    {
        offsetInUse = offsetPercent;
        offsetFactor = offsetPercent / 100.0f;
    }
    // A smoothing of 0 leaves the pole alone, and output then skips it. For example, amount 10 is
    // 20 ms, or 882 samples at 44100 Hz, which gives a pole of exp(-1/882), about 0.99887.
    if (smoothingAmount > 0.0f && smoothingAmount != smoothingInUse)
    {
        smoothingInUse = smoothingAmount;
        smoothingFactor = std::exp (-1.0f / (smoothingAmount * 0.002f * sampleRate));
    }
    lastOutput = output (v, W, wanderAmount, depthFactor, offsetFactor, smoothingAmount > 0.0f, smoothingFactor, lastOutput);

    if (external)
    {
        previousExternalPhase = phaseArgument;
    }
    else
    {
        previousPhase = phase;
        // The increment is the ramped rate in cycles per sample: 1 Hz at 44100 Hz is about
        // 0.0000227.
        phase = advanced (phase, rate.getNextValue() / sampleRate);
    }

    return lastOutput;
}

Lfo::Held Lfo::heldSettings (bool depthHeld, bool external) noexcept
{
    // No setting ramps: each one's value is its target for the whole block, and the cached
    // quotients are those getNextValue would compute on the first sample.
    Held h;
    h.wanderAmount = wander.getTargetValue();
    const float offsetPercent = offset.getTargetValue();
    const float smoothingAmount = smoothing.getTargetValue();
    if (offsetPercent != offsetInUse)
    {
        offsetInUse = offsetPercent;
        offsetFactor = offsetPercent / 100.0f;
    }
    h.smoothed = smoothingAmount > 0.0f;
    if (h.smoothed && smoothingAmount != smoothingInUse)
    {
        smoothingInUse = smoothingAmount;
        smoothingFactor = std::exp (-1.0f / (smoothingAmount * 0.002f * sampleRate));
    }
    h.depthPercent = depth.getTargetValue();
    h.depthNow = depthInUse;
    h.depthScale = depthFactor;
    // With per-sample depths the cached depth stays; the loop replaces it from each sample's own
    // value.
    if (depthHeld && h.depthPercent != h.depthNow)
    {
        h.depthNow = h.depthPercent;
        h.depthScale = h.depthPercent / 100.0f;
    }
    h.offsetScale = offsetFactor;
    h.pole = smoothingFactor;
    // An external phase is never advanced, so its increment is 0.
    h.increment = external ? 0.0f : rate.getTargetValue() / sampleRate;
    return h;
}

Lfo::Running Lfo::running() const noexcept
{
    return { heldRandom,         lastSmoothPhase,      smoothFrom, smoothTo, warbleA,        warbleB,    warbleInFirstHalf,
             warbleInSecondHalf, wanderClock,          wanderFrom, wanderTo, wanderPosition, lastOutput, phase,
             previousPhase,      previousExternalPhase };
}

void Lfo::take (const Running& s) noexcept
{
    heldRandom = s.heldRandom;
    lastSmoothPhase = s.lastSmoothPhase;
    smoothFrom = s.smoothFrom;
    smoothTo = s.smoothTo;
    warbleA = s.warbleA;
    warbleB = s.warbleB;
    warbleInFirstHalf = s.warbleInFirstHalf;
    warbleInSecondHalf = s.warbleInSecondHalf;
    wanderClock = s.wanderClock;
    wanderFrom = s.wanderFrom;
    wanderTo = s.wanderTo;
    wanderPosition = s.wanderPosition;
    lastOutput = s.lastOutput;
    phase = s.phase;
    previousPhase = s.previousPhase;
    previousExternalPhase = s.previousExternalPhase;
}

void Lfo::getNextValues (int shape, float* out, int n) noexcept
{
    // The three block calls differ only in where the phase and the depth come from, chosen at
    // compile time.
    nextValues<false, false> (shape, nullptr, nullptr, out, n);
}

void Lfo::getNextValues (int shape, const float* depthPercents, float* out, int n) noexcept
{
    nextValues<false, true> (shape, nullptr, depthPercents, out, n);
}

void Lfo::getNextValuesAt (int shape, const float* phases, float* out, int n) noexcept
{
    nextValues<true, false> (shape, phases, nullptr, out, n);
}

template <bool external, bool depthPerSample>
void Lfo::nextValues (int shape, const float* phases, const float* depthPercents, float* out, int n) noexcept
{
    // While a setting ramps every sample takes its own value of it: then sample by sample.
    if (wander.isSmoothing() || smoothing.isSmoothing() || offset.isSmoothing() || (! depthPerSample && depth.isSmoothing())
        || (! external && rate.isSmoothing()))
    {
        for (int i = 0; i < n; ++i)
        {
            // Setting the depth at once, before the step, gives each sample exactly its own depth
            // with no ramp.
            if constexpr (depthPerSample)
                setDepth (depthPercents[i], true);
            jassert (! external || (phases[i] >= 0.0f && phases[i] <= 1.0f));
            out[i] = getNextValue (shape, external ? phases[i] : ownPhase);
        }
        return;
    }

    // A shape known to the compiler leaves only its own arithmetic in the loop.
    switch (shape)
    {
        case 1: nextValuesHeld<1, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 2: nextValuesHeld<2, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 3: nextValuesHeld<3, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 4: nextValuesHeld<4, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 5: nextValuesHeld<5, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 6: nextValuesHeld<6, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 7: nextValuesHeld<7, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 8: nextValuesHeld<8, external, depthPerSample> (phases, depthPercents, out, n); break;
        case 9: nextValuesHeld<9, external, depthPerSample> (phases, depthPercents, out, n); break;
        // Shapes outside 1..9 run as shape 0, whose value shapeValue gives as 0.
        default: nextValuesHeld<0, external, depthPerSample> (phases, depthPercents, out, n); break;
    }
}

template <int shape, bool external, bool depthPerSample>
void Lfo::nextValuesHeld (const float* phases, const float* depthPercents, float* out, int n) noexcept
{
    // With per-sample depths the held depth is not brought to its target, because each sample
    // supplies its own.
    Held h = heldSettings (! depthPerSample, external);
    const float wanderAmount = h.wanderAmount, offsetScale = h.offsetScale, pole = h.pole, increment = h.increment;
    const bool smoothed = h.smoothed;
    float depthPercent = h.depthPercent, depthNow = h.depthNow, depthScale = h.depthScale;

    Running s = running();
    // The generator apart from the rest: its draws take its address, which would keep the
    // whole copy in memory.
    juce::Random generator = random;

    for (int i = 0; i < n; ++i)
    {
        float p, x0;
        if constexpr (external)
        {
            jassert (phases[i] >= 0.0f && phases[i] <= 1.0f);
            p = phases[i];
            x0 = s.previousExternalPhase;
        }
        else
        {
            p = s.phase;
            x0 = s.previousPhase;
        }

        const float v = shapeValue (s, generator, shape, p, p < x0);
        const float W = wanderValue (s, generator);

        if constexpr (depthPerSample)
        {
            // Limited to 0..100 as setDepth limits it; the quotient is recomputed only when the
            // depth changes.
            depthPercent = limited (depthPercents[i], 0.0f, 100.0f);
            if (depthPercent != depthNow)
            {
                depthNow = depthPercent;
                depthScale = depthPercent / 100.0f;
            }
        }
        s.lastOutput = output (v, W, wanderAmount, depthScale, offsetScale, smoothed, pole, s.lastOutput);
        out[i] = s.lastOutput;

        if constexpr (external)
        {
            s.previousExternalPhase = p;
        }
        else
        {
            s.previousPhase = s.phase;
            s.phase = advanced (s.phase, increment);
        }
    }

    // The last sample's depth becomes the setting, as n calls that each set it at once would leave
    // it; n = 0 leaves the depth alone.
    if constexpr (depthPerSample)
        if (n > 0)
            depth.setCurrentAndTargetValue (depthPercent);
    depthInUse = depthNow;
    depthFactor = depthScale;

    // The state and the generator must both be written back, or the next block would repeat this
    // block's phase and draws.
    take (s);
    random = generator;
}

void Lfo::setRate (float hz, bool immediately) noexcept
{
    jassert (std::abs (hz) < sampleRate);
    setSmoothed (rate, hz, immediately);
}

void Lfo::setWander (float amount, bool immediately) noexcept
{
    // Clamped, so 150 becomes 100 and -5 becomes 0.
    setSmoothed (wander, limited (amount, 0.0f, 100.0f), immediately);
}

void Lfo::setSmoothing (float amount, bool immediately) noexcept
{
    setSmoothed (smoothing, limited (amount, 0.0f, 100.0f), immediately);
}

void Lfo::setDepth (float percent, bool immediately) noexcept
{
    setSmoothed (depth, limited (percent, 0.0f, 100.0f), immediately);
}

void Lfo::setOffset (float percent, bool immediately) noexcept
{
    // The only setting that may be negative: -150 becomes -100.
    setSmoothed (offset, limited (percent, -100.0f, 100.0f), immediately);
}
