#pragma once

#include "engine/FilteredModulatedDelay.h"
#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/Compressor.h"
#include "foundation/dsp/EnvelopeFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** Engine algorithm 1 ("Chicken"): an envelope-driven high shelf, four serial saturation and
    compression bands with level trims between them that follow the amount, and a chorus whose
    wet mix is the modulation depth.

    Held by value in ModeEngine and called only from it, on the audio thread; prepare allocates,
    nothing else does. Processes channels 0 and 1 of blocks of at most the prepared size. */
class ChickenAlgorithm
{
public:
    /** One band: the signal blended with its compressed copy, two shelves, an asymmetric shaper,
        a 10 Hz high-pass, a soft clipper and a gain, all scaled by the smoothed amount. */
    class Band
    {
    public:
        void prepare (int sampleRate, int blockSize, int numChannels);
        void reset() noexcept;
        void process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amountBuffer) noexcept;

        /** The two curves of the band, exposed for the tests. */
        static float shape (float x) noexcept;
        static float clip (float x) noexcept;

    private:
        friend struct StraightforwardForm; // the tests' oracle reads the state directly

        void compressCopy (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
        void processWhileGliding (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amountBuffer) noexcept;
        void updateSettings (float a) noexcept;

        juce::AudioBuffer<float> workBuffer;
        Vostrel::Compressor compressor;
        Vostrel::TwoPoleHighPassFilter<double> highPass;
        Vostrel::LowShelfFilter<double> lowShelf;
        Vostrel::HighShelfFilter<float> highShelf;
        float lastAmount = -1.0f;
        float lastGain = 1.0f;
        float highShelfHz = 7750.0f;
    };

    ChickenAlgorithm() = default;

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;
    void setAmount (float amount) noexcept;
    void setModulationDepth (float depth) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds the random sources (the chorus oscillators), for reproducible tests. */
    void setSeed (juce::int64 seed) noexcept;

    /** The three amount trims in dB at smoothed amount a. */
    static float trim1Db (float a) noexcept;
    static float trim2Db (float a) noexcept;
    static float trim3Db (float a) noexcept;

private:
    friend struct StraightforwardForm;

    float trimGainFor (int index, float a, float (*trimDb) (float)) noexcept;
    void applyTrim (juce::AudioBuffer<float>& buffer, int index, float (*trimDb) (float), bool steady) noexcept;

    juce::SmoothedValue<float> amountSmoother { 0.0f };
    float modulationDepth = 0.0f;
    std::array<Band, 4> bands;
    FilteredModulatedDelay delay;
    Vostrel::LowShelfFilter<double> lowShelf;
    juce::AudioBuffer<float> amountBuffer;
    juce::AudioBuffer<float> depthBuffer;
    juce::AudioBuffer<float> detectorBuffer; // the fast form's detector levels, then shelf gains
    Vostrel::HighShelfFilter<float> dynamicShelf;
    Vostrel::TwoPoleHighPassFilter<double> sidechainHighPass;
    EnvelopeFollower envelope;
    std::array<float, 3> trimAmounts { -1.0f, -1.0f, -1.0f };
    std::array<float, 3> trimGains { 1.0f, 1.0f, 1.0f };
    float depthGain = 1.0f;

    // The settings the shelves and the depth trim were last computed for.
    float dynamicShelfGainDb = 0.0f;
    Vostrel::HighShelfFilter<float>::Angle dynamicShelfAngle {};
    double lowShelfGainDb = 0.0;
    float depthGainFor = -1.0f;
};
