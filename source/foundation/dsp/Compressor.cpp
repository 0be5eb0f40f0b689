/*
 * Compresses audio by two routes that compute the same gain. processStageByStage handles any
 * channel count stage by stage through the work buffer's first channel. process, processAndMix and
 * the out-of-place process send two channels through processTwoChannels in pieces no longer than
 * the work buffer. Both routes smooth the channels' mean square with one coefficient, turn it into
 * a soft-knee target in dB, move the reduction toward it (attack in dB, release in linear gain),
 * add the make-up ramp and multiply the samples by the resulting gain.
 */
#include "foundation/dsp/Compressor.h"

#include "foundation/dsp/BlockPieces.h"
#include "foundation/dsp/FastDecibels.h"

#include <algorithm>
#include <cmath>

namespace Vostrel
{
namespace
{
/** The outputs of the two-channel pass: the compressed samples, or the input blended with them. */
struct Compressed
{
    // Ignores the input: the output is the compressed sample alone.
    float operator() (float, float compressed) const noexcept { return compressed; }
#if VOSTREL_STEREO_PAIR_SSE2
    __m128 operator() (__m128, __m128 compressed) const noexcept
    {
        return compressed;
    }
#endif
};

struct Mixed
{
    float dry, wet; // 1 - amount, amount

    float operator() (float x, float compressed) const noexcept { return dry * x + wet * compressed; }
#if VOSTREL_STEREO_PAIR_SSE2
    __m128 operator() (__m128 x, __m128 compressed) const noexcept
    {
        return _mm_add_ps (_mm_mul_ps (_mm_set1_ps (dry), x), _mm_mul_ps (_mm_set1_ps (wet), compressed));
    }
#endif
};

/** One-pole coefficient for a time constant, in single precision. */
float coefficientFor (float seconds, double sampleRate) noexcept
{
    // Per-sample step that covers 1 - 1/e of a change in the given seconds. For example, 10 ms at
    // 48 kHz gives 1 - exp (-1 / 480), about 0.00208.
    return 1.0f - std::exp (-1.0f / (seconds * float (sampleRate)));
}
} // namespace

//==============================================================================
void Compressor::GainComputer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    attackCoefficient = coefficientFor (attack, sampleRate);
    releaseCoefficient = coefficientFor (release, sampleRate);
    // The make-up ramp lasts 25 ms, which is 1200 samples at 48 kHz.
    makeup.reset (int (std::floor (sampleRate * double (0.025f))));
}

void Compressor::GainComputer::reset() noexcept
{
    gainReduction = 0.0f;
    gainReductionGain = 1.0f;
    // The ramp's length stays as it is; only a ramp in progress is cut short.
    makeup.setCurrentAndTargetValue (makeup.getTargetValue());
}

void Compressor::GainComputer::setAttack (float seconds) noexcept
{
    attack = seconds;
    attackCoefficient = coefficientFor (attack, sampleRate);
}

void Compressor::GainComputer::setRelease (float seconds) noexcept
{
    release = seconds;
    releaseCoefficient = coefficientFor (release, sampleRate);
}

void Compressor::GainComputer::setKnee (float decibels) noexcept
{
    knee = decibels;
    // targetReduction bends the curve over threshold ± halfKnee. A knee of 0 makes that range
    // empty, so the curve goes straight from 0 to the slope.
    halfKnee = decibels * 0.5f;
}

void Compressor::GainComputer::setThreshold (float decibels) noexcept
{
    threshold = decibels;
}

void Compressor::GainComputer::setRatio (float ratio) noexcept
{
    // Slope in dB of reduction per dB over threshold. Ratio 4 gives -0.75, so 8 dB over reduces by
    // 6 dB; ratio 1 gives 0, which means no reduction.
    slope = 1.0f / ratio - 1.0f;
}

void Compressor::GainComputer::setMakeupGain (float decibels, bool immediately) noexcept
{
    if (immediately)
        makeup.setCurrentAndTargetValue (decibels);
    else
        makeup.setTargetValue (decibels);
}

void Compressor::GainComputer::computeGainReduction (const float* levels, float* out, int count) noexcept
{
    const auto& tables = FastDecibelTables::get();
    for (int i = 0; i < count; ++i)
        out[i] = nextGainReduction (levels[i], tables);
}

void Compressor::GainComputer::computeTargets (const float* meanSquares, float* targets, float* targetGains,
                                               int count) const noexcept
{
    const auto& tables = FastDecibelTables::get();
    int i = 0;
#if VOSTREL_STEREO_PAIR_SSE2
    // targetReduction lane by lane: every lane computes all three ranges and keeps its own.
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 thresholdLanes = _mm_set1_ps (threshold), slopeLanes = _mm_set1_ps (slope);
    const __m128 halfKneeLanes = _mm_set1_ps (halfKnee), belowKnee = _mm_set1_ps (-halfKnee);
    const __m128 kneeWidth = _mm_set1_ps (2.0f * knee);
    const __m128 noReductionGain = _mm_set1_ps (tables.decibelsToGain (0.0f));

    for (; i + 4 <= count; i += 4)
    {
        // The level is the square root of the mean square; the mask clears the sign bit, as
        // std::abs does in the scalar loop.
        const __m128 level = _mm_and_ps (_mm_sqrt_ps (_mm_loadu_ps (meanSquares + i)), absMask);
        const __m128 over = _mm_sub_ps (tables.gainToDecibels (level), thresholdLanes);
        const __m128 intoKnee = _mm_add_ps (over, halfKneeLanes);
        // With knee 0 no lane keeps the division's result.
        const __m128 inKnee = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (slopeLanes, intoKnee), intoKnee), kneeWidth);
        // Lanes above the knee take slope x over, the others the knee curve; lanes at or below its
        // lower edge are then cleared to 0 dB. Example with threshold -10, knee 6 and ratio 2: a
        // level of -5 dB targets -2.5, -10 dB targets -0.375, and -14 dB targets 0.
        const __m128 above = _mm_cmpgt_ps (over, halfKneeLanes);
        const __m128 reduced = _mm_or_ps (_mm_and_ps (above, _mm_mul_ps (slopeLanes, over)), _mm_andnot_ps (above, inKnee));
        const __m128 below = _mm_cmple_ps (over, belowKnee);
        const __m128 target = _mm_andnot_ps (below, reduced);

        // Four levels below the knee, as a quiet band's mostly are, all target 0 dB.
        _mm_storeu_ps (targets + i, target);
        _mm_storeu_ps (targetGains + i, _mm_movemask_ps (below) == 0xf ? noReductionGain : tables.decibelsToGain (target));
    }
#endif
    // The remaining count % 4 levels, or all of them without SSE2, go through the scalar
    // targetReduction.
    for (; i < count; ++i)
    {
        const float target = targetReduction (tables.gainToDecibels (std::abs (std::sqrt (meanSquares[i]))));
        targets[i] = target;
        targetGains[i] = tables.decibelsToGain (target);
    }
}

//==============================================================================
void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    gainComputer.prepare (spec.sampleRate);
    // Two channels: the two-channel pass uses both, the stage-by-stage pass only the first.
    workBuffer.setSize (2, int (spec.maximumBlockSize));

    rmsSampleRate = spec.sampleRate;
    // With a rate or time of 0 the coefficient keeps its last value. Before any valid prepare that
    // value is 0, which freezes the detector at 0.
    if (rmsSampleRate > 0.0 && rmsTime > 0.0f)
        rmsCoefficient = float (1.0 - std::exp (-1.0 / (double (rmsTime) * rmsSampleRate)));

    rmsState = 0.0f;
    reset();
}

void Compressor::reset()
{
    gainComputer.reset();
    rmsState = 0.0f;
    workBuffer.clear();
}

void Compressor::detectLevels (const juce::dsp::AudioBlock<float>& block, float* levels) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const float c = rmsCoefficient;

    for (size_t i = 0; i < numSamples; ++i)
    {
        // With no channels the state decays as it would for silence: (1 - c) x state.
        if (numChannels == 0)
        {
            rmsState -= c * rmsState;
        }
        else
        {
            float sumOfSquares = 0.0f;
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                const float x = block.getChannelPointer (ch)[i];
                sumOfSquares += x * x;
            }

            // rmsState is a smoothed mean square across channels; the level handed on is its
            // square root.
            rmsState = (1.0f - c) * rmsState + c * (sumOfSquares / float (numChannels));
        }

        levels[i] = std::sqrt (rmsState);
    }
}

void Compressor::computeShares (const float* left, const float* right, float* shares, int count) const noexcept
{
    const float c = rmsCoefficient;
    int i = 0;
#if VOSTREL_STEREO_PAIR_SSE2
    const __m128 cLanes = _mm_set1_ps (c), half = _mm_set1_ps (0.5f); // / 2 and x 0.5 round alike
    for (; i + 4 <= count; i += 4)
    {
        const __m128 x0 = _mm_loadu_ps (left + i), x1 = _mm_loadu_ps (right + i);
        // Sums from zero, left then right, and halves by a multiply, matching the order and
        // rounding of the scalar loop below, so both paths give the same shares.
        const __m128 sumOfSquares = _mm_add_ps (_mm_add_ps (_mm_setzero_ps(), _mm_mul_ps (x0, x0)), _mm_mul_ps (x1, x1));
        _mm_storeu_ps (shares + i, _mm_mul_ps (cLanes, _mm_mul_ps (sumOfSquares, half)));
    }
#endif
    for (; i < count; ++i)
    {
        float sumOfSquares = 0.0f;
        sumOfSquares += left[i] * left[i];
        sumOfSquares += right[i] * right[i];
        shares[i] = c * (sumOfSquares / 2.0f);
    }
}

template <typename Finish>
void Compressor::processTwoChannels (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int count,
                                     const Finish& finish) noexcept
{
    // The stages of processStageByStage in passes over the block, so that only the detector's and the
    // gain's smoothing run sample by sample: the conversions and the target curve, which no sample
    // waits on, go four at a time. The two smoothings are separate dependency chains; running the
    // detector a chunk ahead of the gain, in the same loop, lets them overlap.
    constexpr int chunk = 64;
    float* work = workBuffer.getWritePointer (0); // mean squares, then targets, then gains in dB
    float* targetGains = workBuffer.getWritePointer (1); // the shares until their chunk is detected
    const float c = rmsCoefficient;
    // The detector state is kept in a local for the whole piece and written back once at the end.
    float rms = rmsState;

    // targetGains holds the shares first; detect reads each chunk's shares before computeTargets
    // overwrites them with gains.
    computeShares (inLeft, inRight, targetGains, count);
    const auto detect = [&] (int i) {
        // Same update as detectLevels, with c x mean square precomputed. work holds the mean
        // square, and computeTargets takes its root.
        rms = (1.0f - c) * rms + targetGains[i];
        work[i] = rms;
    };

    // The first chunk is detected and targeted up front, so each loop turn smooths a chunk whose
    // targets are ready.
    const int first = std::min (chunk, count);
    for (int i = 0; i < first; ++i)
        detect (i);
    gainComputer.computeTargets (work, work, targetGains, first);

    // Example with 150 samples: the chunks are 0-63, 64-127 and 128-149. Smoothing 0-63 detects
    // 64-127, smoothing 64-127 detects 128-149, and the last turn detects nothing and targets 0
    // samples.
    for (int start = 0; start < count; start += chunk)
    {
        const int length = std::min (chunk, count - start);
        const int next = start + length;
        const int nextLength = std::min (chunk, count - next);

        // Smoothing writes the gain in dB over the targets in work.
        gainComputer.smoothTowards (work + start, targetGains + start, work + start, length, [&] (int i) {
            if (i < nextLength)
                detect (next + i);
        });
        gainComputer.computeTargets (work + next, work + next, targetGains + next, nextLength);
    }
    rmsState = rms;

    // Converts each gain from dB and hands finish both the input and the compressed sample. Each
    // input is read before the output at its index is written, so outputs may alias inputs.
    const auto& tables = FastDecibelTables::get();
    int i = 0;
#if VOSTREL_STEREO_PAIR_SSE2
    for (; i + 4 <= count; i += 4)
    {
        const __m128 gain = tables.decibelsToGain (_mm_loadu_ps (work + i));
        const __m128 x0 = _mm_loadu_ps (inLeft + i), x1 = _mm_loadu_ps (inRight + i);
        _mm_storeu_ps (outLeft + i, finish (x0, _mm_mul_ps (x0, gain)));
        _mm_storeu_ps (outRight + i, finish (x1, _mm_mul_ps (x1, gain)));
    }
#endif
    for (; i < count; ++i)
    {
        const float gain = tables.decibelsToGain (work[i]);
        const float x0 = inLeft[i], x1 = inRight[i];
        outLeft[i] = finish (x0, x0 * gain);
        outRight[i] = finish (x1, x1 * gain);
    }
}

template <typename Finish>
void Compressor::processPieces (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples,
                                const Finish& finish) noexcept
{
    const int capacity = workBuffer.getNumSamples();
    jassert (capacity > 0); // not prepared
    // forEachPiece splits numSamples into pieces no longer than capacity; the detector and gain
    // state carry over between pieces in the members.
    forEachPiece (numSamples, capacity, [&] (int start, int length) {
        processTwoChannels (inLeft + start, inRight + start, outLeft + start, outRight + start, length, finish);
    });
}

void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    // Other channel counts, and an unprepared compressor, go stage by stage; that path leaves the
    // block alone when the work buffer is empty.
    if (block.getNumChannels() != 2 || workBuffer.getNumSamples() == 0)
    {
        processStageByStage (context);
        return;
    }

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    // In place: the same pointers serve as input and output.
    processPieces (left, right, left, right, int (block.getNumSamples()), Compressed {});
}

void Compressor::process (const float* inputLeft, const float* inputRight, float* outputLeft, float* outputRight,
                          int numSamples) noexcept
{
    processPieces (inputLeft, inputRight, outputLeft, outputRight, numSamples, Compressed {});
}

void Compressor::processAndMix (float* left, float* right, int numSamples, float amount) noexcept
{
    // Example: amount 0.25 gives 0.75 x + 0.25 c; amount 1 is plain compression.
    processPieces (left, right, left, right, numSamples, Mixed { 1.0f - amount, amount });
}

void Compressor::processStageByStage (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    const auto capacity = size_t (workBuffer.getNumSamples());

    jassert (capacity > 0); // not prepared
    if (capacity == 0)
        return;

    // A block longer than the prepared size is worked through in pieces of the work buffer's
    // size rather than overrunning it.

    auto* work = workBuffer.getWritePointer (0);

    forEachPiece (block.getNumSamples(), capacity, [&] (size_t start, size_t length) {
        const auto piece = block.getSubBlock (start, length);

        // work goes from levels to the reduction in dB to the linear gain, in place, each stage
        // over the whole piece.
        detectLevels (piece, work);
        gainComputer.computeGainReduction (work, work, int (length));

        // One make-up value per sample, added to the reduction before the conversion, in the same
        // order smoothTowards adds it in the two-channel path.
        for (size_t i = 0; i < length; ++i)
            work[i] = fastDecibelsToGain (gainComputer.getNextMakeupGain() + work[i]);

        // The same gain multiplies every channel of the piece.
        for (size_t ch = 0; ch < piece.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (piece.getChannelPointer (ch), work, int (length));
    });
}
} // namespace Vostrel
