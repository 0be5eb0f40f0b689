#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/LowPassBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The output chain both engines end with: a twentieth-order low-pass, a gentle peak that
    follows the low-pass cutoff near the top of the band, and a fourth-order high-pass computed
    in double precision. Every cutoff glides to a new target over 25 ms; the peak is held under
    Nyquist like the bank's sections.

    Audio thread only, owned by one engine. prepare allocates; nothing else does. Works on two
    channels. */
class GlidingOutputChain
{
public:
    GlidingOutputChain();

    /** Sets the ramps' length for the rate, configures every section and clears its state. */
    void prepare (int sampleRate, int blockSize);

    /** Clears the filter states; the low-pass and peak ramps jump to their targets, the
        high-pass ramp goes on. */
    void reset() noexcept;

    /** The low-pass cutoff (which the peak follows) and the high-pass cutoff to glide to; until
        this is called they are defaultLowPassHz and defaultHighPassHz, which every block starts by
        gliding towards, so the first block after the first prepare glides from the construction
        values. */
    void setTargets (float lowPassHz, float highPassHz) noexcept;

    static constexpr float defaultLowPassHz = 21500.0f, defaultHighPassHz = 10.0f;

    /** Filters a stereo block in place: sample by sample while a cutoff glides, then section by
        section with the states in registers once every ramp has arrived. */
    void process (float* left, float* right, int numSamples) noexcept;

private:
    friend struct StraightforwardForm; // the tests' oracle runs every sample through the glide

    /** One sample with the ramps' next values, whatever the ramps do. */
    void processWhileGliding (float& left, float& right) noexcept;
    void followTargets() noexcept;
    bool glides() const noexcept;
    void useSettings (float lowPassHz, float peakHz, float highPassHz) noexcept;
    void setPeakFrequency (float hz) noexcept;
    void setHighPassFrequency (float hz) noexcept;

    static constexpr float peakQ = 1.25f, peakGainDb = 1.25f;
    static constexpr double highPassQ1 = 0.5411961, highPassQ2 = 1.306563;
    static constexpr float initialCutoffHz = 20000.0f;

    LowPassBank lowPass { initialCutoffHz };
    Vostrel::PeakFilter<float> peak;
    Vostrel::TwoPoleHighPassFilter<double> highPass1, highPass2;
    juce::SmoothedValue<float> lowPassCutoff { initialCutoffHz }, peakFrequency { initialCutoffHz };
    juce::SmoothedValue<float> highPassCutoff { 20.0f };
    float lowPassTarget = defaultLowPassHz, highPassTarget = defaultHighPassHz;

    // The settings the sections were last given: the bank's cutoff, and the frequencies the peak
    // (after the Nyquist guard) and the high-pass sections were last computed for.
    float lowPassCutoffInUse = initialCutoffHz;
    float peakFrequencyInUse = -1.0f;
    double highPassFrequencyInUse = -1.0;
    double sampleRate = 44100.0;
};
