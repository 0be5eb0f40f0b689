#pragma once

#include "foundation/dsp/FastDecibels.h"

#include <juce_dsp/juce_dsp.h>

namespace Vostrel
{
/** Feed-forward compressor: a 10 ms RMS detector across all channels, a soft-knee gain computer
    in decibels (attack moves the reduction in dB, release moves its linear gain) and a ramped
    make-up gain; the per-sample gain multiplies every channel in place.

    Audio thread only, owned by one engine or band unit. prepare allocates (the work buffer);
    setters, reset and process allocate nothing. Call prepare before process; an unprepared
    compressor leaves the block untouched, and a block longer than the prepared size is
    processed in pieces.
*/
class Compressor : public juce::dsp::ProcessorBase
{
public:
    /** Turns detector levels into a smoothed gain reduction in dB. */
    class GainComputer
    {
    public:
        /** Recomputes both coefficients for the rate, sets the make-up ramp length and ends any
            make-up ramp. */
        void prepare (double sampleRate) noexcept;

        /** Gain reduction back to 0 dB; the make-up jumps to its target. */
        void reset() noexcept;

        void setAttack (float seconds) noexcept;
        void setRelease (float seconds) noexcept;
        void setKnee (float decibels) noexcept;
        void setThreshold (float decibels) noexcept;
        void setRatio (float ratio) noexcept;
        void setMakeupGain (float decibels, bool immediately) noexcept;

        /** Next value of the make-up ramp, dB. */
        float getNextMakeupGain() noexcept { return makeup.getNextValue(); }

        /** levels and out may be the same array. */
        void computeGainReduction (const float* levels, float* out, int count) noexcept;

        /** One step of computeGainReduction: the reduction in dB after the detector level. */
        float nextGainReduction (float level, const FastDecibelTables& tables) noexcept
        {
            const float target = targetReduction (tables.gainToDecibels (std::abs (level)));

            if (target - gainReduction >= 0.0f)
            {
                // Release moves the linear gain, not the decibel value.
                gainReductionGain += (tables.decibelsToGain (target) - gainReductionGain) * releaseCoefficient;
                gainReduction = tables.gainToDecibels (gainReductionGain);
            }
            else
            {
                gainReduction += (target - gainReduction) * attackCoefficient;
                gainReductionGain = tables.decibelsToGain (gainReduction);
            }
            return gainReduction;
        }

        /** The first part of nextGainReduction for each of count detector mean squares (the level is their
            square root): the target reduction and its table gain, four at a time where SSE2 is.
            targets may be meanSquares. */
        void computeTargets (const float* meanSquares, float* targets, float* targetGains, int count) const noexcept;

        /** The rest of nextGainReduction on each target and its gain from computeTargets, plus the
            next make-up value: out[i] is the sample gain in dB. out may be targets. alongside (i)
            runs in every step, for work of the caller's own that the steps do not wait on: its
            chain then overlaps the smoothing's. */
        template <typename Alongside>
        void smoothTowards (const float* targets, const float* targetGains, float* out, int count, Alongside&& alongside) noexcept
        {
            const auto tables = FastDecibelTables::get();
            // In locals: the writes to out could alias the members.
            float reduction = gainReduction, reductionGain = gainReductionGain;
            const float attackStep = attackCoefficient, releaseStep = releaseCoefficient;
            auto ramp = makeup;

            // While the reduction is the table conversion of its linear gain (after a release step),
            // a release step that leaves the gain as it is leaves the reduction too: a settled band,
            // or a slow release whose step rounds away, skips the conversion.
            bool reductionFollowsGain = reduction == tables.gainToDecibels (reductionGain);

            for (int i = 0; i < count; ++i)
            {
                alongside (i);

                const float target = targets[i];
                if (target - reduction >= 0.0f)
                {
                    const float released = reductionGain + (targetGains[i] - reductionGain) * releaseStep;
                    if (! (reductionFollowsGain && released == reductionGain))
                    {
                        reductionGain = released;
                        reduction = tables.gainToDecibels (reductionGain);
                        reductionFollowsGain = true;
                    }
                }
                else
                {
                    reduction += (target - reduction) * attackStep;
                    reductionGain = tables.decibelsToGain (reduction);
                    reductionFollowsGain = false;
                }
                out[i] = ramp.getNextValue() + reduction;
            }

            gainReduction = reduction;
            gainReductionGain = reductionGain;
            makeup = ramp;
        }

    private:
        float targetReduction (float levelDecibels) const noexcept
        {
            const float over = levelDecibels - threshold;

            if (over <= -halfKnee)
                return 0.0f;

            if (over > halfKnee)
                return slope * over;

            // Only reached with a knee wider than 0, so the division is safe.
            const float intoKnee = over + halfKnee;
            return slope * intoKnee * intoKnee / (2.0f * knee);
        }

        double sampleRate = 0.0;
        float knee = 0.0f;
        float halfKnee = 0.0f;
        float threshold = -10.0f;
        float attack = 0.01f;
        float release = 0.15f;
        float slope = -0.5f;
        juce::SmoothedValue<float> makeup;
        float gainReduction = 0.0f;
        float gainReductionGain = 1.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
    };

    Compressor() = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;

    /** Any number of channels, stage by stage over the block through the work buffer: what
        process does for blocks of other than two channels, and bit for bit what it does for two. */
    void processStageByStage (const juce::dsp::ProcessContextReplacing<float>& context);
    void reset() override;

    /** process on two channels out of place: the outputs become the compressed inputs, exactly as a
        copy processed in place would. An output may be its own input. Call after prepare. */
    void process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                  int numSamples) noexcept;

    /** Blends two channels in place with their compressed selves: each sample x becomes
        (1 - amount) x + amount c, where c is what process makes of x; exactly a compressed copy
        mixed back in that way. Call after prepare. */
    void processAndMix (float* left, float* right, int numSamples, float amount) noexcept;

    void setAttack (float seconds) noexcept { gainComputer.setAttack (seconds); }
    void setRelease (float seconds) noexcept { gainComputer.setRelease (seconds); }
    void setKnee (float decibels) noexcept { gainComputer.setKnee (decibels); }
    void setThreshold (float decibels) noexcept { gainComputer.setThreshold (decibels); }
    void setRatio (float ratio) noexcept { gainComputer.setRatio (ratio); }

    /** Immediately sets the make-up at once; otherwise it ramps over 25 ms. */
    void setMakeupGain (float decibels, bool immediately) noexcept { gainComputer.setMakeupGain (decibels, immediately); }

    /** The RMS detector is the only detector; owners pass true, which is also the default. */
    void setRmsDetection (bool on) noexcept { rmsDetection = on; }

private:
    void detectLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept;

    /** Each sample's share of detectLevels' smoothing for two channels: the coefficient times the
        mean square of the sample. */
    void computeShares (const float* left, const float* right, float* shares, int count) const noexcept;

    /** A piece of at most the work buffer's size through the two-channel pass; finish (x, c) gives
        each output from its input x and the compressed sample c. */
    template <typename Finish>
    void processTwoChannels (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                             const Finish& finish) noexcept;

    template <typename Finish>
    void processPieces (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                        const Finish& finish) noexcept;

    bool rmsDetection = true;
    double rmsSampleRate = 0.0;
    float rmsTime = 0.01f;
    float rmsState = 0.0f;
    float rmsCoefficient = 0.0f;
    GainComputer gainComputer;
    juce::AudioBuffer<float> workBuffer;

    JUCE_DECLARE_NON_COPYABLE (Compressor)
};
} // namespace Vostrel
