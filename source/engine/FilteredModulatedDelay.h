#pragma once

#include <cstdint>

#include "engine/Lfo.h"
#include "engine/RingDelay.h"
#include "foundation/dsp/BiquadFilter.h"

#include <juce_dsp/juce_dsp.h>

/** Chorus unit of the effect engine: per channel a delay line read at a position swept by a slow
    cosine, the wet signal low-passed, raised by 2.25 dB and mixed into the dry signal by a
    smoothed mix, the sum through a high shelf that cuts the top more the larger the mix. Both
    channels read with the same delay; the right channel's wet signal is added inverted, so the
    mono fold-down keeps only the dry signal.

    Held by value by its owner; prepare allocates, everything else runs on the audio thread
    without allocating. Limits (asserted in debug builds, never passed by the owners): prepare
    with at least two channels; blocks of at least two channels (only 0 and 1 are processed). */
class FilteredModulatedDelay
{
public:
    FilteredModulatedDelay();

    /** Seeds both oscillators (lfoLeft with seed, lfoRight with seed + 1); see Lfo::setSeed. */
    void setSeed (juce::int64 seed) noexcept;

    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Clears the signal state; a running mix ramp stops where it stands. */
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;

    /** Wet proportion, normally 0..1 (not limited). */
    void setMix (float value, bool immediately) noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    friend struct StraightforwardForm; // the tests' oracle reads the state directly

    static constexpr int chunkLength = 64;
    float delayFor (float sweep) const noexcept;
    void setShelf (float mixValue) noexcept;

    static constexpr float wetGain = 1.2956867f; // +2.25 dB
    static constexpr float shelfFrequency = 5000.0f, shelfQ = 0.19f, shelfDbPerMix = -4.0f;
    static constexpr float lowPassFrequency = 3750.0f, lowPassQ = 0.71f;
    // The sweep: oscillator rate (Hz), depth and shortest delay (ms).
    static constexpr float modRate = 0.5f, modDepthMs = 8.0f, baseDelayMs = 10.0f;

    Lfo lfoLeft;
    Lfo lfoRight;
    float phase = 0.0f;
    RingDelay delayLeft;
    RingDelay delayRight;
    float sampleRate = 44100.0f;
    float lastMix = 1.0f;
    juce::SmoothedValue<float> mix { 1.0f };
    Vostrel::TwoPoleLowPassFilter<float> wetLowPass;
    Vostrel::HighShelfFilter<float> highShelf;
};
