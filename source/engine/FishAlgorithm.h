#pragma once

#include "engine/FilteredModulatedDelay.h"
#include "engine/ModulatedFilterUnit.h"
#include "foundation/dsp/BiquadFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** Engine algorithm 2 ("Fish"): a lo-fi chain. An input trim, a sample-rate and bit-depth
    reducer whose hold rate falls and whose share grows with the amount, a two-pole low-pass pair
    falling from 21500 to 15000 Hz, an output gain, and a chorus whose mix is the depth.

    Held by value in ModeEngine and called only from it, on the audio thread; prepare allocates,
    nothing else does. Processes channels 0 and 1 of blocks of at most the prepared size. */
class FishAlgorithm
{
public:
    /** The amount-driven part: reducer, low-pass pair and output gain. */
    class Stage
    {
    public:
        void prepare (int sampleRate, int blockSize, int numChannels);
        void reset() noexcept;
        void setAmount (float stageAmount) noexcept;
        void setSeed (std::int64_t seed) noexcept;

        /** Processes channels 0 and 1 in place; channel 0 of amounts holds each sample's amount. */
        void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts) noexcept;

    private:
        friend struct StraightforwardForm; // the tests' oracle reads the state directly

        void setReducerTargets() noexcept;
        void followAmount (float amount) noexcept;

        // Fixed settings: output gain (dB at amount 1), the reducer's pre-filter offset, and its
        // hold rate and blend at stage amount 0 and 1.
        static constexpr float outputGainDb = 1.0f, preFilterOctaves = 2.16f;
        static constexpr float holdRateStartHz = 12019.0f, holdRateEndHz = 8143.0f;
        static constexpr float blendStart = 0.0f, blendEnd = 0.4f;
        juce::SmoothedValue<float> amountSmoother { 0.0f };
        ModulatedFilterUnit reducer;
        std::array<Vostrel::TwoPoleLowPassFilter<float>, 2> lowPasses;
        float lastCutoff = 0.0f;
        float outputLevel = 1.0f;
        float lastAmount = -1.0f;
        double sampleRate = 44100.0;
    };

    FishAlgorithm() = default;

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;
    void setAmount (float amount) noexcept;
    void setModulationDepth (float depth) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds the random sources (the reducer's jitter and the chorus oscillators), for
        reproducible tests; production code leaves them randomly seeded. */
    void setSeed (std::int64_t seed) noexcept;

private:
    friend struct StraightforwardForm;

    void trimInput (juce::AudioBuffer<float>& buffer) noexcept;

    Stage stage;
    FilteredModulatedDelay delay;
    juce::AudioBuffer<float> amountBuffer;
    juce::SmoothedValue<float> amountSmoother { 0.0f };
    juce::SmoothedValue<float> modulationDepth { 0.0f };
    float lastGainAmount = -1.0f;
    float lastGainDepth = -1.0f;
    float inputTrim = 1.0f;
};
