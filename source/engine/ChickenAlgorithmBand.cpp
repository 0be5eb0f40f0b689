#include "engine/ChickenAlgorithm.h"

#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/NyquistGuard.h"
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

// The steps between the filters of a steady band, each a plain loop over one channel that the
// compiler may run several samples at a time.
void mixWithCompressed (float* x, const float* compressed, float a, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = x[i] - a * x[i] + a * compressed[i];
}

void shapeExponents (const float* x, float* exponents, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        exponents[i] = shapeExponent (x[i]);
}

void blendShaped (float* x, const float* exponentials, float a, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = x[i] - a * (x[i] - shapeWith (x[i], exponentials[i]));
}

void blendClippedWithGain (float* x, float a, float gain, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        x[i] = (x[i] - a * (x[i] - ChickenAlgorithm::Band::clip (x[i]))) * gain;
}

/** The exponentials in place. Equal arguments have equal exponentials (0 and -0 included): mono
    material, which stays mono through the linked chain, takes one per sample. */
void exponentials (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float exponentLeft = left[i];
        left[i] = std::exp (exponentLeft);
        right[i] = right[i] == exponentLeft ? left[i] : std::exp (right[i]);
    }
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

void ChickenAlgorithm::Band::compressCopy (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    compressor.process (buffer.getReadPointer (0), buffer.getReadPointer (1), workBuffer.getWritePointer (0),
                        workBuffer.getWritePointer (1), numSamples);
}

void ChickenAlgorithm::Band::updateSettings (float a) noexcept
{
    lowShelf.setParameters (2500.0, 0.1, 1.5 * (double) a);
    highShelf.setParameters (highShelfHz, 0.25f, -0.75f * a);
    lastGain = Vostrel::decibelsToGain (-6.0f * a);
}

void ChickenAlgorithm::Band::processWhileGliding (juce::AudioBuffer<float>& buffer,
                                                  const juce::AudioBuffer<float>& amountBuffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    compressCopy (buffer, numSamples);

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
        processWhileGliding (buffer, amountBuffer);
        return;
    }

    // A steady amount: the same per-sample steps, stage by stage over chunks of the block. The
    // filters run with both channels in one register and their state in locals (written through
    // the buffer it could alias the members). Each filter's recursion is a long chain of dependent
    // steps, so the shelves of one chunk share a loop with the high-pass of the chunk before and
    // the two chains overlap. The compressed copy's buffer holds the shaper's exponents, then its
    // exponentials.
    compressCopy (buffer, numSamples);
    using Vostrel::DoublePair, Vostrel::FloatPair;
    float* channels[2] { buffer.getWritePointer (0), buffer.getWritePointer (1) };
    float* work[2] { workBuffer.getWritePointer (0), workBuffer.getWritePointer (1) };
    Vostrel::StereoBiquad<double> low (lowShelf), hp (highPass);
    Vostrel::StereoBiquad<float> high (highShelf);
    const float gain = lastGain;

    const auto shelves = [&low, &high] (float* l, float* r) {
        high.process (low.process (DoublePair::widen (FloatPair::load (l, r))).narrow()).store (l, r);
    };
    const auto highPassed = [&hp] (float* l, float* r) {
        hp.process (DoublePair::widen (FloatPair::load (l, r))).narrow().store (l, r);
    };

    constexpr int chunkLength = 64;
    int waiting = 0, waitingLength = 0; // the chunk whose high-pass is still to run
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int m = std::min (chunkLength, numSamples - start);
        for (int c = 0; c < 2; ++c)
            mixWithCompressed (channels[c] + start, work[c] + start, a, m);

        float* l = channels[0] + start;
        float* r = channels[1] + start;
        float* pl = channels[0] + waiting;
        float* pr = channels[1] + waiting;
        int i = 0;
        for (; i < std::min (m, waitingLength); ++i)
        {
            shelves (l + i, r + i);
            highPassed (pl + i, pr + i);
        }
        for (; i < m; ++i)
            shelves (l + i, r + i);
        for (; i < waitingLength; ++i)
            highPassed (pl + i, pr + i);

        for (int c = 0; c < 2; ++c)
        {
            blendClippedWithGain (channels[c] + waiting, a, gain, waitingLength);
            shapeExponents (channels[c] + start, work[c] + start, m);
        }
        exponentials (work[0] + start, work[1] + start, m);
        for (int c = 0; c < 2; ++c)
            blendShaped (channels[c] + start, work[c] + start, a, m);

        waiting = start;
        waitingLength = m;
    }

    for (int i = 0; i < waitingLength; ++i)
        highPassed (channels[0] + waiting + i, channels[1] + waiting + i);
    for (int c = 0; c < 2; ++c)
        blendClippedWithGain (channels[c] + waiting, a, gain, waitingLength);

    low.storeState (lowShelf);
    high.storeState (highShelf);
    hp.storeState (highPass);
}
