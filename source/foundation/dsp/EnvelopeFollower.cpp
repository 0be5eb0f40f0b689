#include "foundation/dsp/EnvelopeFollower.h"

#include "foundation/dsp/Decibels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float quietMagnitude = 0.0001f;
// +160 dB: squares of up to 1e16 summed over the longest window (22600 samples at 1 MHz) stay finite.
constexpr float maximumMagnitude = 1.0e8f;
constexpr float windowSeconds = 0.0226f;
constexpr float rampSeconds = 0.05f;
constexpr float secondsPerUnit = 0.005f;

/** Clamps to [0, 200 x limit]; NaN becomes 0. */
float clampUnits (float units, float limit) noexcept
{
    if (! (units >= 0.0f))
        return 0.0f;

    return std::min (units, 200.0f * limit);
}
} // namespace

//==============================================================================
void EnvelopeFollower::RmsWindow::prepare (int newLength)
{
    length = newLength;
    squares.setSize (1, length);
    squares.clear();
    clear();
}

void EnvelopeFollower::RmsWindow::clear() noexcept
{
    squares.clear();
    writeIndex = 0;
    silentCount = 0;
    sum = 0.0f;
}

// One sample through the window, its state in a cursor that a block keeps in locals.
inline float EnvelopeFollower::RmsWindow::step (float x, Cursor& at) noexcept
{
    if (std::abs (x) >= quietMagnitude)
    {
        at.silent = 0;
    }
    else
    {
        // A NaN counts as quiet. The count is held at the length, where the window stays empty.
        if (at.silent < length)
            ++at.silent;

        if (at.silent == length)
        {
            squares.clear(); // skipped by the buffer when already clear
            at.ring = nullptr;
            at.sum = 0.0f;
            at.index = 0;
            return 0.0f;
        }
    }

    // Taken at the first write after a clear: writing through it marks the buffer as not clear.
    if (at.ring == nullptr)
        at.ring = squares.getWritePointer (0);

    // A NaN would wipe the running sum while the ring still holds its squares, and the sum would
    // then read low (or stay at 0) for as long as the signal lasts; it is stored as silence.
    // The magnitude is held far above full scale before squaring: the square of a finite but
    // huge sample would overflow, and the envelope would stay NaN from then on.
    const float limited = std::min (std::abs (x), maximumMagnitude);
    const float square = std::isnan (x) ? 0.0f : limited * limited;
    at.sum -= at.ring[at.index];
    at.ring[at.index] = square;
    at.sum += square;

    // Adding and subtracting squares of different sizes leaves rounding error in the running sum,
    // and it accumulates: after minutes of loud material a quiet passage read many dB too high.
    // Once per turn of the ring the sum is taken afresh from the squares it holds.
    if (++at.index == length)
    {
        at.index = 0;
        at.sum = 0.0f;
        for (int j = 0; j < length; ++j)
            at.sum += at.ring[j];
    }

    if (! (at.sum >= 0.0f))
        at.sum = 0.0f;

    return std::sqrt (at.sum / float (length));
}

float EnvelopeFollower::RmsWindow::process (float x) noexcept
{
    jassert (length > 0);
    if (length <= 0)
        return 0.0f;

    Cursor at { silentCount, writeIndex, sum, nullptr };
    const float rms = step (x, at);
    silentCount = at.silent;
    writeIndex = at.index;
    sum = at.sum;
    return rms;
}

void EnvelopeFollower::RmsWindow::processBlock (float gain, const float* input, float* out, int numSamples) noexcept
{
    jassert (length > 0);
    if (length <= 0)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    // In locals: the output writes could alias the members.
    Cursor at { silentCount, writeIndex, sum, nullptr };
    for (int i = 0; i < numSamples; ++i)
        out[i] = step (gain * input[i], at);

    silentCount = at.silent;
    writeIndex = at.index;
    sum = at.sum;
}

//==============================================================================
void EnvelopeFollower::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    window.prepare (int (std::ceil (sampleRate * double (windowSeconds))));

    attack = clampUnits (attack, attackLimit);
    attackSamples = samplesFor (attack);
    release = clampUnits (release, releaseLimit);
    releaseSamples = samplesFor (release);

    setRampLengths();
    inputGainRamp.setCurrentAndTargetValue (Vostrel::decibelsToGain (inputGainDecibels));
    attackRamp.setCurrentAndTargetValue (attackSamples);
    releaseRamp.setCurrentAndTargetValue (releaseSamples);
}

void EnvelopeFollower::setAttack (float units) noexcept
{
    attack = clampUnits (units, attackLimit);
    attackSamples = samplesFor (attack);
    attackRamp.setTargetValue (attackSamples);
}

void EnvelopeFollower::setRelease (float units) noexcept
{
    release = clampUnits (units, releaseLimit);
    releaseSamples = samplesFor (release);
    releaseRamp.setTargetValue (releaseSamples);
}

void EnvelopeFollower::setAttackLimit (float limit) noexcept
{
    attackLimit = limit > 0.0f ? limit : 0.0f;
    setAttack (attack);
}

void EnvelopeFollower::setReleaseLimit (float limit) noexcept
{
    releaseLimit = limit > 0.0f ? limit : 0.0f;
    setRelease (release);
}

void EnvelopeFollower::setInputGainDecibels (float decibels) noexcept
{
    inputGainDecibels = decibels;
    inputGainRamp.setTargetValue (Vostrel::decibelsToGain (decibels));
}

void EnvelopeFollower::reset() noexcept
{
    window.clear();
    setRampLengths();
    inputGainRamp.setCurrentAndTargetValue (Vostrel::decibelsToGain (inputGainDecibels));
    envelope = 0.0f;
}

float EnvelopeFollower::process (float x) noexcept
{
    const float g = inputGainRamp.getNextValue();
    const float a = attackRamp.getNextValue();
    const float r = releaseRamp.getNextValue();

    const float rms = window.process (g * x);
    const bool rising = rms > envelope;
    const float n = rising ? std::max (a, 1.0f) : std::max (r, 1.0f);

    // The times stand still for long stretches: each direction keeps the last factor it used.
    auto& factor = rising ? riseFactor : fallFactor;
    if (n != factor.samples)
    {
        factor.samples = n;
        factor.coefficient = std::exp (-1.0f / n);
    }

    const float c = factor.coefficient;
    envelope += (1.0f - c) * (rms - envelope);
    return envelope;
}

float EnvelopeFollower::processStereo (float left, float right) noexcept
{
    return process (std::max (std::abs (left), std::abs (right)));
}

void EnvelopeFollower::processBlock (const float* input, float* out, int numSamples) noexcept
{
    if (inputGainRamp.isSmoothing() || attackRamp.isSmoothing() || releaseRamp.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] = process (input[i]);
        return;
    }

    // Settled ramps return their targets; each factor is the exp that process would take for it.
    window.processBlock (inputGainRamp.getTargetValue(), input, out, numSamples);

    const float rise = std::max (attackRamp.getTargetValue(), 1.0f);
    const float fall = std::max (releaseRamp.getTargetValue(), 1.0f);
    for (auto [factor, n] : { std::pair { &riseFactor, rise }, std::pair { &fallFactor, fall } })
        if (n != factor->samples)
        {
            factor->samples = n;
            factor->coefficient = std::exp (-1.0f / n);
        }

    const float riseStep = 1.0f - riseFactor.coefficient, fallStep = 1.0f - fallFactor.coefficient;
    float e = envelope;
    for (int i = 0; i < numSamples; ++i)
    {
        const float rms = out[i];
        e += (rms > e ? riseStep : fallStep) * (rms - e);
        out[i] = e;
    }
    envelope = e;
}

float EnvelopeFollower::samplesFor (float units) const noexcept
{
    return float (sampleRate * double (units * secondsPerUnit));
}

/** Sets every ramp's length and ends it at its target. */
void EnvelopeFollower::setRampLengths() noexcept
{
    const int rampLength = int (std::floor (sampleRate * double (rampSeconds)));
    inputGainRamp.reset (rampLength);
    attackRamp.reset (rampLength);
    releaseRamp.reset (rampLength);
}
