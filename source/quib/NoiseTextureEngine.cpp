#include "quib/NoiseTextureEngine.h"

#include "foundation/dsp/StereoBiquad.h"

#include <cmath>

NoiseTextureEngine::NoiseTextureEngine() = default;

void NoiseTextureEngine::prepare (int newSampleRate, int blockSize, int requestedChannels)
{
    // The chain and its buffers always hold the two channels it processes.
    const auto numChannels = juce::jmax (2, requestedChannels);
    const auto fs = (double) newSampleRate;

    outputChain.prepare (newSampleRate, blockSize);
    player.prepare (newSampleRate, blockSize, numChannels);

    noiseBuffer.setSize (numChannels, blockSize);
    noiseGain.prepare (newSampleRate, blockSize, numChannels);
    detectorBuffer.setSize (numChannels, blockSize);

    envelope.prepare (fs);
    envelope.setAttack (100.0f);
    envelope.setRelease (36.0f);

    detectorShelf.prepare ((float) fs);
    detectorShelf.setParameters (450.0f, 0.1f, -18.0f);

    reset (true);
}

void NoiseTextureEngine::setEnvelopeLimits (float attackLimit, float releaseLimit) noexcept
{
    envelope.setAttackLimit (attackLimit);
    envelope.setReleaseLimit (releaseLimit);
}

void NoiseTextureEngine::reset (bool full) noexcept
{
    player.reset();
    noiseGain.reset();
    noiseBuffer.clear();
    detectorBuffer.clear();
    detectorShelf.reset();
    envelope.reset();

    if (! full)
        return;

    outputChain.reset();
}

void NoiseTextureEngine::setMode (unsigned int mode) noexcept
{
    if (mode <= 4)
        currentMode = (int) mode;

    reset (false);
    player.selectSample (modeSlots[(size_t) currentMode]);
    modeLevel = modeLevels[(size_t) currentMode];
}

void NoiseTextureEngine::setFilterTargets (float lowPassHz, float highPassHz) noexcept
{
    outputChain.setTargets (lowPassHz, highPassHz);
}

void NoiseTextureEngine::setNoisePlacement (int placement) noexcept
{
    noisePlacement = placement;
}

void NoiseTextureEngine::setAmount (float amount) noexcept
{
    shapedAmount = std::pow (amount, 0.8f);
}

void NoiseTextureEngine::setRiseFall (float rise, float fall) noexcept
{
    envelope.setAttack (rise);
    envelope.setRelease (fall);
}

void NoiseTextureEngine::setLevel (float level) noexcept
{
    // Negative and NaN levels give no noise.
    levelFactor = level > 0.0f ? level : 0.0f;
}

void NoiseTextureEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() <= noiseBuffer.getNumSamples());

    // Every stage moves on by the host's block alone, so a host that delivers blocks shorter than
    // it prepared for hears the same texture as one that delivers whole blocks.
    const auto n = buffer.getNumSamples();
    if (n == 0)
        return;

    if (noisePlacement == 0)
        renderNoise (buffer);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    outputChain.process (left, right, n);

    if (noisePlacement == 1)
        renderNoise (buffer);

    detectorBuffer.clear (0, n);
}

void NoiseTextureEngine::renderNoise (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    // The first n samples of the noise buffer; the rest is never rendered or read.
    juce::AudioBuffer<float> noise (noiseBuffer.getArrayOfWritePointers(), noiseBuffer.getNumChannels(), n);

    player.render (noise);
    noiseGain.setGainLinear (levelFactor * shapedAmount);
    noiseGain.process (noise);

    // The detector: the block, held at +12 dBFS, through the low shelf, +34 dB, both channels together.
    auto* detectorLeft = detectorBuffer.getWritePointer (0);
    auto* detectorRight = detectorBuffer.getWritePointer (1);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    {
        Vostrel::StereoBiquad<float> shelf (detectorShelf);
        const auto detectorGain = Vostrel::FloatPair::broadcast (50.118725f);
        const auto held = [] (float x) { return juce::jlimit (-maximumDetectorInput, maximumDetectorInput, x); };
        for (int i = 0; i < n; ++i)
            (shelf.process (Vostrel::FloatPair::of (held (left[i]), held (right[i]))) * detectorGain)
                .store (detectorLeft + i, detectorRight + i);
        shelf.storeState (detectorShelf);
    }

    // Noise times the mode's level, times the envelope, added to the block.
    const auto* noiseLeft = noise.getReadPointer (0);
    const auto* noiseRight = noise.getReadPointer (1);
    for (int i = 0; i < n; ++i)
    {
        const auto e = envelope.processStereo (detectorLeft[i], detectorRight[i]);
        left[i] += noiseLeft[i] * modeLevel * e;
        right[i] += noiseRight[i] * modeLevel * e;
    }
}
