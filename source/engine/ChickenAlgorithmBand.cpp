#include "engine/ChickenAlgorithm.h"

#include "engine/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
/** shape's input to its exponential. */
float shapeExponent (float x) noexcept
{
    return -0.005f * (1.0f + 316.22775f * x);
}

/** shape, given the exponential of its shapeExponent. */
float shapeWith (float x, float exponential) noexcept
{
    const float u = 1.0f + 316.22775f * x;
    const float s = u / (1.0f + exponential) - 1.0f;
    return 0.01f * (float) ((double) s + 0.49875);
}
} // namespace

//==============================================================================
void ChickenAlgorithm::Band::prepare (int sampleRate, int blockSize, int numChannels)
{
    const auto fs = (double) sampleRate;
    highPass.prepare (fs);
    highPass.setParameters (10.0, (double) 0.78f, 0.0);

    compressor.prepare ({ fs, (juce::uint32) blockSize, (juce::uint32) numChannels });
    compressor.reset();
    compressor.setRmsDetection (true);
    compressor.setKnee (18.0f);
    compressor.setRatio (1.5f);
    compressor.setThreshold (-6.0f);
    compressor.setAttack (0.002f);
    compressor.setRelease (0.14f);
    compressor.setMakeupGain (0.0f, true);

    workBuffer.setSize (2, blockSize);
    // Below 16 kHz host rates the shelf's corner would reach Nyquist.
    highShelfHz = KorvaMini::holdBelowNyquist (7750.0f, fs);
    lowShelf.prepare (fs);
    highShelf.prepare ((float) sampleRate);
}

void ChickenAlgorithm::Band::reset() noexcept
{
    highPass.reset();
    compressor.reset();
    workBuffer.clear();
    lowShelf.reset();
    highShelf.reset();
    lastAmount = -1.0f;
}

float ChickenAlgorithm::Band::shape (float x) noexcept
{
    // A logistic-weighted ramp, offset so that 0 maps to (almost exactly) 0.
    const float u = 1.0f + 316.22775f * x;
    const float s = u / (1.0f + std::exp (-0.005f * u)) - 1.0f;
    return 0.01f * (float) ((double) s + 0.49875);
}

float ChickenAlgorithm::Band::clip (float x) noexcept
{
    // Arctangent approximation, exact at +-1 and deliberately unbounded beyond.
    const float m = std::abs (x);
    const float t = (float) (0.7853981633974483 * (double) x + (double) ((x - x * m) * (0.2447f + 0.0663f * m)));
    return 1.2732395f * t;
}

void ChickenAlgorithm::Band::compressCopy (const juce::AudioBuffer<float>& buffer, int numSamples, bool reference) noexcept
{
    workBuffer.copyFrom (0, 0, buffer, 0, 0, numSamples);
    workBuffer.copyFrom (1, 0, buffer, 1, 0, numSamples);
    juce::dsp::AudioBlock<float> block (workBuffer);
    auto sub = block.getSubBlock (0, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (sub);
    reference ? compressor.processReference (context) : compressor.process (context);
}

void ChickenAlgorithm::Band::updateSettings (float a) noexcept
{
    lowShelf.setParameters (2500.0, 0.1, 1.5 * (double) a);
    highShelf.setParameters (highShelfHz, 0.25f, -0.75f * a);
    lastGain = Vostrel::decibelsToGain (-6.0f * a);
}

void ChickenAlgorithm::Band::processReference (juce::AudioBuffer<float>& buffer,
                                               const juce::AudioBuffer<float>& amountBuffer) noexcept
{
    processPerSample (buffer, amountBuffer, true);
}

void ChickenAlgorithm::Band::processPerSample (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amountBuffer,
                                               bool referenceCompressor) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    compressCopy (buffer, numSamples, referenceCompressor);

    const auto* amounts = amountBuffer.getReadPointer (0);
    for (int i = 0; i < numSamples; ++i)
    {
        const float a = amounts[i];
        if (a != lastAmount)
            updateSettings (a);

        for (int c = 0; c < 2; ++c)
        {
            float& sample = buffer.getWritePointer (c)[i];
            float x = sample;
            const float w = workBuffer.getSample (c, i);
            x = x - a * x + a * w;
            x = (float) lowShelf.processSample ((double) x, c);
            x = highShelf.processSample (x, c);
            x = x - a * (x - shape (x));
            x = (float) highPass.processSample ((double) x, c);
            x = x - a * (x - clip (x));
            sample = x * lastGain;
        }

        lastAmount = a;
    }
}

void ChickenAlgorithm::Band::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amountBuffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const auto* amounts = amountBuffer.getReadPointer (0);

    // While the amount glides, or on the first sample after reset, the settings change per sample.
    const float a = numSamples > 0 ? amounts[0] : lastAmount;
    if (numSamples == 0 || a != lastAmount || ! std::all_of (amounts, amounts + numSamples, [a] (float x) { return x == a; }))
    {
        processPerSample (buffer, amountBuffer, false);
        return;
    }

    // A steady amount: the same per-sample steps, stage by stage over the block. The filters run
    // with both channels in one register and their state in locals (written through the buffer it
    // could alias the members); the steps between them are plain loops over each channel, which
    // the compiler may run several samples at a time, and the shaper's exponentials get a pass of
    // their own. The compressed copy's buffer holds the exponentials' arguments, then their values.
    compressCopy (buffer, numSamples, false);
    using Vostrel::DoublePair, Vostrel::FloatPair;
    float* channels[2] { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    float* work[2] { workBuffer.getWritePointer (0), workBuffer.getWritePointer (1) };
    auto* left = channels[0];
    auto* right = channels[1];

    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        const float* w = work[c];
        for (int i = 0; i < numSamples; ++i)
            x[i] = x[i] - a * x[i] + a * w[i];
    }

    {
        Vostrel::StereoBiquad<double> low (lowShelf);
        Vostrel::StereoBiquad<float> high (highShelf);
        for (int i = 0; i < numSamples; ++i)
            high.process (low.process (DoublePair::widen (FloatPair::load (left + i, right + i))).narrow())
                .store (left + i, right + i);
        low.storeState (lowShelf);
        high.storeState (highShelf);
    }

    for (int c = 0; c < 2; ++c)
    {
        const float* x = channels[c];
        float* e = work[c];
        for (int i = 0; i < numSamples; ++i)
            e[i] = shapeExponent (x[i]);
    }

    // Equal arguments have equal exponentials (0 and -0 included): mono material, which stays
    // mono through the linked chain, takes one exponential per sample.
    for (int i = 0; i < numSamples; ++i)
    {
        const float exponentLeft = work[0][i];
        work[0][i] = std::exp (exponentLeft);
        work[1][i] = work[1][i] == exponentLeft ? work[0][i] : std::exp (work[1][i]);
    }

    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        const float* e = work[c];
        for (int i = 0; i < numSamples; ++i)
            x[i] = x[i] - a * (x[i] - shapeWith (x[i], e[i]));
    }

    {
        Vostrel::StereoBiquad<double> hp (highPass);
        for (int i = 0; i < numSamples; ++i)
            hp.process (DoublePair::widen (FloatPair::load (left + i, right + i))).narrow().store (left + i, right + i);
        hp.storeState (highPass);
    }

    const float gain = lastGain;
    for (int c = 0; c < 2; ++c)
    {
        float* x = channels[c];
        for (int i = 0; i < numSamples; ++i)
            x[i] = (x[i] - a * (x[i] - clip (x[i]))) * gain;
    }
}
