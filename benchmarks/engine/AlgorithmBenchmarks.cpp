// Cost of each algorithm inside ModeEngine per stereo frame (the output chain and fade included),
// at amount 0.5 and depth 0.5, and the same cost in units of a plain reference loop measured in the
// same run (support/ReferenceLoop.h). The Stereo variant feeds the two channels different noise.

#include "engine/ModeEngine.h"
#include "support/ReferenceLoop.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace korva::bench;

void referenceBiquad (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    ReferenceBiquad filter;
    std::vector<float> left (referenceBlock), right (referenceBlock);
    for (auto _ : state)
        runReference (filter, left, right, 1);
    state.counters["ns_per_frame"] =
        benchmark::Counter (referenceBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (referenceBiquad);

/** range(0) algorithm, range(1) sample rate, range(2) block size; both channels get the same
    noise unless decorrelated, when the right one gets the block of noise after the left one's
    (a chain that shares work between equal channels shows its stereo cost there). */
void runAlgorithmInEngine (benchmark::State& state, bool decorrelated)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto algorithm = (unsigned) state.range (0);
    const auto sampleRate = (int) state.range (1);
    const auto blockSize = (int) state.range (2);

    static ModeEngine engine; // large: kept off the stack
    engine.setSeed (42);
    engine.prepare (sampleRate, blockSize, 2);
    engine.setAlgorithm (algorithm);

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto& input = noise (2 * blockSize);
    const float* rightInput = input.data() + (decorrelated ? blockSize : 0);
    const auto runBlock = [&] {
        buffer.copyFrom (0, 0, input.data(), blockSize);
        buffer.copyFrom (1, 0, rightInput, blockSize);
        engine.requestAlgorithm (algorithm);
        engine.setFilterTargets (21500.0f, 10.0f);
        engine.setAmount (0.5f);
        engine.setModulationDepth (0.5f);
        engine.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    timeBlocks (state, sampleRate, blockSize, runBlock);
}

void algorithmInEngine (benchmark::State& state)
{
    runAlgorithmInEngine (state, false);
}

void algorithmInEngineStereo (benchmark::State& state)
{
    runAlgorithmInEngine (state, true);
}

void algorithmArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "algorithm", "rate", "block" });
    for (int algorithm = 0; algorithm < 5; ++algorithm)
        for (int rate : { 44100, 48000 })
            for (int block : { 64, 512 })
                b->Args ({ algorithm, rate, block });
}

BENCHMARK (algorithmInEngine)->Apply (algorithmArguments);

BENCHMARK (algorithmInEngineStereo)
    ->ArgNames ({ "algorithm", "rate", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 48000 }, { 512 } });
} // namespace
