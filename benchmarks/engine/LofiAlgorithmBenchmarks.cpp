// Per-frame cost of the Pizza, Mushroom and Fish algorithms on their own at 48 kHz in 512-sample
// blocks, steady and while the amount ramps, for profiling the algorithms apart from the engine.

#include "engine/FishAlgorithm.h"
#include "engine/MushroomAlgorithm.h"
#include "engine/PizzaAlgorithm.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
template <typename Algorithm>
void runAlgorithm (benchmark::State& state, float amount, float depth, bool ramping)
{
    constexpr int rate = 48000, blockSize = 512;
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->setSeed (1);
    algorithm->prepare (rate, blockSize, 2);

    juce::AudioBuffer<float> input (2, blockSize), buffer (2, blockSize);
    std::mt19937 engine (7);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, uniform (engine));

    juce::ScopedNoDenormals noDenormals;
    int block = 0;
    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        // Ramping: a new amount every 4 blocks keeps the 25 ms ramps (and coefficient work) moving.
        const float a = ramping ? ((block++ / 4) % 2 == 0 ? 0.2f : 0.8f) : amount;
        algorithm->setAmount (a);
        algorithm->setModulationDepth (depth);
        algorithm->process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    // Frames counted in units of 1e-9, so the inverted rate reads in nanoseconds per frame.
    state.counters["ns/frame"] = benchmark::Counter ((double) state.iterations() * blockSize * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Algorithm>
void steadyAmount (benchmark::State& state)
{
    runAlgorithm<Algorithm> (state, 0.7f, 0.0f, false);
}
template <typename Algorithm>
void steadyDepth (benchmark::State& state)
{
    runAlgorithm<Algorithm> (state, 0.0f, 0.7f, false);
}
template <typename Algorithm>
void rampingAmount (benchmark::State& state)
{
    runAlgorithm<Algorithm> (state, 0.0f, 0.0f, true);
}
} // namespace

BENCHMARK_TEMPLATE (steadyAmount, PizzaAlgorithm);
BENCHMARK_TEMPLATE (steadyDepth, PizzaAlgorithm);
BENCHMARK_TEMPLATE (rampingAmount, PizzaAlgorithm);
BENCHMARK_TEMPLATE (steadyAmount, MushroomAlgorithm);
BENCHMARK_TEMPLATE (steadyDepth, MushroomAlgorithm);
BENCHMARK_TEMPLATE (rampingAmount, MushroomAlgorithm);
BENCHMARK_TEMPLATE (steadyAmount, FishAlgorithm);
BENCHMARK_TEMPLATE (steadyDepth, FishAlgorithm);
BENCHMARK_TEMPLATE (rampingAmount, FishAlgorithm);
