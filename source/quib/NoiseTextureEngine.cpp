#include "quib/NoiseTextureEngine.h"

#include "foundation/dsp/StereoBiquad.h"

#include <cmath>

NoiseTextureEngine::NoiseTextureEngine()
{
    lowPass.setCutoff (20000.0f);
}

float NoiseTextureEngine::peakLimit (float hz) const noexcept
{
    // At 43 kHz and below the 21.5 kHz target reaches Nyquist, where the peak section is
    // unstable; it is held 50 Hz under Nyquist, like the low-pass bank.
    return juce::jmin (hz, sampleRate * 0.5f - 50.0f);
}

void NoiseTextureEngine::prepare (int newSampleRate, int blockSize, int requestedChannels)
{
    // The chain and its buffers always hold the two channels it processes.
    const auto numChannels = juce::jmax (2, requestedChannels);
    const auto fs = (double) newSampleRate;
    sampleRate = (float) newSampleRate;

    const auto rampLength = (int) std::floor (0.025 * fs);
    for (auto* ramp : { &lowPassCutoff, &highPassCutoff, &peakFrequency })
        ramp->reset (rampLength);

    lowPass.prepare ((float) fs, blockSize, numChannels);
    highPass1.prepare (fs);
    highPass2.prepare (fs);

    peak.prepare ((float) fs);
    peakFrequencyInUse = peakLimit (20000.0f);
    peak.setParameters (peakFrequencyInUse, peakQ, peakGainDb);

    player.prepare (newSampleRate, blockSize, numChannels);

    noiseBuffer.setSize (numChannels, blockSize);
    noiseGain.prepare (newSampleRate, blockSize, numChannels);
    detectorBuffer.setSize (numChannels, blockSize);

    envelope.prepare (fs);
    envelope.setAttack (100.0f);
    envelope.setRelease (36.0f);

    detectorShelf.prepare ((float) fs);
    detectorShelf.setParameters (450.0f, 0.1f, -18.0f);

    setHighPassFrequency (highPassCutoff.getCurrentValue());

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

    lowPass.reset();
    lowPassCutoff.setCurrentAndTargetValue (lowPassCutoff.getTargetValue());
    peakFrequency.setCurrentAndTargetValue (peakFrequency.getTargetValue());
    highPass1.reset();
    highPass2.reset();
    peak.reset();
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
    lowPassCutoff.setTargetValue (lowPassHz);
    peakFrequency.setTargetValue (lowPassHz);
    highPassCutoff.setTargetValue (highPassHz);
}

void NoiseTextureEngine::setNoisePlacement (int placement) noexcept { noisePlacement = placement; }

void NoiseTextureEngine::setAmount (float amount) noexcept { shapedAmount = std::pow (amount, 0.8f); }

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

void NoiseTextureEngine::setHighPassFrequency (float hz) noexcept
{
    highPassFrequencyInUse = (double) hz;
    highPass1.setParameters (highPassFrequencyInUse, highPassQ1, 0.0);
    highPass2.setParameters (highPassFrequencyInUse, highPassQ2, 0.0);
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

    // While a cutoff glides the coefficients change from sample to sample; once every ramp has
    // arrived they stand still, and the rest of the block runs through the chain with the filter
    // states in registers.
    int i = 0;
    for (; i < n && filtersGlide(); ++i)
        filterGlidingSample (left[i], right[i]);

    if (i < n)
    {
        applySettledCoefficients();
        lowPass.processBlock (left + i, right + i, n - i);
        Vostrel::filterPeakAndHighPass (peak, highPass1, highPass2, left + i, right + i, n - i);
    }

    if (noisePlacement == 1)
        renderNoise (buffer);

    detectorBuffer.clear (0, n);
}

bool NoiseTextureEngine::filtersGlide() const noexcept
{
    return lowPassCutoff.isSmoothing() || peakFrequency.isSmoothing() || highPassCutoff.isSmoothing();
}

void NoiseTextureEngine::filterGlidingSample (float& left, float& right) noexcept
{
    lowPass.setCutoff (lowPassCutoff.getNextValue());

    const auto p = peakLimit (peakFrequency.getNextValue());
    if (p != peakFrequencyInUse)
    {
        peakFrequencyInUse = p;
        peak.setParameters (p, peakQ, peakGainDb);
    }

    const auto h = highPassCutoff.getNextValue();
    if ((double) h != highPassFrequencyInUse)
        setHighPassFrequency (h);

    float l = left, r = right;
    lowPass.processSample (l, 0);
    lowPass.processSample (r, 1);
    l = peak.processSample (l, 0);
    r = peak.processSample (r, 1);
    l = (float) highPass1.processSample ((double) l, 0);
    l = (float) highPass2.processSample ((double) l, 0);
    r = (float) highPass1.processSample ((double) r, 1);
    r = (float) highPass2.processSample ((double) r, 1);
    left = l;
    right = r;
}

void NoiseTextureEngine::applySettledCoefficients() noexcept
{
    // What a gliding sample would do with the arrived values; afterwards nothing changes.
    lowPass.setCutoff (lowPassCutoff.getTargetValue());

    const auto p = peakLimit (peakFrequency.getTargetValue());
    if (p != peakFrequencyInUse)
    {
        peakFrequencyInUse = p;
        peak.setParameters (p, peakQ, peakGainDb);
    }

    const auto h = highPassCutoff.getTargetValue();
    if ((double) h != highPassFrequencyInUse)
        setHighPassFrequency (h);
}

void NoiseTextureEngine::renderNoise (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();

    // The first n samples of the noise buffer; the rest is never rendered or read.
    juce::AudioBuffer<float> noise (noiseBuffer.getArrayOfWritePointers(), noiseBuffer.getNumChannels(), n);

    player.render (noise);
    noiseGain.setGainLinear (levelFactor * shapedAmount);
    noiseGain.process (noise);

    // The detector: the block through the low shelf, +34 dB, both channels together.
    auto* detectorLeft = detectorBuffer.getWritePointer (0);
    auto* detectorRight = detectorBuffer.getWritePointer (1);
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    {
        Vostrel::StereoBiquad<float> shelf (detectorShelf);
        const auto detectorGain = Vostrel::FloatPair::broadcast (50.118725f);
        for (int i = 0; i < n; ++i)
            (shelf.process (Vostrel::FloatPair::load (left + i, right + i)) * detectorGain).store (detectorLeft + i, detectorRight + i);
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
