#include "engine/Lfo.h"

#include <cmath>

namespace
{
// Exact for |x| < 2^31, without a library call.
inline float floorOf (float x) noexcept
{
    const float t = (float) (int) x;
    return t > x ? t - 1.0f : t;
}

// Nearest integer, halves away from zero, for 0 <= x < 2^31.
inline int roundHalfUp (float x) noexcept
{
    const int t = (int) x;
    return x - (float) t >= 0.5f ? t + 1 : t;
}

// One cycle up, for a phase a negative rate took just below 0. A step smaller than the float
// spacing below 1 would round up to exactly 1; that is the same point of the cycle as 0.
inline float wrappedUp (float phase) noexcept
{
    const float up = phase + 1.0f;
    return up < 1.0f ? up : 0.0f;
}

inline float limited (float value, float low, float high) noexcept
{
    return value < low ? low : (value > high ? high : value);
}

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
    for (int j = 0; j < tableSize; ++j)
        sineTable[(size_t) j] = std::sin ((float) ((double) j * juce::MathConstants<double>::twoPi / (double) tableSize));

    for (int i = 0; i < tableSize; ++i)
    {
        const float span = (float) (tableSize - 1);
        const float w = 0.42f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / span)
                        + 0.08f * std::cos (2.0f * juce::MathConstants<float>::twoPi * (float) i / span);
        window[(size_t) i] = limited (w, 0.0f, 1.0f);
    }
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
    wanderStep = 100.0f / sampleRate;
    smoothingInUse = -1.0f;
    const int steps = (int) std::floor (0.05 * (double) newSampleRate);
    for (auto* value : { &rate, &wander, &smoothing, &depth, &offset })
        value->reset (steps);
    reset();
}

void Lfo::reset() noexcept
{
    heldRandom = bipolarDraw();
    lastSmoothPhase = 0.0f;
    smoothFrom = 0.0f;
    smoothTo = levelDraw();

    phase = 0.0f;
    previousPhase = 0.0f;

    warbleA = warbleB = 0.0f;
    warbleInFirstHalf = warbleInSecondHalf = 0.0f;
    wanderClock = wanderFrom = wanderTo = wanderPosition = 0.0f;
    lastOutput = 0.0f;

    for (auto* value : { &rate, &wander, &smoothing, &depth, &offset })
        value->setCurrentAndTargetValue (value->getTargetValue());
}

float Lfo::bipolarDraw() noexcept
{
    return 2.0f * random.nextFloat() - 1.0f;
}

float Lfo::levelDraw() noexcept
{
    return std::abs (2.0f * random.nextFloat() - 1.0f);
}

float Lfo::cycleLookup (float cycles) const noexcept
{
    // The fraction of a small negative argument rounds up to exactly 1: index 8192 is the
    // table's first entry again, so the mask keeps the read inside the table.
    const float fraction = cycles - floorOf (cycles);
    return sineTable[(size_t) ((int) (fraction * (float) tableSize) & (tableSize - 1))];
}

float Lfo::warbleValue (float p) noexcept
{
    constexpr float amplitude = 4.0f;
    float q = p + 0.5f;
    q -= (float) (int) q;
    if (q < 0.0f)
        q += 1.0f;

    if (warbleInFirstHalf == 0.0f && p <= 0.5f)
        warbleA = amplitude * (2.0f * random.nextFloat() - 1.0f);
    if (warbleInSecondHalf == 0.0f && q <= 0.5f)
        warbleB = amplitude * (2.0f * random.nextFloat() - 1.0f);
    warbleInFirstHalf = p <= 0.5f ? 1.0f : 0.0f;
    warbleInSecondHalf = q <= 0.5f ? 1.0f : 0.0f;

    const auto windowAt = [this] (float position) {
        const float index = limited ((float) (tableSize - 1) * position, 0.0f, (float) (tableSize - 1));
        return window[(size_t) roundHalfUp (index)];
    };
    const float wA = windowAt (p), wB = windowAt (q);
    return 0.5f * (warbleA * wA * (2.0f * p - 1.0f) + warbleB * wB * (2.0f * q - 1.0f));
}

float Lfo::getNextValue (int shape, float phaseArgument) noexcept
{
    const bool external = phaseArgument >= 0.0f && phaseArgument <= 1.0f;
    const float p = external ? phaseArgument : phase;
    const float x0 = external ? previousExternalPhase : previousPhase;
    const bool wraps = p < x0;

    float v = 0.0f;
    switch (shape)
    {
        case 1: v = 0.5f + 0.5f * cycleLookup (p + 0.25f); break;
        case 2: v = p; break;
        case 3: v = 1.0f - p; break;
        case 4:
        {
            const float m = 2.0f * p - 2.0f * (float) (int) p;
            v = m > 1.0f ? 2.0f - m : m;
            break;
        }
        case 5: v = p > 0.5f ? 1.0f : 0.0f; break;
        case 6:
            if (wraps)
                heldRandom = bipolarDraw();
            v = 0.5f + 0.5f * heldRandom;
            break;
        case 7:
            if (wraps)
                heldRandom = bipolarDraw();
            v = heldRandom > 0.0f ? 1.0f : 0.0f;
            break;
        case 8: v = 0.5f + 0.5f * cycleLookup (0.36605635f * warbleValue (p)); break;
        case 9:
        {
            if (p < lastSmoothPhase && wraps)
            {
                smoothFrom = smoothTo;
                smoothTo = levelDraw();
            }
            lastSmoothPhase = p;
            const float c = 0.5f * cycleLookup (0.5f * p - 0.25f);
            v = smoothFrom * (0.5f - c) + smoothTo * (0.5f + c);
            break;
        }
        default: break;
    }

    wanderClock += wanderStep;
    if (wanderClock >= 1.0f)
    {
        wanderClock -= 1.0f;
        wanderFrom = wanderTo;
        wanderTo = bipolarDraw();
        wanderPosition = 0.0f;
    }
    else
    {
        wanderPosition = std::min (wanderPosition + wanderStep, 1.0f);
    }
    const float W = wanderFrom + wanderPosition * (wanderTo - wanderFrom);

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
    // Without wander its term is a zero, which leaves the sum unchanged.
    float shaped = 2.0f * v - 1.0f;
    if (wanderAmount != 0.0f)
        shaped += W * wanderAmount / 150.0f;
    float out = depthFactor * shaped + offsetFactor;

    if (smoothingAmount > 0.0f)
    {
        if (smoothingAmount != smoothingInUse)
        {
            smoothingInUse = smoothingAmount;
            smoothingFactor = std::exp (-1.0f / (smoothingAmount * 0.002f * sampleRate));
        }
        out = out + smoothingFactor * (lastOutput - out);
    }
    lastOutput = out;

    if (external)
    {
        previousExternalPhase = phaseArgument;
    }
    else
    {
        previousPhase = phase;
        phase += rate.getNextValue() / sampleRate;
        if (phase >= 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase = wrappedUp (phase);
    }

    return out;
}

void Lfo::setRate (float hz, bool immediately) noexcept
{
    jassert (std::abs (hz) < sampleRate);
    setSmoothed (rate, hz, immediately);
}

void Lfo::setWander (float amount, bool immediately) noexcept
{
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
    setSmoothed (offset, limited (percent, -100.0f, 100.0f), immediately);
}
