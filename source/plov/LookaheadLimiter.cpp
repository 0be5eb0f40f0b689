/*
 * Implements the limiter's chain one sample at a time. process copies the block into inputCopies,
 * and processCore runs input gain, peak hold, threshold and envelope smoothing and the delay into
 * outputs, which process copies back. The setters derive their sample counts and coefficients from
 * the current sampleRate, and the detector rests at thresholdGain.
 */
#include "LookaheadLimiter.h"

#include "foundation/dsp/Decibels.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Nearest integer with halves going to the even neighbour (the default rounding mode). */
std::uint64_t nearestCount (float x) noexcept
{
    // Negative products are clamped to 0 before they are converted to an unsigned count.
    return static_cast<std::uint64_t> (std::max (0.0f, std::nearbyint (x)));
}
} // namespace

//==============================================================================
LookaheadLimiter::LookaheadDelay::LookaheadDelay() : leftRing (capacity, 0.0f), rightRing (capacity, 0.0f) {}

void LookaheadLimiter::LookaheadDelay::setDelay (std::uint64_t samples) noexcept
{
    jassert (samples < capacity);
    targetDelay = samples;
    // A zero delay still crossfades over one sample, so stepSize never divides by zero; a delay of
    // 88 samples gives a step of 1/88.
    crossfadeLength = std::max<std::uint64_t> (samples, 1);
    stepSize = 1.0f / static_cast<float> (crossfadeLength);
}

void LookaheadLimiter::LookaheadDelay::clear() noexcept
{
    std::fill (leftRing.begin(), leftRing.end(), 0.0f);
    std::fill (rightRing.begin(), rightRing.end(), 0.0f);
}

//==============================================================================
void LookaheadLimiter::PeakHold::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    updateStageLength();
}

void LookaheadLimiter::PeakHold::setWindow (float seconds) noexcept
{
    window = std::max (seconds, 0.0f);
    updateStageLength();
}

void LookaheadLimiter::PeakHold::updateStageLength() noexcept
{
    // Example: a window of 0.003 s at 44100 Hz gives 0.003 * 0.125 * 44100 = 16.54, so each stage
    // lasts 17 samples.
    stageLength = nearestCount (window * stageFraction * sampleRate);
}

void LookaheadLimiter::PeakHold::reset() noexcept
{
    counters.fill (0);
    values.fill (0.0f);
}

//==============================================================================
void LookaheadLimiter::EnvelopeSmoother::setSampleRate (float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    samplePeriod = 1.0f / sampleRate;
    // The coefficients are not recomputed here; setAttackTime and setReleaseTime must follow for
    // them to use the new rate.
    k = samplePeriod * angularFactor;
}

void LookaheadLimiter::EnvelopeSmoother::setAttackTime (float seconds) noexcept
{
    attackTime = std::max (seconds, minimumTime);
    // Example: 2 ms at 44100 Hz gives k ≈ 0.000328 and a coefficient of exp(-0.164) ≈ 0.849.
    coefficients[1] = std::exp (-k / attackTime);
}

void LookaheadLimiter::EnvelopeSmoother::setReleaseTime (float seconds) noexcept
{
    releaseTime = std::max (seconds, minimumTime);
    coefficients[0] = std::exp (-k / releaseTime);
}

void LookaheadLimiter::EnvelopeSmoother::reset (float restLevel) noexcept
{
    states.fill (restLevel);
}

//==============================================================================
LookaheadLimiter::LookaheadLimiter()
{
    // The rate reaches the parts before the setters run, and the threshold is set before
    // resetDetector, so the coefficients, the look-ahead and the rest level all come from the
    // default 44100 Hz.
    smoothingCoefficient = std::exp (-(twoPi * smoothingFrequency) / sampleRate);
    peakHold.setSampleRate (sampleRate);
    envelopeSmoother.setSampleRate (sampleRate);

    setThreshold (storedThreshold);
    setAttack (storedAttack);
    setHold (storedHold);
    setRelease (storedRelease);
    setGain (storedGain);
    resetDetector();
}

void LookaheadLimiter::prepare (int newSampleRate, int blockSize, int numChannels)
{
    preparedSampleRate = newSampleRate;
    preparedBlockSize = std::max (blockSize, 0);
    preparedChannelCount = std::max (numChannels, 0);
    inputCopies.setSize (preparedChannelCount, preparedBlockSize);
    outputs.setSize (preparedChannelCount, preparedBlockSize);

    // A rate of 0 or below counts as 1 Hz, so the period and the smoothing coefficient stay
    // finite.
    sampleRate = std::max (static_cast<float> (newSampleRate), 1.0f);
    samplePeriod = 1.0f / sampleRate;
    smoothingCoefficient = std::exp (-(twoPi * smoothingFrequency) / sampleRate);
    peakHold.setSampleRate (sampleRate);
    envelopeSmoother.setSampleRate (sampleRate);

    delay.clear();
    ringsEmpty = true;
    resetDetector();
    arraysAllocated = true;
}

void LookaheadLimiter::setAttack (float seconds) noexcept
{
    storedAttack = seconds;
    attack = std::max (seconds, minimumTime);

    // Example: 2 ms at 44100 Hz gives 0.002 * 0.125 * 44100 = 11.03, which rounds to 11; times 8,
    // that is 88 samples of look-ahead and latency.
    lookaheadSamples = 8 * nearestCount (attack * lookaheadGranularity * sampleRate);
    delay.setDelay (lookaheadSamples);

    envelopeSmoother.setAttackTime (attack);
    // The peak hold window spans attack plus hold, so a new attack changes the window too.
    updateWindow();
}

void LookaheadLimiter::setRelease (float seconds) noexcept
{
    storedRelease = seconds;
    release = std::max (seconds, minimumTime);
    envelopeSmoother.setReleaseTime (release);
}

void LookaheadLimiter::setThreshold (float decibels) noexcept
{
    // The gain below is 10^(dB / 20), written as exp2(0.1660964 * dB); for example, -6 dB gives
    // about 0.501.
    storedThreshold = decibels;
    threshold = std::max (decibels, -120.0f);
    // Not the engines' silence floor: the threshold stops at -120 dB, where it is a small gain
    // and not 0, so the detector never divides 0 by 0.
    thresholdGain = std::exp2 (0.1660964f * threshold);
}

void LookaheadLimiter::setHold (float seconds) noexcept
{
    storedHold = seconds;
    hold = std::max (seconds, 0.0f);
    updateWindow();
}

void LookaheadLimiter::setGain (float decibels) noexcept
{
    storedGain = decibels;
    gain = decibels;
    gainFactor = Vostrel::decibelsToGain (decibels);
}

void LookaheadLimiter::updateWindow() noexcept
{
    peakHold.setWindow (std::max (attack + hold, 0.0f));
}

void LookaheadLimiter::resetDetector() noexcept
{
    peakHold.reset();
    // The smoothed peak never falls below the threshold, so that is where it rests.
    envelopeSmoother.reset (thresholdGain);
}

void LookaheadLimiter::reset() noexcept
{
    // A silent stretch resets once per block; rings that nothing was written to since the last
    // reset are still empty.
    if (! ringsEmpty)
    {
        delay.clear();
        ringsEmpty = true;
    }
    inputCopies.clear();
    outputs.clear();
    resetDetector();
}

void LookaheadLimiter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), preparedChannelCount);
    jassert (arraysAllocated && numChannels >= 2 && numSamples <= preparedBlockSize);
    if (numSamples == 0 || numChannels < 2 || numSamples > preparedBlockSize)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        inputCopies.copyFrom (ch, 0, buffer, ch, 0, numSamples);

    // Marks the rings as written so that the next reset clears them.
    ringsEmpty = false;
    processCore (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom (ch, 0, outputs, ch, 0, numSamples);
}

void LookaheadLimiter::processCore (int numSamples) noexcept
{
    const float* inLeft = inputCopies.getReadPointer (0);
    const float* inRight = inputCopies.getReadPointer (1);
    float* outLeft = outputs.getWritePointer (0);
    float* outRight = outputs.getWritePointer (1);

    // Each step of the chain only looks at the current sample and its own state, so one pass
    // per sample gives the same result as one pass per step over the block.
    float g = smoothedGain;
    float t = smoothedThreshold;
    // c = exp(-2π·20 / rate), about 0.99715 at 44100 Hz, so the input gain and the threshold glide
    // toward their targets.
    const float c = smoothingCoefficient;

    for (int i = 0; i < numSamples; ++i)
    {
        // g starts from smoothedGain, which the constructor leaves at 0, so the blocks after
        // construction fade in toward gainFactor.
        g = gainFactor + (g - gainFactor) * c;
        float left = inLeft[i] * g;
        float right = inRight[i] * g;

        float peak = peakHold.process (std::max (std::abs (left), std::abs (right)));

        t = thresholdGain + (t - thresholdGain) * c;
        // Feeding max(t, peak) keeps the detector input from falling below the threshold, so once
        // the smoother has settled the gain below is at most 1.
        peak = envelopeSmoother.process (std::max (t, peak));
        // Example: a threshold of -6 dB (t ≈ 0.501) and a smoothed peak of 1.0 give a gain of
        // about 0.501.
        const float limiterGain = t / peak;

        // Replaces left and right, in place, with their values from lookaheadSamples earlier,
        // while limiterGain comes from the undelayed samples.
        delay.process (left, right);
        outLeft[i] = limiterGain * left;
        outRight[i] = limiterGain * right;
    }

    // Carried over to the next block so that both glides continue across block boundaries.
    smoothedGain = g;
    smoothedThreshold = t;
}
