#pragma once

#include "engine/ModulatedDelay.h"
#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/SmoothedGain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** Engine algorithm 0 ("Egg"): four tone stages in series whose high-passes rise, low-passes
    fall and gains grow with their share of the amount, a quadratic shaper before the last stage,
    a vibrato delay driven by the modulation depth, a fixed output low-pass and a trim that falls
    by up to 5 dB with the amount.

    Held by value in ModeEngine and called only from it, on the audio thread; prepare allocates,
    nothing else does. Processes channels 0 and 1 of blocks of at most the prepared size. */
class EggAlgorithm
{
public:
    /** One tone stage: peak, high shelf, high-pass and low-pass, then a gain, all following the
        stage's own smoothed share of the amount. */
    class Stage
    {
    public:
        struct Settings
        {
            float gainDb;
            float lowPassEndHz, lowPassEndQ;
            float highPassEndHz, highPassEndQ;
            float peakHz, peakQ, peakGainDb;
            float shelfHz, shelfQ, shelfGainDb;
            bool peakEnabled, shelfEnabled, highPassFourthRoot;
        };

        explicit Stage (const Settings& settings) noexcept;

        void prepare (int sampleRate, int blockSize, int numChannels);
        void reset() noexcept;
        void setAmount (float stageAmount) noexcept;
        void process (juce::AudioBuffer<float>& buffer) noexcept;

        /** process one sample at a time, the settings following the amount per sample: what
            process does while the amount glides. */
        void processWhileGliding (juce::AudioBuffer<float>& buffer) noexcept;

    private:
        void updateSettings (float a) noexcept;

        Settings settings;
        juce::SmoothedValue<float> amountSmoother { 0.0f };
        Vostrel::TwoPoleHighPassFilter<double> highPass;
        Vostrel::TwoPoleLowPassFilter<float> lowPass;
        Vostrel::PeakFilter<float> peak;
        Vostrel::HighShelfFilter<float> shelf;
        float lastAmount = -1.0f;
        float lastGain = 1.0f;
        double sampleRate = 44100.0;
    };

    EggAlgorithm();

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;
    void setAmount (float amount) noexcept;
    void setModulationDepth (float depth) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds the random sources (the delay's oscillators), for reproducible tests. */
    void setSeed (juce::int64 seed) noexcept;

    static const std::array<Stage::Settings, 4> stageSettings;

private:
    friend struct StraightforwardForm; // the tests' oracle reads the state directly

    float modulationDepth = 0.0f;
    juce::AudioBuffer<float> amountBuffer;
    juce::SmoothedValue<float> amountSmoother { 0.0f };
    std::array<Stage, 4> stages;
    SmoothedGain trimGain;
    ModulatedDelay delay;
    Vostrel::TwoPoleLowPassFilter<float> outputLowPass;
};
