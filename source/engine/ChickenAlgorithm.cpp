#include "engine/ChickenAlgorithm.h"

#include "engine/GainDrivenShelf.h"
#include "engine/NyquistGuard.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float dynamicShelfHz = 391.0f, dynamicShelfQ = 0.34f;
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

void ChickenAlgorithm::Band::processReference (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amountBuffer) noexcept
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

    // A steady amount: the same per-sample steps, stage by stage over the block, each filter with
    // both channels in one register and its state in locals (written through the buffer it could
    // alias the members), and the shaper's exponentials outside the filter loops.
    compressCopy (buffer, numSamples, false);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* compressedLeft = workBuffer.getReadPointer (0);
    const auto* compressedRight = workBuffer.getReadPointer (1);

    using Vostrel::DoublePair, Vostrel::FloatPair;
    {
        Vostrel::StereoBiquad<double> low (lowShelf);
        Vostrel::StereoBiquad<float> high (highShelf);
        const auto amount = FloatPair::broadcast (a);
        for (int i = 0; i < numSamples; ++i)
        {
            auto x = FloatPair::load (left + i, right + i);
            x = x - amount * x + amount * FloatPair::load (compressedLeft + i, compressedRight + i);
            high.process (low.process (DoublePair::widen (x)).narrow()).store (left + i, right + i);
        }
        low.storeState (lowShelf);
        high.storeState (highShelf);
    }

    // The shaper's exponential is the costly step: on a block whose channels are equal (mono
    // material stays so through the linked chain) the right one takes the left one's shaped
    // values. 0 and -0 shape alike.
    if (std::equal (left, left + numSamples, right))
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float shaped = shape (left[i]);
            left[i] = left[i] - a * (left[i] - shaped);
            right[i] = right[i] - a * (right[i] - shaped);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = left[i] - a * (left[i] - shape (left[i]));
            right[i] = right[i] - a * (right[i] - shape (right[i]));
        }
    }

    {
        Vostrel::StereoBiquad<double> hp (highPass);
        for (int i = 0; i < numSamples; ++i)
            hp.process (DoublePair::widen (FloatPair::load (left + i, right + i))).narrow().store (left + i, right + i);
        hp.storeState (highPass);
    }

    const float gain = lastGain;
    for (int i = 0; i < numSamples; ++i)
    {
        const float l = left[i], r = right[i];
        left[i] = (l - a * (l - clip (l))) * gain;
        right[i] = (r - a * (r - clip (r))) * gain;
    }
}

//==============================================================================
float ChickenAlgorithm::trim1Db (float a) noexcept
{
    if (a <= 0.25f)
        return 0.0f;
    return a < 0.5f ? 10.0f - 40.0f * a : -10.0f;
}

float ChickenAlgorithm::trim2Db (float a) noexcept
{
    if (a <= 0.5f)
        return 0.0f;
    return a <= 0.75f ? 8.0f - 16.0f * a : -4.0f - 5.0f * (4.0f * a - 3.0f);
}

float ChickenAlgorithm::trim3Db (float a) noexcept
{
    if (a < 0.25f)
        return -8.0f * a;
    if (a <= 0.5f)
        return 36.0f * a - 11.0f;
    return a <= 0.75f ? 21.0f * a - 3.5f : 25.0f * a - 6.5f;
}

void ChickenAlgorithm::prepare (int sampleRate, int blockSize, int numChannels)
{
    const auto fs = (double) sampleRate;
    amountSmoother.reset ((int) std::floor (0.025f * (float) sampleRate));
    amountBuffer.setSize (1, blockSize);
    depthBuffer.setSize (1, blockSize);
    detectorBuffer.setSize (1, blockSize);

    delay.prepare (fs, blockSize, numChannels);

    lowShelf.prepare (fs);
    lowShelf.setParameters (100.0, 0.1, 0.0);
    lowShelfGainDb = 0.0;

    for (auto& band : bands)
        band.prepare (sampleRate, blockSize, numChannels);

    // Flat until the first gain other than 0 dB moves it to its working corner.
    dynamicShelf.prepare ((float) sampleRate);
    dynamicShelf.setParameters (6000.0f, 0.25f, 0.0f);
    dynamicShelfGainDb = 0.0f;
    dynamicShelfAngle = dynamicShelf.angleFor (dynamicShelfHz);

    sidechainHighPass.prepare (fs);
    sidechainHighPass.setParameters ((double) dynamicShelfHz, (double) dynamicShelfQ, 0.0);

    envelope.prepare (fs);
    envelope.setInputGainDecibels (-9.0f);
    envelope.setAttack (0.0f);
    envelope.setRelease (20.0f);

    reset();
}

void ChickenAlgorithm::reset() noexcept
{
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    amountBuffer.clear();
    depthBuffer.clear();
    lowShelf.reset();
    dynamicShelf.reset();
    sidechainHighPass.reset();
    delay.reset();
    envelope.reset();
    for (auto& band : bands)
        band.reset();
    trimAmounts = { -1.0f, -1.0f, -1.0f };
    depthGainFor = -1.0f;
}

void ChickenAlgorithm::setAmount (float amount) noexcept { amountSmoother.setTargetValue (amount); }

void ChickenAlgorithm::setModulationDepth (float depth) noexcept
{
    modulationDepth = depth;
    delay.setMix (depth, false);
}

void ChickenAlgorithm::setSeed (juce::int64 seed) noexcept { delay.setSeed (seed); }

void ChickenAlgorithm::applyTrim (juce::AudioBuffer<float>& buffer, int index, float (*trimDb) (float)) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* amounts = amountBuffer.getReadPointer (0);
    auto& lastTrimAmount = trimAmounts[(size_t) index];
    auto& gain = trimGains[(size_t) index];

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float a = amounts[i];
        if (a != lastTrimAmount)
        {
            gain = Vostrel::decibelsToGain (trimDb (a));
            lastTrimAmount = a;
        }
        left[i] *= gain;
        right[i] *= gain;
    }
}

template <bool reference>
void ChickenAlgorithm::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() <= amountBuffer.getNumSamples());

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* amounts = amountBuffer.getWritePointer (0);
    auto* depths = depthBuffer.getWritePointer (0);

    const auto runBand = [this, &buffer] (Band& band) {
        if constexpr (reference)
            band.processReference (buffer, amountBuffer);
        else
            band.process (buffer, amountBuffer);
    };

    // Envelope-driven shelf: the detector hears the signal above 391 Hz.
    if constexpr (reference)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = amountSmoother.getNextValue();
            amounts[i] = a;
            depths[i] = modulationDepth;

            const auto detectorLeft = (float) sidechainHighPass.processSample ((double) left[i], 0);
            const auto detectorRight = (float) sidechainHighPass.processSample ((double) right[i], 1);
            const float e = envelope.processStereo (detectorLeft, detectorRight);

            const float g = a * 14.5f * e;
            if (g != dynamicShelfGainDb)
            {
                dynamicShelf.setParameters (dynamicShelfHz, dynamicShelfQ, g);
                dynamicShelfGainDb = g;
            }

            left[i] = dynamicShelf.processSample (left[i], 0);
            right[i] = dynamicShelf.processSample (right[i], 1);
        }
    }
    else
    {
        // The detector depends on the input alone: its high-pass and the follower run as passes
        // of their own, and only the shelf whose gain they drive stays serial.
        if (amountSmoother.isSmoothing())
            for (int i = 0; i < numSamples; ++i)
                amounts[i] = amountSmoother.getNextValue();
        else
            std::fill (amounts, amounts + numSamples, amountSmoother.getTargetValue());
        std::fill (depths, depths + numSamples, modulationDepth);

        auto* detector = detectorBuffer.getWritePointer (0);
        {
            using Vostrel::DoublePair, Vostrel::FloatPair;
            Vostrel::StereoBiquad<double> highPass (sidechainHighPass);
            for (int i = 0; i < numSamples; ++i)
            {
                const auto d = highPass.process (DoublePair::widen (FloatPair::load (left + i, right + i))).narrow();
                detector[i] = std::max (std::abs (d.left()), std::abs (d.right()));
            }
            highPass.storeState (sidechainHighPass);
        }
        envelope.processBlock (detector, detector, numSamples);
        for (int i = 0; i < numSamples; ++i)
            detector[i] = amounts[i] * 14.5f * detector[i];

        // The envelope moves only the gain: the shelf keeps its corner's angle.
        GainDrivenShelf::process (dynamicShelf, dynamicShelfHz, dynamicShelfQ, dynamicShelfAngle, dynamicShelfGainDb, detector,
                                  left, right, numSamples);
    }

    runBand (bands[0]);
    applyTrim (buffer, 0, trim1Db);
    runBand (bands[1]);

    applyTrim (buffer, 1, trim2Db);
    {
        // The fast form keeps the shelf's state in a local copy (the buffer writes could alias it).
        auto shelfCopy = lowShelf;
        auto& shelf = reference ? lowShelf : shelfCopy;
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = amounts[i];
            const float q = a > 0.75f ? 4.0f * a - 3.0f : 0.0f;
            const double gainDb = -1.5 * (double) q;
            if (gainDb != lowShelfGainDb)
            {
                shelf.setParameters (100.0, 0.1, gainDb);
                lowShelfGainDb = gainDb;
            }
            left[i] = (float) shelf.processSample ((double) left[i], 0);
            right[i] = (float) shelf.processSample ((double) right[i], 1);
        }
        if constexpr (! reference)
            lowShelf = shelfCopy;
    }

    runBand (bands[2]);
    runBand (bands[3]);

    applyTrim (buffer, 2, trim3Db);
    for (int i = 0; i < numSamples; ++i)
    {
        const float m = depths[i];
        if (m != depthGainFor)
        {
            depthGain = Vostrel::decibelsToGain (-1.4f * m);
            depthGainFor = m;
        }
        left[i] *= depthGain;
        right[i] *= depthGain;
    }

    delay.process (buffer);
}

void ChickenAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept { processBlock<false> (buffer); }

void ChickenAlgorithm::processReference (juce::AudioBuffer<float>& buffer) noexcept { processBlock<true> (buffer); }
