#pragma once

#include "engine/Lfo.h"
#include "engine/LfoLanes.h"
#include "engine/ModulatedDelay.h"
#include "engine/ModulatedFilterUnit.h"
#include "engine/StereoWidth.h"
#include "foundation/dsp/BiquadFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** Engine algorithm 3 ("Mushroom"): a modulation and degradation chain. The depth drives a 26 Hz
    tremolo whose depth wanders, random level movements (common and per channel) and the stage
    delays; the amount drives four stages in series (each an optional vibrato, an equaliser, an
    optional width reduction and a gain), the sample-rate reducer after stage 0 and a quadratic
    shaper with a sweeping high-pass before stage 3.

    Held by value in ModeEngine and called only from it, on the audio thread; prepare allocates,
    nothing else does. Processes channels 0 and 1 of blocks of at most the prepared size. */
class MushroomAlgorithm
{
public:
    /** One stage: an optional vibrato, peak (and a second peak), high shelf, an optional width
        reduction and a gain, each following the smoothed amount or the stage's share of it. */
    class Stage
    {
    public:
        struct Settings
        {
            bool delayEnabled, mirrorRight;
            float gainDb, widthSetting;
            float peakHz, peakQ, peakGainDb;
            float peak2Hz, peak2Q, peak2GainDb;
            float shelfHz, shelfQ, shelfGainDb;
            float delayDepth1Ms, delayDepth2Ms;
        };

        explicit Stage (const Settings& settings) noexcept;

        void prepare (int sampleRate, int blockSize, int numChannels);
        void reset() noexcept;
        void repeatReset (std::uint64_t times) noexcept;
        void setAmountShare (float share) noexcept { amountShare = share; }
        void setDepthShare (float share) noexcept { depthShare = share; }
        void setSeed (std::int64_t seed) noexcept;

        /** Describes the vibrato's oscillators as lanes writing into values1 and values2, for
            the owner to run with other stages' before the chain; the next process then reads
            them. Returns the number of lanes: 0 without a vibrato or while its rates ramp. */
        int vibratoLanes (float* values1, float* values2, LfoLanes::Lane* lanes) noexcept;

        /** Processes channels 0 and 1 in place; channel 0 of amounts holds each sample's amount,
            which no longer changes from sample amountSteadyFrom on. */
        void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts, int amountSteadyFrom) noexcept;

    private:
        friend struct StraightforwardForm; // the tests' oracle reads the state directly

        void setEqualisers (float amount) noexcept;
        void equalise (float* left, float* right, const float* amount, int numSamples, int steadyFrom, bool withGain) noexcept;
        void applyGain (float* left, float* right, const float* amount, int numSamples, int steadyFrom) noexcept;
        void updateGain (float amount) noexcept;

        Settings settings;
        float amountShare = 0.0f;
        float depthShare = 0.0f;
        ModulatedDelay delay;
        const float* vibratoValues[2] {}; // from vibratoLanes, for the next process
        Vostrel::PeakFilter<float> peak, peak2;
        Vostrel::HighShelfFilter<float> shelf;
        StereoWidth stereoWidth;
        float lastEqAmount = -1.0f;
        float lastGainAmount = -1.0f;
        float stageGain = 1.0f;
        float peakHzInUse, peak2HzInUse, shelfHzInUse; // the corners, held under Nyquist
    };

    MushroomAlgorithm();

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;
    void setAmount (float amount) noexcept;
    void setModulationDepth (float depth) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds the random sources (every oscillator and the reducer's jitter), for reproducible
        tests; production code leaves them randomly seeded. */
    void setSeed (std::int64_t seed) noexcept;

    static const std::array<Stage::Settings, 4> stageSettings;

private:
    friend struct StraightforwardForm;

    void modulateLevels (float* left, float* right, int numSamples) noexcept;
    void setReducerTargets (float amountTarget) noexcept;
    void setShaper (float amount) noexcept;
    void shapeAndHighPass (float* left, float* right, int numSamples) noexcept;
    int amountSteadyFrom = 0; // of the block in amountBuffer

    std::array<Stage, 4> stages;
    juce::AudioBuffer<float> amountBuffer, depthBuffer;
    juce::AudioBuffer<float> vibratoBuffer; // two channels per stage with a vibrato
    juce::SmoothedValue<float> tremoloDepth { 0.0f };
    Lfo tremoloLfo;
    Lfo tremoloDepthLfo;
    ModulatedFilterUnit reducer;
    Lfo levelDepthLfo;
    Lfo leftLevelLfo, rightLevelLfo;
    Lfo levelRateLfo;
    Lfo levelLfo;
    Vostrel::TwoPoleHighPassFilter<double> outputHighPass;
    juce::SmoothedValue<float> amountSmoother { 0.0f };
    juce::SmoothedValue<float> depthSmoother { 0.0f };
    float lastShaperAmount = -1.0f;
    float offsetScale = 0.5f;
    float shaperRoot = 1.0f;
    float rateAtZero = 22000.0f, rateAtOne = 16093.0f;
    float blendAtZero = 0.0f, blendAtOne = 0.3f;
};
