#pragma once

#include "engine/FilteredModulatedDelay.h"
#include "engine/ModeEngine.h"
#include "engine/ModulatedDelay.h"
#include "engine/ModulatedFilterUnit.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The engine's units in their straightforward form: one sample at a time through the members,
    every setting followed per sample, and each algorithm's stages through their own
    straightforward forms; where production has a per-sample path of its own (a band or stage while
    its amount glides) the oracle takes that path, and the compressor's two-channel pass is held to
    its stage-by-stage form by the compressor's own test. These are the oracles that the units'
    process must equal bit for bit.
    A friend of each unit, so it runs on the very state the unit's process uses: a unit may be
    driven by either, and both leave it in the same state. */
struct StraightforwardForm
{
    static void process (ModulatedDelay& delay, juce::AudioBuffer<float>& buffer, int shape) noexcept;
    static void process (FilteredModulatedDelay& delay, juce::AudioBuffer<float>& buffer) noexcept;
    static void process (ModulatedFilterUnit& reducer, juce::AudioBuffer<float>& buffer) noexcept;

    static void process (EggAlgorithm& egg, juce::AudioBuffer<float>& buffer) noexcept;
    static void process (ChickenAlgorithm& chicken, juce::AudioBuffer<float>& buffer) noexcept;
    static void process (FishAlgorithm& fish, juce::AudioBuffer<float>& buffer) noexcept;
    static void process (MushroomAlgorithm& mushroom, juce::AudioBuffer<float>& buffer) noexcept;
    static void process (PizzaAlgorithm& pizza, juce::AudioBuffer<float>& buffer) noexcept;

    /** The current algorithm's straightforward form, the fade and the output chain per sample. */
    static void process (ModeEngine& engine, juce::AudioBuffer<float>& buffer) noexcept;

private:
    using Amounts = juce::AudioBuffer<float>;
    static void process (FishAlgorithm::Stage& stage, juce::AudioBuffer<float>& buffer, const Amounts& amounts) noexcept;
    static void process (MushroomAlgorithm::Stage& stage, juce::AudioBuffer<float>& buffer, const Amounts& amounts) noexcept;
};
