#pragma once

#include "engine/Lfo.h"
#include "engine/ModulatedDelay.h"
#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/Compressor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** Engine algorithm 4 ("Pizza"): a saturation, compression and tone chain driven by the amount
    (an input trim, then four bands in series on the full-band signal), followed by modulation
    driven by the depth: a two-stage vibrato, a low shelf and, per channel, two pairs of
    low-passes whose cutoffs random-square oscillators throw between 21500 Hz and a lower
    frequency.

    Held by value in ModeEngine and called only from it, on the audio thread; prepare allocates,
    nothing else does. Processes channels 0 and 1 of blocks of at most the prepared size. */
class PizzaAlgorithm
{
public:
    /** One band: gains around a soft clipper, a compressor mixed in parallel by the amount, and a
        nine-filter tone chain whose settings follow the amount. */
    class Band
    {
    public:
        Band() = default;

        void setGains (float preGainDecibels, float postGainDecibels) noexcept;
        void prepare (int sampleRate, int blockSize, int numChannels);
        void reset() noexcept;

        /** Processes channels 0 and 1 in place; channel 0 of amounts holds each sample's amount. */
        void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts) noexcept;

        /** process one sample at a time, the settings following the amount per sample: what
            process does while the amount glides. */
        void processWhileGliding (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts) noexcept;

        /** The clipper at amount a: the polynomial arctangent blended in by a. It is not limited
            to |x| <= 1, so louder samples turn back (and change sign near 2.8 at a = 1). */
        static float clip (float x, float a) noexcept;

    private:
        friend struct StraightforwardForm; // the tests' oracle reads the state directly

        /** Both channels' compressed copy into compressorBuffer, for the gliding form's blend. */
        void compressCopy (const float* left, const float* right, int n) noexcept;
        void updateGains (float a) noexcept;
        void updateFilters (float a) noexcept;

        float attackSeconds = 0.06f;
        float releaseSeconds = 1.0f;
        float thresholdDb = -20.0f;
        float kneeDb = 18.0f;
        float compressionRatio = 1.5f;
        float makeupDb = 0.0f;
        float preGainDb = 0.0f;
        float postGainDb = 0.0f;
        Vostrel::Compressor compressor;
        Vostrel::TwoPoleHighPassFilter<double> highPass;
        std::array<Vostrel::TwoPoleLowPassFilter<float>, 3> lowPasses;
        Vostrel::LowShelfFilter<double> lowShelf;
        std::array<Vostrel::PeakFilter<float>, 4> peaks;
        juce::AudioBuffer<float> compressorBuffer;
        float lastGainAmount = -1.0f;
        float lastFilterAmount = -1.0f;
        float preGain = 1.0f;
        float postGain = 1.0f;
        double sampleRate = 44100.0;
    };

    PizzaAlgorithm();

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;
    void setAmount (float amount) noexcept;
    void setModulationDepth (float depth) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds the random sources (the cutoff oscillators and the delay's oscillators), for
        reproducible tests; production code leaves them randomly seeded. */
    void setSeed (std::int64_t seed) noexcept;

private:
    friend struct StraightforwardForm;

    void processCutoffLowPasses (float* left, float* right, int numSamples) noexcept;
    void followLfo (int lfoIndex, float value) noexcept;
    void setLowPassPair (int lfoIndex, float cutoff, bool onlyOnLargerMove) noexcept;
    bool retuneLowPassPair (int lfoIndex, float value) noexcept;

    std::array<Band, 4> bands;
    juce::SmoothedValue<float> amountSmoother { 0.0f };
    juce::SmoothedValue<float> modulationDepth { 0.0f };
    juce::AudioBuffer<float> amountBuffer;
    ModulatedDelay delay;
    Vostrel::LowShelfFilter<double> lowShelf;
    std::array<Lfo, 4> cutoffLfos;
    std::array<Vostrel::TwoPoleLowPassFilter<float>, 8> lowPasses;
    float lastGainAmount = -1.0f;
    float lastShelfAmount = -1.0f;
    float inputTrim = 1.0f;
    std::array<float, 4> lastLfoValues { -1.0f, -1.0f, -1.0f, -1.0f };

    // The filters hold no readable frequency, so the cutoff each LFO low-pass was last set to is
    // kept here for the slow pairs' 0.1 Hz test.
    std::array<float, 8> lowPassFrequencies {};
    std::array<float, 8> lowPassQs {};
    double sampleRate = 44100.0;
};
