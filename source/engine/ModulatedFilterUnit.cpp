/*
 * Reduces the sample rate and bit depth of up to two channels. Each sample passes the low-pass
 * cascade, then a phase per channel grows by an increment taken from the hold rate. When the phase
 * crosses 1, a new value is read from the input at the fractional crossing instant and quantised
 * by heldLevel, and its jump from the old held value enters the step bank; the input bank takes
 * every input difference, and the output blends the two banks. updateRateAndCutoff and
 * updateQuantiser recompute only when a smoothed value differs from the one last used, and process
 * picks one of three paths: block filtering with one shared phase, block filtering with a phase
 * per channel, or filtering sample by sample.
 */
#include "engine/ModulatedFilterUnit.h"

#include <array>
#include <cmath>

namespace
{
// Rate at which a hold ratio equals the hold rate in Hz; prepare scales other sample rates to it
// through rateScale.
constexpr float referenceRate = 44100.0f;
constexpr float preFilterQ = 0.79f;

// Nearest integer, halves away from zero, for x >= 0; values from 2^23 on are integers already.
inline float roundHalfUp (float x) noexcept
{
    // The negated test also hands NaN back unchanged and keeps large values away from the int cast
    // below. Example: 2.5 gives t = 2 and a fraction of 0.5, so 3; 2.49 gives 2.
    if (! (x < 8388608.0f))
        return x;
    const float t = (float) (int) x;
    return x - t >= 0.5f ? t + 1.0f : t;
}

// Either jumps straight to the target or starts a ramp over the steps that prepare gave each
// setting.
template <typename Smoothed>
void setSmoothed (Smoothed& value, float target, bool immediately) noexcept
{
    if (immediately)
        value.setCurrentAndTargetValue (target);
    else
        value.setTargetValue (target);
}
} // namespace

ModulatedFilterUnit::ModulatedFilterUnit() = default;

void ModulatedFilterUnit::setSeed (juce::int64 seed) noexcept
{
    jitterGenerator.setSeed (seed);
}

void ModulatedFilterUnit::prepare (int newSampleRate, int /*blockSize*/, int numChannels)
{
    sampleRate = newSampleRate;
    sampleRateD = (double) newSampleRate;
    // Example: at 48000 Hz rateScale is 0.91875, so a hold rate of 8000 Hz gives a ratio of 7350
    // and a period of 44100 / 7350 = 6 samples, the same as 48000 / 8000.
    rateScale = referenceRate / (float) newSampleRate;
    // Both 44100 and 48000 Hz give 21550 Hz here: 22050 - 500 at 44100, and the fixed ceiling
    // above that.
    maxCutoff = std::min (0.5f * (float) newSampleRate - 500.0f, 21550.0f);

    // One phase, one held value and one previous input per channel, all starting at zero.
    for (auto* channelState : { &phase, &heldValue, &previousInput })
        channelState->assign ((size_t) numChannels, 0.0f);

    // Rebuilt rather than resized, so every bank is built for the new sample rate; the reserve
    // keeps emplace_back from moving banks during the loop.
    for (auto* banks : { &stepBanks, &inputBanks })
    {
        banks->clear();
        banks->reserve ((size_t) numChannels);
        for (int c = 0; c < numChannels; ++c)
            banks->emplace_back ((float) newSampleRate);
    }

    // Ramp length of all five settings: about 50 ms of samples, 2205 at 44100 Hz.
    const int steps = (int) std::floor (sampleRateD * 0.05000000074505806);
    bitDepth.reset (steps);
    holdRate.reset (steps);
    blend.reset (steps);
    preFilterOffset.reset (steps);
    jitter.reset (steps);

    cascade.prepare ((float) newSampleRate);

    reset();
}

void ModulatedFilterUnit::reset() noexcept
{
    for (auto* channelState : { &phase, &heldValue, &previousInput })
        std::fill (channelState->begin(), channelState->end(), 0.0f);
    for (auto* banks : { &stepBanks, &inputBanks })
        for (auto& bank : *banks)
            bank.clear();
    cascade.reset();

    // No real offset equals the largest float, so the next updateRateAndCutoff sees a change;
    // lastBitDepth 0 likewise forces updateQuantiser unless the first bit depth is exactly 0.
    lastOffset = std::numeric_limits<float>::max();
    lastBitDepth = 0.0f;
    lastRate = -1.0f; // no hold rate is negative: the next sample recomputes the ratio and cutoff
}

void ModulatedFilterUnit::setBitDepth (float value, bool immediately) noexcept
{
    setSmoothed (bitDepth, value, immediately);
}

void ModulatedFilterUnit::setHoldRate (float value, bool immediately) noexcept
{
    jassert (value > 0.0f);
    setSmoothed (holdRate, value, immediately);
}

void ModulatedFilterUnit::setBlend (float value, bool immediately) noexcept
{
    setSmoothed (blend, value, immediately);
}

void ModulatedFilterUnit::setJitter (float value, bool immediately) noexcept
{
    jassert (value >= 0.0f);
    setSmoothed (jitter, value, immediately);
}

void ModulatedFilterUnit::setPreFilterOffset (float value, bool immediately) noexcept
{
    setSmoothed (preFilterOffset, value, immediately);
}

void ModulatedFilterUnit::updateRateAndCutoff (float rate, float offsetOctaves) noexcept
{
    // Compared with the previous call's values, which are overwritten only at the end so that the
    // combined test below still sees them.
    const bool rateChanged = rate != lastRate;
    if (rateChanged)
        holdRatio = juce::jmin (std::max (rate * rateScale, 1.0f), referenceRate);

    if (offsetOctaves != lastOffset)
        cutoffFactor = std::exp2 (offsetOctaves - 0.24f);

    if (rateChanged || offsetOctaves != lastOffset)
    {
        float cutoff = cutoffFactor * rate;
        // The cutoff stays at 0.001 Hz or above, at maxCutoff or below, and 50 Hz under Nyquist.
        cutoff = cutoff < 0.001f ? 0.001f : std::min (cutoff, maxCutoff);
        cutoff = (float) std::min ((double) cutoff, 0.5 * sampleRateD - 50.0);
        cascade.setCutoff (cutoff, preFilterQ);
    }

    lastOffset = offsetOctaves;
    lastRate = rate;
}

void ModulatedFilterUnit::updateQuantiser (float bits) noexcept
{
    // Example: 8 bits give 256 levels and a step of 2/256; levels of 0, from an exp2 that
    // underflows, fall back to a step of 1.
    lastBitDepth = bits;
    levels = std::exp2 (bits);
    quantStep = levels > 0.0f ? 2.0f / levels : 1.0f;
}

// What one sample's work reads of the smoothed settings.
struct ModulatedFilterUnit::SampleSettings
{
    float blend, jitter, period, increment, scale, step;
    bool quantise;

    // Rounds the magnitude to a whole number of steps, restores the sign, clamps to plus or minus
    // 4 and scales. Example: at 8 bits 0.3 becomes 38 steps, 0.296875; at 1 bit (step 1, scale
    // 0.5) 0.3 becomes 0 and 0.6 becomes 0.5.
    float heldLevel (float s) const noexcept
    {
        if (! quantise)
            return s;
        const float q = roundHalfUp (std::abs (s) / step) * step;
        return juce::jlimit (-4.0f, 4.0f, s >= 0.0f ? q : -q) * scale;
    }
};

ModulatedFilterUnit::SampleSettings ModulatedFilterUnit::settingsFor (float blendNow, float jitterNow, float bits) noexcept
{
    jassert (bits != 0.0f || lastBitDepth != 0.0f);
    if (bits != lastBitDepth)
        updateQuantiser (bits);

    // Period and increment depend only on holdRatio, so they are rebuilt only when it has moved
    // since the last call.
    if (holdRatio != ratioInUse)
    {
        ratioInUse = holdRatio;
        period = std::max (referenceRate / holdRatio, 1.0f);
        increment = 1.0f / period;
    }
    // Below 2 bits the held levels are scaled down by half the bit depth; from 16 bits on
    // heldLevel passes samples through unquantised.
    return { blendNow, jitterNow, period, increment, bits < 2.0f ? 0.5f * bits : 1.0f, quantStep, bits < 16.0f };
}

void ModulatedFilterUnit::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Returns before touching the buffer or advancing any ramp, phase or generator.
    if (sampleRate < 44100)
        return;

    const int numChannels = buffer.getNumChannels();
    jassert (numChannels <= 2 && (size_t) numChannels <= phase.size());
    const juce::ScopedNoDenormals noDenormals;
    float* const* channels = buffer.getArrayOfWritePointers();
    const int n = buffer.getNumSamples();

    // While the cutoff cannot change within the block, the cascade runs section by section over
    // the whole block first; the per-sample part then reads the filtered input in place.
    if (preFilterSteady())
    {
        preFilterBlock (channels, numChannels, n);
        if (stereoInLockstep (numChannels))
            processSamples<true, 2, true> (channels, n);
        else
            processSamples<true> (channels, numChannels, n);
    }
    else
    {
        processSamples<false> (channels, numChannels, n);
    }
}

bool ModulatedFilterUnit::preFilterSteady() const noexcept
{
    // True when neither ramp moves and both targets are the values updateRateAndCutoff last used,
    // so the cutoff cannot change during the block.
    return ! holdRate.isSmoothing() && ! preFilterOffset.isSmoothing() && holdRate.getTargetValue() == lastRate
           && preFilterOffset.getTargetValue() == lastOffset;
}

// Called only once preFilterSteady holds, so the hold rate and cutoff are already fixed; this adds
// equal phases and the three remaining ramps.
bool ModulatedFilterUnit::stereoInLockstep (int numChannels) const noexcept
{
    // Equal phases stay equal: both channels take the same increment and the same jitter, so
    // they take their samples at the same instants.
    return numChannels == 2 && phase[0] == phase[1] && ! blend.isSmoothing() && ! jitter.isSmoothing()
           && ! bitDepth.isSmoothing();
}

void ModulatedFilterUnit::preFilterBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    // State and coefficients in locals: they have no address the buffer could alias, so they
    // need not go to memory after every store into the buffer.
    using Cascade = PreFilterCascade<numPreFilters>;
    const auto k = cascade.coefficients();
    auto left = cascade.state[0], right = cascade.state[1];

    // Any other channel count leaves the buffer unfiltered; process asserts at most two.
    if (numChannels == 2)
    {
        Cascade::processStereo (k, left, right, channels[0], channels[1], numSamples);
    }
    else if (numChannels == 1)
    {
        float* mono = channels[0];
        for (int i = 0; i < numSamples; ++i)
            mono[i] = Cascade::processSample (k, left, mono[i]);
    }

    // Written back for mono too, where right is the copy taken above, unchanged.
    cascade.state[0] = left;
    cascade.state[1] = right;
}

// With no channels only the ramps and the jitter generator advance.
template <bool preFiltered>
void ModulatedFilterUnit::processSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A channel count known to the compiler lets it interleave the two channels' work.
    if (numChannels == 2)
        processSamples<preFiltered, 2, false> (channels, numSamples);
    else if (numChannels == 1)
        processSamples<preFiltered, 1, false> (channels, numSamples);
    else
        processSamples<preFiltered, 0, false> (channels, numSamples);
}

template <bool preFiltered, int numChannels, bool inLockstep>
void ModulatedFilterUnit::processSamples (float* const* channels, int numSamples) noexcept
{
    // In lockstep the settings hold for the block (the pre-filter steady, so the hold rate and
    // cutoff too), and one phase and one step product serve both channels.
    static_assert (! inLockstep || (preFiltered && numChannels == 2));
    // In lockstep a single phase serves both lanes.
    constexpr size_t lanes = (size_t) numChannels, numPhases = inLockstep ? 1 : lanes;
    using Bank = ComplexModeBank;
    using Cascade = PreFilterCascade<numPreFilters>;
    if (numSamples == 0)
        return;

    // Bank states, phases and filter sections in locals for the block, which the compiler can
    // keep in registers; every bank of the unit is built alike, so one holds the tables for all.
    std::array<Bank::Lanes, lanes> stepState, inputState;
    std::array<float, lanes> held, previous, h;
    std::array<Cascade::ChannelState, lanes> sections;
    std::array<float, numPhases> phaseOf;
    const Bank* bank = stepBanks.data();
    Bank::Lanes rotation {}, weights {};
    // With no channels there may be no bank at all, so stepBanks.data() is not dereferenced.
    if constexpr (numChannels > 0)
    {
        rotation = Bank::load (bank->getPhasorRow (bank->resolution));
        weights = Bank::load (bank->getStepWeights());
    }
    for (size_t c = 0; c < lanes; ++c)
    {
        stepState[c] = Bank::load (stepBanks[c].state);
        inputState[c] = Bank::load (inputBanks[c].state);
        held[c] = heldValue[c];
        previous[c] = previousInput[c];
        sections[c] = cascade.state[c];
    }
    for (size_t j = 0; j < numPhases; ++j)
        phaseOf[j] = phase[j];

    SampleSettings s {};
    // In lockstep every ramp is idle, so the targets are the values getNextValue would return
    // throughout the block.
    if constexpr (inLockstep)
        s = settingsFor (blend.getTargetValue(), jitter.getTargetValue(), bitDepth.getTargetValue());

    for (int i = 0; i < numSamples; ++i)
    {
        if constexpr (! inLockstep)
        {
            const float G = blend.getNextValue();
            const float J = jitter.getNextValue();
            // Rate and cutoff come first because settingsFor reads the holdRatio that this call
            // updates.
            updateRateAndCutoff (holdRate.getNextValue(), preFilterOffset.getNextValue());
            s = settingsFor (G, J, bitDepth.getNextValue());
        }
        // Drawn every sample whatever the jitter, so the generator's position depends only on the
        // number of samples run.
        jitterRandom = jitterGenerator.nextFloat();
        // nextFloat lies in [0, 1), so a jitter of 0.3 lengthens a hold by up to 30%.
        const float stretch = s.jitter > 0.0f ? 1.0f + s.jitter * jitterRandom : 1.0f;

        for (size_t c = 0; c < lanes; ++c)
        {
            h[c] = channels[c][i];
            // Without block filtering each sample passes the cascade here, with coefficients that
            // updateRateAndCutoff may have just changed.
            if constexpr (! preFiltered)
                h[c] = Cascade::processSample (cascade.coefficients(), sections[c], h[c]);
            Bank::rotate (stepState[c], rotation);
            Bank::rotate (inputState[c], rotation);
        }

        for (size_t j = 0; j < numPhases; ++j)
        {
            phaseOf[j] += s.increment;
            if (phaseOf[j] >= 1.0f)
            {
                // Z is how many samples ago the phase crossed 1. Example: period 2.5, increment
                // 0.4, phase going from 0.8 to 1.2 gives Z = 0.2 x 2.5 = 0.5.
                const float Z = (phaseOf[j] - 1.0f) * s.period;
                // Subtracting more than 1 delays the next crossing: in the example a stretch of 1
                // leaves 0.2 and a stretch of 1.3 leaves -0.1. The cap of increment + period
                // bounds how far the phase can drop.
                phaseOf[j] -= std::min (stretch, s.increment + s.period);
                Bank::Lanes product;
                bank->stepProduct (Z, product);
                // In lockstep the single phase serves both channels; otherwise phase j serves
                // channel j alone.
                for (size_t c = j; c < (inLockstep ? lanes : j + 1); ++c)
                {
                    // Input read linearly Z samples back, between this sample and the previous
                    // one.
                    const float sample = s.heldLevel (h[c] + Z * (previous[c] - h[c]));
                    // Only the jump enters the bank, placed at its fractional instant Z.
                    Bank::addProduct (stepState[c], product, sample - held[c]);
                    held[c] = sample;
                }
            }
        }

        for (size_t c = 0; c < lanes; ++c)
        {
            // Every sample's input difference enters the input bank, so the dry side passes
            // through the same kind of bank as the held staircase.
            Bank::addProduct (inputState[c], weights, h[c] - previous[c]);
            previous[c] = h[c];
        }

#if VOSTREL_STEREO_PAIR_SSE2
        if constexpr (numChannels == 2)
        {
            // Lanes: wet left, wet right, then the input banks' sums (the dry signal less its input).
            const __m128 sums = Bank::outputsPlus (stepState[0], stepState[1], inputState[0], inputState[1],
                                                   _mm_setr_ps (held[0], held[1], 0.0f, 0.0f));
            __m128 wet = sums;
            if (s.blend != 1.0f)
            {
                // Moves the input banks' sums into lanes 0 and 1 and adds each channel's filtered
                // input, which gives the dry signal.
                const __m128 dry =
                    _mm_add_ps (_mm_movehl_ps (sums, sums), _mm_unpacklo_ps (_mm_set_ss (h[0]), _mm_set_ss (h[1])));
                wet = _mm_add_ps (dry, _mm_mul_ps (_mm_set1_ps (s.blend), _mm_sub_ps (sums, dry)));
            }
            _mm_store_ss (channels[0] + i, wet);
            _mm_store_ss (channels[1] + i, _mm_shuffle_ps (wet, wet, _MM_SHUFFLE (1, 1, 1, 1)));
            // Skips the scalar loop below, which works out the same outputs one channel at a time.
            continue;
        }
#endif
        for (size_t c = 0; c < lanes; ++c)
        {
            float wet = Bank::outputPlus (stepState[c], held[c]);
            // At a blend of 1 the dry signal is not needed.
            if (s.blend != 1.0f)
            {
                const float dry = Bank::outputPlus (inputState[c], 0.0f) + h[c];
                wet = dry + s.blend * (wet - dry);
            }
            channels[c][i] = wet;
        }
    }

    for (size_t c = 0; c < lanes; ++c)
    {
        Bank::store (stepState[c], stepBanks[c].state);
        Bank::store (inputState[c], inputBanks[c].state);
        heldValue[c] = held[c];
        previousInput[c] = previous[c];
        cascade.state[c] = sections[c];
        // In lockstep every channel takes the one shared phase, so the phases are still equal for
        // the next block's test.
        phase[c] = phaseOf[inLockstep ? 0 : c];
    }
}
