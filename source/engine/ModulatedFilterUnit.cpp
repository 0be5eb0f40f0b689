#include "engine/ModulatedFilterUnit.h"

#include <array>
#include <cmath>
#include <type_traits>

namespace
{
constexpr float referenceRate = 44100.0f;
constexpr float preFilterQ = 0.79f;

// Nearest integer, halves away from zero, for x >= 0; values from 2^23 on are integers already.
inline float roundHalfUp (float x) noexcept
{
    if (! (x < 8388608.0f))
        return x;
    const float t = (float) (int) x;
    return x - t >= 0.5f ? t + 1.0f : t;
}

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
    rateScale = referenceRate / (float) newSampleRate;
    maxCutoff = std::min (0.5f * (float) newSampleRate - 500.0f, 21550.0f);

    for (auto* channelState : { &phase, &heldValue, &previousInput })
        channelState->assign ((size_t) numChannels, 0.0f);

    for (auto* banks : { &stepBanks, &inputBanks })
    {
        banks->clear();
        banks->reserve ((size_t) numChannels);
        for (int c = 0; c < numChannels; ++c)
            banks->emplace_back ((float) newSampleRate);
    }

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
    const bool rateChanged = rate != lastRate;
    if (rateChanged)
        holdRatio = juce::jmin (std::max (rate * rateScale, 1.0f), referenceRate);

    if (offsetOctaves != lastOffset)
        cutoffFactor = std::exp2 (offsetOctaves - 0.24f);

    if (rateChanged || offsetOctaves != lastOffset)
    {
        float cutoff = cutoffFactor * rate;
        cutoff = cutoff < 0.001f ? 0.001f : std::min (cutoff, maxCutoff);
        cutoff = (float) std::min ((double) cutoff, 0.5 * sampleRateD - 50.0);
        cascade.setCutoff (cutoff, preFilterQ);
    }

    lastOffset = offsetOctaves;
    lastRate = rate;
}

void ModulatedFilterUnit::updateQuantiser (float bits) noexcept
{
    lastBitDepth = bits;
    levels = std::exp2 (bits);
    quantStep = levels > 0.0f ? 2.0f / levels : 1.0f;
}

void ModulatedFilterUnit::process (juce::AudioBuffer<float>& buffer) noexcept
{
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
            processStereoInLockstep (channels[0], channels[1], n);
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
    return ! holdRate.isSmoothing() && ! preFilterOffset.isSmoothing() && holdRate.getTargetValue() == lastRate
           && preFilterOffset.getTargetValue() == lastOffset;
}

bool ModulatedFilterUnit::stereoInLockstep (int numChannels) const noexcept
{
    // Equal phases stay equal: both channels take the same increment and the same jitter, so
    // they take their samples at the same instants.
    return VOSTREL_STEREO_PAIR_SSE2 && numChannels == 2 && phase[0] == phase[1] && ! blend.isSmoothing() && ! jitter.isSmoothing()
           && ! bitDepth.isSmoothing();
}

void ModulatedFilterUnit::processStereoInLockstep (float* left, float* right, int numSamples) noexcept
{
#if VOSTREL_STEREO_PAIR_SSE2
    // Settings held for the block (the pre-filter steady, so the hold rate and cutoff too), one
    // phase for both channels, and every step's phasor products worked out once for both.
    using Bank = ComplexModeBank;
    if (numSamples == 0)
        return;
    const float G = blend.getTargetValue(), J = jitter.getTargetValue(), D = bitDepth.getTargetValue();
    jassert (D != 0.0f || lastBitDepth != 0.0f);
    if (D != lastBitDepth)
        updateQuantiser (D);
    const float Q = std::max (referenceRate / holdRatio, 1.0f), a = 1.0f / Q;
    const float S = D < 2.0f ? 0.5f * D : 1.0f;
    const bool quantise = D < 16.0f;
    const float step = quantStep;
    const auto quantised = [&] (float s) {
        const float q = roundHalfUp (std::abs (s) / step) * step;
        return juce::jlimit (-4.0f, 4.0f, s >= 0.0f ? q : -q) * S;
    };

    const Bank& bank = stepBanks[0]; // every bank of the unit is built alike
    const auto rotation = Bank::load (bank.getPhasorRow (bank.resolution)), weights = Bank::load (bank.getStepWeights());
    auto stepLeft = Bank::load (stepBanks[0].state), stepRight = Bank::load (stepBanks[1].state);
    auto inputLeft = Bank::load (inputBanks[0].state), inputRight = Bank::load (inputBanks[1].state);
    float p = phase[0];
    float heldLeft = heldValue[0], heldRight = heldValue[1];
    float previousLeft = previousInput[0], previousRight = previousInput[1];
    const __m128 blendBy = _mm_set1_ps (G);

    for (int i = 0; i < numSamples; ++i)
    {
        jitterRandom = jitterGenerator.nextFloat();
        const float g = J > 0.0f ? 1.0f + J * jitterRandom : 1.0f;
        const float hLeft = left[i], hRight = right[i];

        Bank::rotate (stepLeft, rotation);
        Bank::rotate (stepRight, rotation);
        Bank::rotate (inputLeft, rotation);
        Bank::rotate (inputRight, rotation);

        p += a;
        if (p >= 1.0f)
        {
            const float Z = (p - 1.0f) * Q;
            float sLeft = hLeft + Z * (previousLeft - hLeft);
            float sRight = hRight + Z * (previousRight - hRight);
            if (quantise)
            {
                sLeft = quantised (sLeft);
                sRight = quantised (sRight);
            }
            p -= std::min (g, a + Q);
            const auto product = bank.stepProduct (Z);
            Bank::addProduct (stepLeft, product, sLeft - heldLeft);
            Bank::addProduct (stepRight, product, sRight - heldRight);
            heldLeft = sLeft;
            heldRight = sRight;
        }

        Bank::addProduct (inputLeft, weights, hLeft - previousLeft);
        Bank::addProduct (inputRight, weights, hRight - previousRight);
        previousLeft = hLeft;
        previousRight = hRight;

        // Lanes: wet left, wet right, then the input banks' sums (the dry signal less its input).
        const __m128 sums =
            Bank::outputsPlus (stepLeft, stepRight, inputLeft, inputRight, _mm_setr_ps (heldLeft, heldRight, 0.0f, 0.0f));
        __m128 wet = sums;
        if (G != 1.0f)
        {
            const __m128 dry = _mm_add_ps (_mm_movehl_ps (sums, sums), _mm_unpacklo_ps (_mm_set_ss (hLeft), _mm_set_ss (hRight)));
            wet = _mm_add_ps (dry, _mm_mul_ps (blendBy, _mm_sub_ps (sums, dry)));
        }
        _mm_store_ss (left + i, wet);
        _mm_store_ss (right + i, _mm_shuffle_ps (wet, wet, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    Bank::store (stepLeft, stepBanks[0].state);
    Bank::store (stepRight, stepBanks[1].state);
    Bank::store (inputLeft, inputBanks[0].state);
    Bank::store (inputRight, inputBanks[1].state);
    phase[0] = phase[1] = p;
    heldValue[0] = heldLeft;
    heldValue[1] = heldRight;
    previousInput[0] = previousLeft;
    previousInput[1] = previousRight;
#else
    juce::ignoreUnused (left, right, numSamples);
#endif
}

void ModulatedFilterUnit::preFilterBlock (float* const* channels, int numChannels, int numSamples) noexcept
{
    // State and coefficients in locals: they have no address the buffer could alias, so they
    // need not go to memory after every store into the buffer.
    using Cascade = PreFilterCascade<numPreFilters>;
    const auto k = cascade.coefficients();
    auto left = cascade.state[0], right = cascade.state[1];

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

    cascade.state[0] = left;
    cascade.state[1] = right;
}

template <bool preFiltered>
void ModulatedFilterUnit::processSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    // A channel count known to the compiler lets it interleave the two channels' work.
    if (numChannels == 2)
        processSamples<preFiltered, 2> (channels, numSamples);
    else if (numChannels == 1)
        processSamples<preFiltered, 1> (channels, numSamples);
    else
        processSamples<preFiltered, 0> (channels, numSamples);
}

template <bool preFiltered, int numChannels>
void ModulatedFilterUnit::processSamples (float* const* channels, int numSamples) noexcept
{
#if VOSTREL_STEREO_PAIR_SSE2
    // The bank states in registers for the block (a channel count known to the compiler).
    using State = std::conditional_t<numChannels == 0, ComplexModeBank::ModeValues, ComplexModeBank::Lanes>;
    const auto load = [] (const ComplexModeBank::ModeValues& v) {
        if constexpr (numChannels == 0)
            return v;
        else
            return ComplexModeBank::load (v);
    };
    const auto store = [] (const State& from, ComplexModeBank::ModeValues& to) {
        if constexpr (numChannels == 0)
            to = from;
        else
            ComplexModeBank::store (from, to);
    };
#else
    using State = ComplexModeBank::ModeValues;
    const auto load = [] (const State& v) { return v; };
    const auto store = [] (const State& from, State& to) { to = from; };
#endif
    State stepState[2] {}, inputState[2] {};
    float phaseOf[2] {}, held[2] {}, previous[2] {};
    PreFilterCascade<numPreFilters>::ChannelState sections[2] { cascade.state[0], cascade.state[1] };
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        stepState[c] = load (stepBanks[ch].state);
        inputState[c] = load (inputBanks[ch].state);
        phaseOf[c] = phase[ch];
        held[c] = heldValue[ch];
        previous[c] = previousInput[ch];
    }

    float ratioInUse = -1.0f;
    float period = 1.0f, increment = 1.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float G = blend.getNextValue();
        const float J = jitter.getNextValue();
        const float R = holdRate.getNextValue();
        updateRateAndCutoff (R, preFilterOffset.getNextValue());

        jitterRandom = jitterGenerator.nextFloat();

        const float D = bitDepth.getNextValue();
        jassert (D != 0.0f || lastBitDepth != 0.0f);
        if (D != lastBitDepth)
            updateQuantiser (D);

        if (holdRatio != ratioInUse)
        {
            ratioInUse = holdRatio;
            period = std::max (referenceRate / holdRatio, 1.0f);
            increment = 1.0f / period;
        }
        const float Q = period, a = increment;
        const float S = D < 2.0f ? 0.5f * D : 1.0f;
        const bool quantise = D < 16.0f;
        const float g = J > 0.0f ? 1.0f + J * jitterRandom : 1.0f;
        const float step = quantStep;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto ch = (size_t) c;
            float h = channels[c][i];
            if constexpr (! preFiltered)
                h = PreFilterCascade<numPreFilters>::processSample (cascade.coefficients(), sections[c], h);

            const auto& stepBank = stepBanks[ch];
            const auto& inputBank = inputBanks[ch];
            stepBank.advance (stepState[c]);
            inputBank.advance (inputState[c]);

            phaseOf[c] += a;
            if (phaseOf[c] >= 1.0f)
            {
                const float Z = (phaseOf[c] - 1.0f) * Q;
                float s = h + Z * (previous[c] - h);

                if (quantise)
                {
                    const float q = roundHalfUp (std::abs (s) / step) * step;
                    s = juce::jlimit (-4.0f, 4.0f, s >= 0.0f ? q : -q) * S;
                }

                phaseOf[c] -= std::min (g, a + Q);
                stepBank.addStep (stepState[c], s - held[c], Z);
                held[c] = s;
            }

            inputBank.addStepNow (inputState[c], h - previous[c]);
            previous[c] = h;

            float wet = ComplexModeBank::outputPlus (stepState[c], held[c]);
            if (G != 1.0f)
            {
                const float dry = ComplexModeBank::outputPlus (inputState[c], 0.0f) + h;
                wet = dry + G * (wet - dry);
            }
            channels[c][i] = wet;
        }
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        store (stepState[c], stepBanks[ch].state);
        store (inputState[c], inputBanks[ch].state);
        phase[ch] = phaseOf[c];
        heldValue[ch] = held[c];
        previousInput[ch] = previous[c];
        cascade.state[ch] = sections[c];
    }
}
