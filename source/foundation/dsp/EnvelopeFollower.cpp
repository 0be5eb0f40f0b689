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

float EnvelopeFollower::RmsWindow::process (float x) noexcept
{
    jassert (length > 0);
    if (length <= 0)
        return 0.0f;

    if (std::abs (x) >= quietMagnitude)
    {
        silentCount = 0;
    }
    else
    {
        // A NaN counts as quiet. The count is held at the length, where the window stays empty.
        if (silentCount < length)
            ++silentCount;

        if (silentCount == length)
        {
            squares.clear(); // skipped by the buffer when already clear
            sum = 0.0f;
            writeIndex = 0;
            return 0.0f;
        }
    }

    // A NaN would wipe the running sum while the ring still holds its squares, and the sum would
    // then read low (or stay at 0) for as long as the signal lasts; it is stored as silence.
    // The magnitude is held far above full scale before squaring: the square of a finite but
    // huge sample would overflow, and the envelope would stay NaN from then on.
    auto* ring = squares.getWritePointer (0);
    const float limited = std::min (std::abs (x), maximumMagnitude);
    const float square = std::isnan (x) ? 0.0f : limited * limited;
    sum -= ring[writeIndex];
    ring[writeIndex] = square;
    sum += square;
    if (++writeIndex == length)
        writeIndex = 0;

    // Adding and subtracting squares of different sizes leaves rounding error in the running sum,
    // and it accumulates: after minutes of loud material a quiet passage read many dB too high.
    // Once per turn of the ring the sum is taken afresh from the squares it holds.
    if (writeIndex == 0)
    {
        sum = 0.0f;
        for (int i = 0; i < length; ++i)
            sum += ring[i];
    }

    if (! (sum >= 0.0f))
        sum = 0.0f;

    return std::sqrt (sum / float (length));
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
    const int size = length;
    const float sizeAsFloat = float (size);
    int silent = silentCount, index = writeIndex;
    float runningSum = sum;
    // Taken at the first write after a clear: writing through it marks the buffer as not clear.
    float* ring = nullptr;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = gain * input[i];
        if (std::abs (x) >= quietMagnitude)
        {
            silent = 0;
        }
        else
        {
            if (silent < size)
                ++silent;

            if (silent == size)
            {
                squares.clear();
                ring = nullptr;
                runningSum = 0.0f;
                index = 0;
                out[i] = 0.0f;
                continue;
            }
        }

        if (ring == nullptr)
            ring = squares.getWritePointer (0);

        const float limited = std::min (std::abs (x), maximumMagnitude);
        const float square = std::isnan (x) ? 0.0f : limited * limited;
        runningSum -= ring[index];
        ring[index] = square;
        runningSum += square;
        if (++index == size)
        {
            index = 0;
            runningSum = 0.0f;
            for (int j = 0; j < size; ++j)
                runningSum += ring[j];
        }

        if (! (runningSum >= 0.0f))
            runningSum = 0.0f;

        out[i] = std::sqrt (runningSum / sizeAsFloat);
    }

    silentCount = silent;
    writeIndex = index;
    sum = runningSum;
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
