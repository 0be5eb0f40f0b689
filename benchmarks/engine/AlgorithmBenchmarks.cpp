// Cost of each algorithm inside ModeEngine per stereo frame (the output chain and fade included),
// at amount 0.5 and depth 0.5, and the same cost in units of a plain reference loop measured in the
// same run: a scalar transposed-direct-form-II biquad over two channels. The reference is kept
// plain on purpose; only a change of machine should move it. The Stereo variant feeds the two
// channels different noise.

#include "engine/ModeEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace
{
const std::vector<float>& noise (int length)
{
    static std::vector<float> samples;
    if ((int) samples.size() < length)
    {
        std::mt19937 engine (20261216u);
        std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
        samples.resize ((size_t) length);
        for (auto& x : samples)
            x = uniform (engine);
    }
    return samples;
}

/** The reference: one biquad, both channels, one sample at a time, state in members. */
struct ReferenceBiquad
{
    float b0 = 0.2f, b1 = 0.4f, b2 = 0.2f, a1 = -0.6f, a2 = 0.3f;
    float s1[2] {}, s2[2] {};

    float processSample (float x, int c) noexcept
    {
        const float y = b0 * x + s1[c];
        s1[c] = b1 * x - a1 * y + s2[c];
        s2[c] = b2 * x - a2 * y;
        return y;
    }

    void process (float* left, float* right, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            left[i] = processSample (left[i], 0);
            right[i] = processSample (right[i], 1);
        }
    }
};

constexpr int referenceBlock = 512;

/** Processor time in nanoseconds: time the thread was descheduled on a loaded machine does not count,
    as in the benchmark's own per-frame figures. */
double cpuNanoseconds() { return 1e9 * double (std::clock()) / CLOCKS_PER_SEC; }

double runReference (ReferenceBiquad& filter, std::vector<float>& left, std::vector<float>& right, int blocks)
{
    const double start = cpuNanoseconds();
    for (int b = 0; b < blocks; ++b)
    {
        std::copy_n (noise (referenceBlock).data(), referenceBlock, left.data());
        std::copy_n (noise (referenceBlock).data(), referenceBlock, right.data());
        filter.process (left.data(), right.data(), referenceBlock);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }
    return (cpuNanoseconds() - start) / (double (blocks) * referenceBlock);
}

/** ns per stereo frame of the reference, the best of a few short runs, measured once per run. */
double referenceNanosecondsPerFrame()
{
    static const double ns = [] {
        ReferenceBiquad filter;
        std::vector<float> left (referenceBlock), right (referenceBlock);
        double best = 1e9;
        for (int run = 0; run < 7; ++run)
            best = std::min (best, runReference (filter, left, right, 4000));
        return best;
    }();
    return ns;
}

void referenceBiquad (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    ReferenceBiquad filter;
    std::vector<float> left (referenceBlock), right (referenceBlock);
    for (auto _ : state)
        runReference (filter, left, right, 1);
    state.counters["ns_per_frame"] = benchmark::Counter (referenceBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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

    // Half a second first, so that every ramp has settled.
    for (int done = 0; done < sampleRate / 2; done += blockSize)
        runBlock();

    const double start = cpuNanoseconds();
    for (auto _ : state)
        runBlock();
    const double elapsed = cpuNanoseconds() - start;

    const double frames = double (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] = benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reference_units"] = elapsed / frames / referenceNanosecondsPerFrame();
    state.counters["reference_ns"] = referenceNanosecondsPerFrame();
}

void algorithmInEngine (benchmark::State& state) { runAlgorithmInEngine (state, false); }

void algorithmInEngineStereo (benchmark::State& state) { runAlgorithmInEngine (state, true); }

void algorithmArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "algorithm", "rate", "block" });
    for (int algorithm = 0; algorithm < 5; ++algorithm)
        for (int rate : { 44100, 48000 })
            for (int block : { 64, 512 })
                b->Args ({ algorithm, rate, block });
}

BENCHMARK (algorithmInEngine)->Apply (algorithmArguments);

BENCHMARK (algorithmInEngineStereo)->ArgNames ({ "algorithm", "rate", "block" })->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 48000 }, { 512 } });
} // namespace
