#pragma once

#include "engine/ChickenAlgorithm.h"
#include "engine/EggAlgorithm.h"
#include "engine/FishAlgorithm.h"
#include "engine/MushroomAlgorithm.h"
#include "engine/PizzaAlgorithm.h"
#include "foundation/ProductDataTypes.h"
#include "foundation/dsp/GlidingOutputChain.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The five-algorithm signal engine of "KORVA Plov" and "KORVA Zanth". It runs the current
    algorithm on each block, switches algorithms through a fade-out and fade-in, and passes the
    result through a gliding output chain: a twentieth-order low-pass, a gentle peak near the
    top of the band and a fourth-order high-pass computed in double precision.

    Algorithm numbers are the family's mode slots (KorvaMini::ModeSlot): 0 Egg, 1 Chicken, 2 Fish,
    3 Mushroom, 4 Pizza. All five are held by value and prepared together, so a switch costs only
    a reset of the new one.

    Constructed with its processor; every other call comes from the thread that prepares and
    processes, one at a time. prepare allocates; nothing else does. Blocks have two channels and
    at most the prepared number of samples. */
class ModeEngine
{
public:
    ModeEngine();

    void prepare (int sampleRate, int blockSize, int numChannels);

    /** With full true clears all state and cancels any fade; with false does nothing. */
    void reset (bool full) noexcept;

    /** Asks for a switch through a fade-out and fade-in; see the fade rules in the source. */
    void requestAlgorithm (unsigned int algorithm) noexcept;

    /** Switches at once and cancels any fade; numbers above 4 leave the algorithm unchanged. */
    void setAlgorithm (unsigned int algorithm) noexcept;

    /** The output chain's targets; the products keep its defaults (21500 Hz and 10 Hz). */
    void setFilterTargets (float lowPassHz, float highPassHz) noexcept;

    /** Forwarded to the current algorithm only; algorithm 0 receives it bent by an S-curve. */
    void setAmount (float amount) noexcept;

    /** Forwarded to all five algorithms. */
    void setModulationDepth (float depth) noexcept;

    void process (juce::AudioBuffer<float>& buffer) noexcept;

    /** Seeds every random source of the five algorithms, for reproducible tests; call before
        prepare (or reset afterwards). */
    void setSeed (std::int64_t seed) noexcept;

    /** The S-curve that algorithm 0 receives its amount through. */
    static float eggAmountCurve (float amount) noexcept;

    unsigned int getCurrentAlgorithm() const noexcept { return currentAlgorithm; }
    bool isFading() const noexcept { return fadingOut || fadingIn; }

private:
    friend struct StraightforwardForm; // the tests' oracle reads the state directly

    void processAlgorithm (unsigned int algorithm, juce::AudioBuffer<float>& buffer) noexcept;
    void resetAlgorithm (unsigned int algorithm) noexcept;
    static bool isAlgorithm (unsigned int algorithm) noexcept { return algorithm <= (unsigned int) KorvaMini::ModeSlot::pizza; }
    void applyFade (float& left, float& right) noexcept;
    void catchUpOnResets() noexcept;

    std::uint32_t currentAlgorithm = 0;
    std::uint32_t pendingAlgorithm = 0;
    PizzaAlgorithm pizza;
    FishAlgorithm fish;
    ChickenAlgorithm chicken;
    MushroomAlgorithm mushroom;
    EggAlgorithm egg;
    GlidingOutputChain outputChain;
    std::int32_t fadeLength = 0;
    std::int32_t fadeCounter = 0;
    bool fadingOut = false;
    bool fadingIn = false;
    bool switched = false; // the fade-out reached its end in this block
    // A silent stretch resets the engine on every block. Until the engine is next run or set,
    // such repeated resets only move the oscillators' random draws on, so they are counted and
    // caught up on at once, before that next call.
    bool untouchedSinceReset = false;
    std::uint64_t repeatedResets = 0;
    std::array<std::uint64_t, 5> repeatedAlgorithmResets {};
};
