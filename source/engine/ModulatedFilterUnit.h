#pragma once

#include "engine/ComplexModeBank.h"
#include "engine/PreFilterCascade.h"
#include "foundation/dsp/BiquadFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <limits>
#include <vector>

/** Sample-rate and bit-depth reducer of the effect engine. It takes a new sample of its
    low-pass filtered input at an adjustable hold rate, optionally quantises it, holds it, and
    renders the staircase band-limited: every jump of the held value enters a bank of complex
    modes at its exact, fractional instant. A second bank carries the filtered input itself so
    that the blend mixes two equally band-limited and equally delayed signals. A random jitter
    stretches the hold periods. Below 44100 Hz the unit passes audio through unchanged.

    Held by value by its owner; prepare allocates (banks, per-channel state), process runs on the
    audio thread and allocates nothing.

    Jitter: each unit draws from a generator of its own, once per sample, shared by all channels,
    so units on different audio threads never share generator state. The generator is seeded
    randomly on construction; tests call setSeed (production code never does) to repeat a run.

    Limits (asserted in debug builds, never passed by the owners): at most two channels and no
    more than were prepared; the hold rate stays above 0 and the jitter at 0 or above; a bit depth
    of exactly 0 on the first sample after reset leaves the quantiser at its previous values. */
class ModulatedFilterUnit
{
public:
    ModulatedFilterUnit();

    /** Replaces the jitter generator's seed. */
    void setSeed (juce::int64 seed) noexcept;

    /** The block size plays no part; ends with reset. */
    void prepare (int sampleRate, int blockSize, int numChannels);

    /** Clears all signal state; the smoothed settings keep their values. */
    void reset() noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Bits; at 16 and above nothing is quantised. */
    void setBitDepth (float value, bool immediately) noexcept;
    /** Hz at which new samples are taken; above 0. */
    void setHoldRate (float value, bool immediately) noexcept;
    /** 1 gives the reduced signal alone, 0 the band-limited input alone. */
    void setBlend (float value, bool immediately) noexcept;
    /** 0 or more; stretches each hold by up to (1 + jitter) at random. */
    void setJitter (float value, bool immediately) noexcept;
    /** Octaves by which the pre-filter cutoff moves from its place relative to the hold rate. */
    void setPreFilterOffset (float value, bool immediately) noexcept;

    static constexpr int numPreFilters = 12;

private:
    friend struct StraightforwardForm; // the tests' oracle reads the state directly

    struct SampleSettings;

    template <bool preFiltered, int numChannels, bool inLockstep>
    void processSamples (float* const* channels, int numSamples) noexcept;
    template <bool preFiltered>
    void processSamples (float* const* channels, int numChannels, int numSamples) noexcept;
    void preFilterBlock (float* const* channels, int numChannels, int numSamples) noexcept;
    bool preFilterSteady() const noexcept;
    bool stereoInLockstep (int numChannels) const noexcept;
    SampleSettings settingsFor (float blendNow, float jitterNow, float bits) noexcept;
    void updateRateAndCutoff (float rate, float offsetOctaves) noexcept;
    void updateQuantiser (float bits) noexcept;

    int sampleRate = 44100;
    float rateScale = 1.0f;
    float holdRatio = 1.0f;
    float maxCutoff = 21550.0f;
    juce::SmoothedValue<float> bitDepth { 16.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> holdRate { 44100.0f };
    juce::SmoothedValue<float> blend { 1.0f };
    juce::SmoothedValue<float> preFilterOffset { 0.0f };
    float lastOffset = std::numeric_limits<float>::max();
    float lastRate = -1.0f;
    float cutoffFactor = 1.0f;
    float lastBitDepth = 0.0f;
    float levels = 65536.0f;
    float quantStep = 2.0f / 65536.0f;
    float ratioInUse = -1.0f, period = 1.0f, increment = 1.0f; // of holdRatio, recomputed when it moves
    juce::SmoothedValue<float> jitter { 0.0f };
    float jitterRandom = 0.0f;
    double sampleRateD = 44100.0;
    PreFilterCascade<numPreFilters> cascade;
    std::vector<float> phase, heldValue, previousInput;
    std::vector<ComplexModeBank> stepBanks, inputBanks;
    juce::Random jitterGenerator;
};
