#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <vector>

/** Stereo peak limiter that looks ahead: the larger magnitude of the two channels is held over
    the attack plus hold time, smoothed by a four-stage attack/release cascade and turned into a
    gain of threshold / smoothed peak, which is applied to the signal delayed by the attack time
    (rounded to a multiple of 8 samples). The gain has therefore fallen by the time a peak
    leaves the delay.

    Audio thread only (or the owner's prepare). Construction allocates the delay rings, prepare
    the channel arrays; the setters, reset and process allocate nothing. Expected order:
    prepare, then setAttack and setRelease (prepare does not recompute them for a new rate) and
    the other setters, then reset, then process per block.
*/
class LookaheadLimiter
{
public:
    /** Two-tap delay for two channels that crossfades between its taps when the delay changes,
        so a new look-ahead glides in instead of jumping. Indices wrap by their 16-bit width. */
    class LookaheadDelay
    {
    public:
        LookaheadDelay();

        /** New target delay in samples (below the capacity); crossfades over as many samples. */
        void setDelay (std::uint64_t samples) noexcept;

        /** Empties both rings; taps and crossfade position stay. */
        void clear() noexcept;

        void process (float& left, float& right) noexcept
        {
            leftRing[writeIndex] = left;
            rightRing[writeIndex] = right;

            const bool atA = position == 0.0f;
            const bool atB = position == 1.0f;
            if (atA && targetDelay != tapA)
                step = stepSize;
            if (atB && targetDelay != tapB)
                step = -stepSize;
            if (atB)
                tapA = targetDelay;
            if (atA)
                tapB = targetDelay;

            readIndexA = static_cast<std::uint16_t> (writeIndex - tapA);
            readIndexB = static_cast<std::uint16_t> (writeIndex - tapB);
            ++writeIndex;

            position = juce::jlimit (0.0f, 1.0f, position + step);

            left = leftRing[readIndexA] + position * (leftRing[readIndexB] - leftRing[readIndexA]);
            right = rightRing[readIndexA] + position * (rightRing[readIndexB] - rightRing[readIndexA]);
        }

        static constexpr std::uint64_t capacity = 65536;

    private:
        std::uint64_t targetDelay = 0;
        std::uint64_t crossfadeLength = 1;
        std::uint64_t tapA = 0;
        std::uint64_t tapB = 0;
        float position = 0.0f;
        float stepSize = 1.0f;
        float step = 1.0f / 1024.0f;
        std::uint16_t readIndexA = 0;
        std::uint16_t readIndexB = 0;
        std::uint16_t writeIndex = 0;
        std::vector<float> leftRing;
        std::vector<float> rightRing;
    };

    /** Eight cascaded hold stages, each keeping its value for an eighth of the window unless a
        larger one arrives: a cheap stand-in for a sliding maximum over the window. */
    class PeakHold
    {
    public:
        void setSampleRate (float newSampleRate) noexcept;

        /** Window in seconds (negative counts as 0). */
        void setWindow (float seconds) noexcept;

        /** Empties every stage. */
        void reset() noexcept;

        float process (float u) noexcept
        {
            for (size_t k = 0; k < stageCount; ++k)
            {
                if (u >= values[k] || counters[k] >= stageLength)
                {
                    values[k] = u;
                    counters[k] = 0;
                }
                else
                {
                    ++counters[k];
                }
                u = values[k];
            }
            return values[stageCount - 1];
        }

        std::uint64_t getStageLength() const noexcept { return stageLength; }

    private:
        void updateStageLength() noexcept;

        static constexpr size_t stageCount = 8;

        float sampleRate = 44100.0f;
        float window = 0.0f;
        static constexpr float stageFraction = 0.125f;
        std::uint64_t stageLength = 0;
        std::array<std::uint64_t, stageCount> counters {};
        std::array<float, stageCount> values {};
    };

    /** Four cascaded one-pole stages with separate attack and release coefficients; the
        cutoff factor puts the -3 dB point of the cascade at 1 / time Hz. */
    class EnvelopeSmoother
    {
    public:
        void setSampleRate (float newSampleRate) noexcept;

        /** Both take seconds; shorter than the minimum time counts as the minimum time. The
            coefficients use the rate of the last setSampleRate. */
        void setAttackTime (float seconds) noexcept;
        void setReleaseTime (float seconds) noexcept;

        /** Puts every stage at restLevel. */
        void reset (float restLevel) noexcept;

        float process (float u) noexcept
        {
            for (auto& state : states)
            {
                const float coefficient = u > state ? coefficients[1] : coefficients[0];
                state = u + (state - u) * coefficient;
                u = state;
            }
            return states[3];
        }

    private:
        static constexpr float cutoffFactor = 2.298959f;
        static constexpr float minimumTime = 1.1920929e-7f;

        float sampleRate = 44100.0f;
        float samplePeriod = 1.0f / 44100.0f;
        static constexpr float angularFactor = 14.444787f;
        float k = angularFactor / 44100.0f;
        float attackTime = 0.002f;
        float releaseTime = 0.12f;
        std::array<float, 2> coefficients {}; // [0] release, [1] attack
        std::array<float, 4> states {};
    };

    LookaheadLimiter();

    /** Sizes the channel arrays (allocates), takes the rate for the gain and threshold smoothers
        and the peak hold, and clears the delay and the detector. */
    void prepare (int sampleRate, int blockSize, int numChannels);

    /** Attack in seconds: also the look-ahead, rounded to 8 samples (the latency). */
    void setAttack (float seconds) noexcept;
    void setRelease (float seconds) noexcept;
    /** Threshold in dB, held at -120 dB or above. */
    void setThreshold (float decibels) noexcept;
    void setHold (float seconds) noexcept;
    /** Input gain in dB, applied (smoothed) before detection and delay. */
    void setGain (float decibels) noexcept;

    /** Clears the delay rings and channel arrays and puts the detector at rest (nothing held,
        the smoother at the threshold), so a loud passage before a reset never ducks the next
        one. The gain and threshold smoothers keep their state. */
    void reset() noexcept;

    /** Limits channels 0 and 1 in place; the buffer needs two channels and at most the prepared
        block size. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getLatencySamples() const noexcept { return static_cast<int> (lookaheadSamples); }

private:
    void updateWindow() noexcept;
    void resetDetector() noexcept;
    void processCore (int numSamples) noexcept;

    float sampleRate = 44100.0f;
    float samplePeriod = 1.0f / 44100.0f;
    static constexpr float twoPi = 6.2831855f;
    static constexpr float minimumTime = 1.1920929e-7f;
    static constexpr float smoothingFrequency = 20.0f;
    float attack = 0.002f;
    float hold = 0.001f;
    float release = 0.12f;
    float threshold = -0.001f;
    float thresholdGain = 1.0f;
    float gain = 0.0f;
    float gainFactor = 1.0f;
    float smoothedGain = 0.0f;
    float smoothedThreshold = 0.0f;
    float smoothingCoefficient = 0.0f;
    std::uint64_t lookaheadSamples = 0;
    LookaheadDelay delay;
    static constexpr float lookaheadGranularity = 0.125f;
    PeakHold peakHold;
    EnvelopeSmoother envelopeSmoother;
    juce::AudioBuffer<float> inputCopies;
    juce::AudioBuffer<float> outputs;
    int preparedSampleRate = 44100;
    int preparedBlockSize = 0;
    int preparedChannelCount = 0;
    bool arraysAllocated = false;
    bool ringsEmpty = true;
    float storedThreshold = -0.001f;
    float storedAttack = 0.002f;
    float storedHold = 0.001f;
    float storedRelease = 0.12f;
    float storedGain = 0.0f;
};
