#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <memory>

/** Per-sample modulation oscillator of the effect engine: nine numbered shapes, a slow random
    wander on top, and smoothed depth, offset and output smoothing. It runs on its own phase
    (advanced by the smoothed rate) or on a phase the caller passes at each call, so that an owner
    can drive several oscillators from one phase of its own.

    Held by value by its owner and used on the audio thread only; the constructor builds the
    tables (it allocates), nothing else does.

    Seeding: every oscillator seeds its generator randomly when it is constructed, and production
    code leaves it so. Tests call setSeed to make the random shapes, the wander and the draws of
    reset repeatable; the seed applies from the next draw, so call it before prepare (or call
    reset afterwards) to make every draw repeatable. */
class Lfo
{
public:
    static constexpr int tableSize = 8192;

    /** The phase argument that selects the oscillator's own phase; any value outside 0..1 does. */
    static constexpr float ownPhase = -1.0f;

    Lfo();
    Lfo (const Lfo&) = delete;
    Lfo& operator= (const Lfo&) = delete;
    Lfo (Lfo&&) noexcept = default;
    Lfo& operator= (Lfo&&) noexcept = default;

    /** Replaces the random seed; see the class note. */
    void setSeed (juce::int64 seed) noexcept;

    /** Ramp lengths of the settings become 50 ms; ends with reset. blockSize is not used. */
    void prepare (int sampleRate, int blockSize);

    /** Fresh random levels, phase 0, wander and smoothing state cleared, ramps at their targets. */
    void reset() noexcept;

    /** What `times` further resets do to an oscillator that has not run since its last reset:
        only its random draws move on. */
    void repeatReset (std::uint64_t times) noexcept;

    /** The next output sample for shape 1..9 (any other number gives a shape value of 0).
        phaseArgument in 0..1 (inclusive) is an external phase and leaves the own phase alone;
        any other value (pass ownPhase) uses and advances the own phase. */
    float getNextValue (int shape, float phaseArgument) noexcept;

    /** n outputs on the own phase: the values, state and random draws of n calls of
        getNextValue (shape, ownPhase) in a row, with the state held in locals for the block. */
    void getNextValues (int shape, float* out, int n) noexcept;

    /** The same, the depth set at once to depthPercents[i] (limited as setDepth limits it)
        before sample i: for an owner that drives the depth sample by sample. */
    void getNextValues (int shape, const float* depthPercents, float* out, int n) noexcept;

    /** n outputs on the external phases phases[0..n-1], each in 0..1: as n calls of
        getNextValue (shape, phases[i]). */
    void getNextValuesAt (int shape, const float* phases, float* out, int n) noexcept;

    /** Own phase speed in Hz, not limited; a negative rate runs the own phase backwards. Limit:
        |hz| < the sample rate; beyond it the own phase leaves 0..1 (asserted in debug builds,
        never passed by the owners). The random shapes still take a decreasing phase for a
        wrap. */
    void setRate (float hz, bool immediately) noexcept;
    /** Random wander, 0..100. */
    void setWander (float amount, bool immediately) noexcept;
    /** Output smoothing time in units of 2 ms, 0..100. */
    void setSmoothing (float amount, bool immediately) noexcept;
    /** Output scale in percent, 0..100. */
    void setDepth (float percent, bool immediately) noexcept;
    /** Output offset in percent, -100..100. */
    void setOffset (float percent, bool immediately) noexcept;

private:
    friend class LfoLanes; // runs oscillators in lockstep on their members
    // The per-sample state of the oscillator, as a copy held in locals for the length of a block
    // (registers, not memory written back after every sample). Its fields bear the members'
    // names, so that one set of step functions serves both the members and the copy.
    struct Running
    {
        float heldRandom, lastSmoothPhase, smoothFrom, smoothTo;
        float warbleA, warbleB, warbleInFirstHalf, warbleInSecondHalf;
        float wanderClock, wanderFrom, wanderTo, wanderPosition;
        float lastOutput, phase, previousPhase, previousExternalPhase;
    };
    struct Held
    {
        float wanderAmount, depthPercent, depthNow, depthScale, offsetScale, pole, increment;
        bool smoothed;
    };
    /** The settings of a block in which none ramps (depthHeld: the depth too), the cached
        quotients brought up to them. */
    Held heldSettings (bool depthHeld, bool external) noexcept;
    Running running() const noexcept;
    void take (const Running& state) noexcept;
    template <typename State>
    float shapeValue (State& s, juce::Random& generator, int shape, float p, bool wraps) const noexcept;
    template <typename State>
    float wanderValue (State& s, juce::Random& generator) const noexcept;
    template <typename State>
    float warbleValue (State& s, juce::Random& generator, float p) const noexcept;
    float cycleLookup (float cycles) const noexcept;
    template <bool external, bool depthPerSample>
    void nextValues (int shape, const float* phases, const float* depthPercents, float* out, int n) noexcept;
    template <int shape, bool external, bool depthPerSample>
    void nextValuesHeld (const float* phases, const float* depthPercents, float* out, int n) noexcept;

    float heldRandom = 0.0f;
    float lastSmoothPhase = 0.0f;
    float smoothFrom = 0.0f, smoothTo = 0.0f;
    float warbleA = 0.0f, warbleB = 0.0f;
    float warbleInFirstHalf = 0.0f, warbleInSecondHalf = 0.0f;
    float wanderClock = 0.0f;
    float wanderFrom = 0.0f, wanderTo = 0.0f;
    float wanderPosition = 0.0f;
    float lastOutput = 0.0f;
    float sampleRate = 44100.0f;
    float phase = 0.0f;
    float previousPhase = 0.0f;
    float previousExternalPhase = 0.0f;
    juce::SmoothedValue<float> rate { 1.0f };
    juce::SmoothedValue<float> wander { 0.0f };
    juce::SmoothedValue<float> smoothing { 0.0f };
    juce::SmoothedValue<float> depth { 100.0f };
    juce::SmoothedValue<float> offset { 0.0f };
    // Caches of quotients that change only with their inputs (same values, fewer divisions).
    float wanderStep = 100.0f / 44100.0f;
    float depthInUse = -1.0f, depthFactor = 1.0f;
    float offsetInUse = -1000.0f, offsetFactor = 0.0f;
    float smoothingInUse = -1.0f, smoothingFactor = 0.0f;
    std::array<float, tableSize> window {};
    std::unique_ptr<float[]> sineTable;
    juce::Random random;
};
