// Cost of the engine's building blocks per stereo frame at 48000 Hz in blocks of 512, each with
// settings that keep its full per-sample path running. Counter ns_per_frame; the oscillator
// reports one value per frame, as each owner draws one per frame.

#include "engine/FilteredModulatedDelay.h"
#include "engine/Lfo.h"
#include "engine/ModulatedDelay.h"
#include "engine/ModulatedFilterUnit.h"
#include "engine/StereoWidth.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;

juce::AudioBuffer<float> noiseBlock()
{
    std::mt19937 engine (20261216u);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < blockSize; ++n)
            buffer.setSample (c, n, uniform (engine));
    return buffer;
}

void countFrames (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns_per_frame"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** Runs process on a fresh copy of the same noise block per iteration. */
template <typename Process>
void runBlocks (benchmark::State& state, Process&& process)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto source = noiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }
    countFrames (state);
}

void lfo (benchmark::State& state)
{
    const int shape = (int) state.range (0);
    const bool smoothing = state.range (1) != 0;
    Lfo oscillator;
    oscillator.setSeed (1);
    oscillator.setRate (3.0f, true);
    oscillator.setWander (40.0f, true);
    if (smoothing)
        oscillator.setSmoothing (10.0f, true);
    oscillator.prepare (sampleRate, blockSize);
    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int n = 0; n < blockSize; ++n)
            sum += oscillator.getNextValue (shape, Lfo::ownPhase);
        benchmark::DoNotOptimize (sum);
    }
    countFrames (state);
}
BENCHMARK (lfo)->ArgNames ({ "shape", "smoothing" })->Args ({ 1, 0 })->Args ({ 8, 0 })->Args ({ 9, 0 })->Args ({ 1, 1 });

void filteredModulatedDelay (benchmark::State& state)
{
    FilteredModulatedDelay unit;
    unit.setSeed (1);
    unit.prepare (sampleRate, blockSize, 2);
    unit.setMix (0.7f, true);
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { unit.process (b); });
}
BENCHMARK (filteredModulatedDelay);

void modulatedDelay (benchmark::State& state)
{
    ModulatedDelay unit;
    unit.setSeed (1);
    unit.mirrorRight = true;
    unit.lfo1Rate.setCurrentAndTargetValue (2.0f);
    unit.depth1Ms.setCurrentAndTargetValue (5.0f);
    unit.lfo2Rate.setCurrentAndTargetValue (0.5f);
    unit.depth2Ms.setCurrentAndTargetValue (8.0f);
    unit.prepare (sampleRate, blockSize, 2);
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { unit.process (b, 1); });
}
BENCHMARK (modulatedDelay);

/** range(0) = 1 keeps the hold rate and bit depth gliding, so the pre-filter and quantiser are
    recomputed every sample, as while an owner's modulation moves them. */
void modulatedFilterUnit (benchmark::State& state)
{
    const bool moving = state.range (0) != 0;
    ModulatedFilterUnit unit;
    unit.setSeed (1);
    unit.prepare (sampleRate, blockSize, 2);
    unit.setHoldRate (8000.0f, true);
    unit.setBitDepth (8.0f, true);
    unit.setBlend (0.7f, true);
    unit.setJitter (0.3f, true);
    bool up = true;
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) {
        if (moving)
        {
            unit.setHoldRate (up ? 12000.0f : 6000.0f, false);
            unit.setBitDepth (up ? 10.0f : 6.0f, false);
            up = ! up;
        }
        unit.process (b);
    });
}
BENCHMARK (modulatedFilterUnit)->ArgName ("moving")->Arg (0)->Arg (1);

void stereoWidth (benchmark::State& state)
{
    StereoWidth stage;
    stage.prepare (sampleRate, blockSize, 2);
    stage.setWidth (0.5f);
    runBlocks (state, [&] (juce::AudioBuffer<float>& b) { stage.process (b); });
}
BENCHMARK (stereoWidth);
} // namespace
