#include "foundation/dsp/Compressor.h"

#include "foundation/dsp/BlockPieces.h"
#include "foundation/dsp/FastDecibels.h"

#include <algorithm>
#include <cmath>

namespace Vostrel
{
namespace
{
/** One-pole coefficient for a time constant, in single precision. */
float coefficientFor (float seconds, double sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * float (sampleRate)));
}
} // namespace

//==============================================================================
void Compressor::GainComputer::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    attackCoefficient = coefficientFor (attack, sampleRate);
    releaseCoefficient = coefficientFor (release, sampleRate);
    makeup.reset (int (std::floor (sampleRate * double (0.025f))));
}

void Compressor::GainComputer::reset() noexcept
{
    gainReduction = 0.0f;
    gainReductionGain = 1.0f;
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
    halfKnee = decibels * 0.5f;
}

void Compressor::GainComputer::setThreshold (float decibels) noexcept
{
    threshold = decibels;
}

void Compressor::GainComputer::setRatio (float ratio) noexcept
{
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

//==============================================================================
void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    gainComputer.prepare (spec.sampleRate);
    workBuffer.setSize (2, int (spec.maximumBlockSize));

    rmsSampleRate = spec.sampleRate;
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

            rmsState = (1.0f - c) * rmsState + c * (sumOfSquares / float (numChannels));
        }

        levels[i] = std::sqrt (rmsState);
    }
}

void Compressor::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    const auto& block = context.getOutputBlock();
    if (block.getNumChannels() != 2 || workBuffer.getNumSamples() == 0)
    {
        processReference (context);
        return;
    }

    // Both channels in one pass: the steps of processReference for each sample in turn (the same
    // operations in the same order), with the detector, gain and make-up state kept in locals.
    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const auto numSamples = block.getNumSamples();
    const auto& tables = FastDecibelTables::get();
    const float c = rmsCoefficient;
    float rms = rmsState;
    auto computer = gainComputer; // in locals: the sample writes could alias the members

    // With the make-up at 0 dB the sample gain is the table gain of the reduction alone (adding 0
    // changes no value; -0 and 0 read the same entry), which an attack step has just computed.
    const bool noMakeup = computer.holdsMakeupAtZero();

    for (size_t i = 0; i < numSamples; ++i)
    {
        const float x0 = left[i], x1 = right[i];
        float sumOfSquares = 0.0f;
        sumOfSquares += x0 * x0;
        sumOfSquares += x1 * x1;
        rms = (1.0f - c) * rms + c * (sumOfSquares / 2.0f);

        float gain;
        if (noMakeup)
        {
            const bool attacked = computer.step (std::sqrt (rms), tables);
            gain = attacked ? computer.getGainReductionGain() : tables.decibelsToGain (computer.getGainReduction());
        }
        else
        {
            const float reduction = computer.nextGainReduction (std::sqrt (rms), tables);
            gain = tables.decibelsToGain (computer.getNextMakeupGain() + reduction);
        }
        left[i] = x0 * gain;
        right[i] = x1 * gain;
    }

    rmsState = rms;
    gainComputer = computer;
}

void Compressor::processReference (const juce::dsp::ProcessContextReplacing<float>& context)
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

        detectLevels (piece, work);
        gainComputer.computeGainReduction (work, work, int (length));

        for (size_t i = 0; i < length; ++i)
            work[i] = fastDecibelsToGain (gainComputer.getNextMakeupGain() + work[i]);

        for (size_t ch = 0; ch < piece.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (piece.getChannelPointer (ch), work, int (length));
    });
}
} // namespace Vostrel
