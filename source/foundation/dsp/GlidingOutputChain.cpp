#include "foundation/dsp/GlidingOutputChain.h"

#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/StereoBiquad.h"

#include <cmath>

namespace
{
/** The peak and the two double high-pass sections over a block with fixed coefficients, each
    high-pass taking a widened float and rounded back to float. */
void filterPeakAndHighPass (Vostrel::BiquadFilter<float>& peak, Vostrel::BiquadFilter<double>& highPass1,
                            Vostrel::BiquadFilter<double>& highPass2, float* left, float* right, int numSamples) noexcept
{
    using Vostrel::DoublePair, Vostrel::FloatPair;
    Vostrel::StereoBiquad<float> peakSection (peak);
    Vostrel::StereoBiquad<double> highPassSection1 (highPass1), highPassSection2 (highPass2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = peakSection.process (FloatPair::load (left + i, right + i));
        const auto h1 = highPassSection1.process (DoublePair::widen (x)).narrow();
        const auto h2 = highPassSection2.process (DoublePair::widen (h1)).narrow();
        h2.store (left + i, right + i);
    }

    peakSection.storeState (peak);
    highPassSection1.storeState (highPass1);
    highPassSection2.storeState (highPass2);
}
} // namespace

GlidingOutputChain::GlidingOutputChain()
{
    lowPass.setCutoff (lowPassCutoffInUse);
}

void GlidingOutputChain::prepare (int newSampleRate, int blockSize)
{
    sampleRate = (double) newSampleRate;

    const auto rampLength = (int) std::floor (0.025 * sampleRate);
    for (auto* ramp : { &lowPassCutoff, &peakFrequency, &highPassCutoff })
        ramp->reset (rampLength);

    lowPass.prepare ((float) newSampleRate, blockSize, 2);
    highPass1.prepare (sampleRate);
    highPass2.prepare (sampleRate);
    peak.prepare ((float) newSampleRate);
    setPeakFrequency (initialCutoffHz);
    setHighPassFrequency (highPassCutoff.getCurrentValue());

    reset();
}

void GlidingOutputChain::reset() noexcept
{
    lowPass.reset();
    lowPassCutoff.setCurrentAndTargetValue (lowPassCutoff.getTargetValue());
    peakFrequency.setCurrentAndTargetValue (peakFrequency.getTargetValue());
    highPass1.reset();
    highPass2.reset();
    peak.reset();
}

void GlidingOutputChain::setTargets (float lowPassHz, float highPassHz) noexcept
{
    lowPassTarget = lowPassHz;
    highPassTarget = highPassHz;
    followTargets();
}

void GlidingOutputChain::followTargets() noexcept
{
    // Not in prepare or reset: their ramps jump to the target, and the first block must glide.
    lowPassCutoff.setTargetValue (lowPassTarget);
    peakFrequency.setTargetValue (lowPassTarget);
    highPassCutoff.setTargetValue (highPassTarget);
}

void GlidingOutputChain::process (float* left, float* right, int numSamples) noexcept
{
    followTargets();

    int i = 0;
    for (; i < numSamples && glides(); ++i)
        processWhileGliding (left[i], right[i]);

    if (i == numSamples)
        return;

    // What a gliding sample would do with the arrived values; afterwards nothing changes.
    useSettings (lowPassCutoff.getTargetValue(), peakFrequency.getTargetValue(), highPassCutoff.getTargetValue());
    lowPass.processBlock (left + i, right + i, numSamples - i);
    filterPeakAndHighPass (peak, highPass1, highPass2, left + i, right + i, numSamples - i);
}

void GlidingOutputChain::processWhileGliding (float& left, float& right) noexcept
{
    // The values are taken in this order: low-pass, peak, high-pass.
    const float c = lowPassCutoff.getNextValue();
    const float p = peakFrequency.getNextValue();
    useSettings (c, p, highPassCutoff.getNextValue());

    float l = left, r = right;
    lowPass.processSample (l, 0);
    lowPass.processSample (r, 1);

    // Peak and high-pass go through the block path's pair registers, whose explicit conversions
    // round to float between the sections. Written per channel, GCC 12's vectoriser paired the two
    // channels in optimised builds and fed the right channel's second section its unrounded input.
    filterPeakAndHighPass (peak, highPass1, highPass2, &l, &r, 1);
    left = l;
    right = r;
}

bool GlidingOutputChain::glides() const noexcept
{
    return lowPassCutoff.isSmoothing() || peakFrequency.isSmoothing() || highPassCutoff.isSmoothing();
}

void GlidingOutputChain::useSettings (float lowPassHz, float peakHz, float highPassHz) noexcept
{
    // The bank ignores an unchanged cutoff; skipping the call saves its comparisons as well.
    if (lowPassHz != lowPassCutoffInUse)
    {
        lowPassCutoffInUse = lowPassHz;
        lowPass.setCutoff (lowPassHz);
    }

    if (KorvaMini::holdBelowNyquist (peakHz, sampleRate) != peakFrequencyInUse)
        setPeakFrequency (peakHz);

    if ((double) highPassHz != highPassFrequencyInUse)
        setHighPassFrequency (highPassHz);
}

void GlidingOutputChain::setPeakFrequency (float hz) noexcept
{
    // Near and above Nyquist (targets of 21.5 kHz at 43 kHz and below) the peak is held under it;
    // a frequency that passed the guard passes it again unchanged.
    peakFrequencyInUse = KorvaMini::holdBelowNyquist (hz, sampleRate);
    peak.setParameters (peakFrequencyInUse, peakQ, peakGainDb);
}

void GlidingOutputChain::setHighPassFrequency (float hz) noexcept
{
    highPassFrequencyInUse = (double) hz;
    highPass1.setParameters (highPassFrequencyInUse, highPassQ1, 0.0);
    highPass2.setParameters (highPassFrequencyInUse, highPassQ2, 0.0);
}
