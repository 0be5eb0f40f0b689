#pragma once

#include <cstdint>

#include "engine/Lfo.h"
#include "engine/LfoLanes.h"
#include "engine/RingDelay.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Vibrato unit of the effect engine: two modulated delay stages in series, each a short delay
    line per channel whose read position its own oscillator sweeps between half and all of the
    stage depth. Wet only: it bends the pitch back and forth.

    The owner configures it through the public members (flags, the four smoothed settings, the
    oscillators' wander and smoothing setters) and calls prepare, reset and process. The
    oscillators' rates are not set by the owner: process copies lfo1Rate and lfo2Rate into them
    every sample. prepare allocates; process runs on the audio thread without allocating.
    Limit (asserted in debug builds): a block has no more channels than were prepared. */
class ModulatedDelay
{
public:
    ModulatedDelay();

    /** Seeds lfo1 with seed and lfo2 with seed + 1; see Lfo::setSeed. */
    void setSeed (juce::int64 seed) noexcept;

    /** Lines of 20 ms per channel and stage; ramps of 50 ms (rates), 500 ms (depth1Ms) and
        100 ms (depth2Ms); ends with reset. */
    void prepare (double sampleRate, int blockSize, int numChannels);

    /** Clears the lines and the oscillators; the smoothed settings jump to their targets. */
    void reset() noexcept;
    /** Lfo::repeatReset for every oscillator that reset renews. */
    void repeatReset (std::uint64_t times) noexcept;

    /** Every channel of the block in place; shape is the Lfo shape of both oscillators. */
    void process (juce::AudioBuffer<float>& buffer, int shape) noexcept;

    // For an owner that runs the oscillators of several units as one group of LfoLanes: the
    // oscillators never see the audio, so their values may be worked out before the block runs.

    /** True while neither lfo1Rate nor lfo2Rate ramps: then a block's oscillator values are
        those of the oscillators' own block calls, which lanes may stand in for. */
    bool oscillatorRatesHeld() const noexcept;

    /** Brings the oscillators' rates up to lfo1Rate and lfo2Rate as process does, and describes
        the enabled stages' oscillators as lanes writing into values1 and values2. Returns the
        number of lanes written (0 to 2). Only while oscillatorRatesHeld. */
    int oscillatorLanes (int shape, float* values1, float* values2, LfoLanes::Lane* lanes) noexcept;

    /** process, with the oscillators' outputs of the block already in values1 and values2 (as
        the lanes of oscillatorLanes left them). */
    void processWithOscillators (juce::AudioBuffer<float>& buffer, const float* values1, const float* values2) noexcept;

    Lfo lfo1;
    Lfo lfo2;
    std::vector<RingDelay> stage1Lines;
    std::vector<RingDelay> stage2Lines;
    bool stage1Enabled = true;
    bool stage2Enabled = true;
    /** Channel 1 reads with the mirrored oscillator value (longest delay where channel 0 has its
        shortest). */
    bool mirrorRight = false;
    float sampleRate = 44100.0f;
    juce::SmoothedValue<float> lfo1Rate { 0.0f };
    juce::SmoothedValue<float> depth1Ms { 0.0f };
    juce::SmoothedValue<float> lfo2Rate { 0.0f };
    juce::SmoothedValue<float> depth2Ms { 0.0f };

private:
    static constexpr int chunkLength = 64;
    struct Chunk;
    void fillChunk (Chunk& chunk, int numSamples, int shape, const float* values1, const float* values2) noexcept;
    void run (juce::AudioBuffer<float>& buffer, int shape, const float* values1, const float* values2) noexcept;
    template <bool stage1, bool stage2, bool mirror>
    void runLines (float* samples, size_t channel, const Chunk& chunk, int numSamples) noexcept;
    template <bool stage1, bool stage2>
    void runLinePairs (float* left, float* right, const Chunk& chunk, int numSamples) noexcept;
    bool linesInLockstep() const noexcept;
};
