#pragma once

// The yardstick of the engine's "reference units": a scalar transposed-direct-form-II biquad over
// two channels, state in members, one sample at a time. It is kept plain on purpose and must never
// be tuned: only a change of machine should move it, so figures in its units compare across
// machines.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace korva::bench
{
/** Uniform noise at ±0.5, the same on every run. */
inline const std::vector<float>& noise (int length)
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

/** Processor time in nanoseconds: time the thread was descheduled on a loaded machine does not
    count, as in the benchmark's own per-frame figures. */
inline double cpuNanoseconds()
{
    return 1e9 * double (std::clock()) / CLOCKS_PER_SEC;
}

inline double runReference (ReferenceBiquad& filter, std::vector<float>& left, std::vector<float>& right, int blocks)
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
inline double referenceNanosecondsPerFrame()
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
/** Runs half a second of blocks first, so that every ramp has settled, then one block per
    iteration; reports ns per frame and the same cost in reference units. */
template <typename RunBlock>
void timeBlocks (benchmark::State& state, int sampleRate, int blockSize, RunBlock&& runBlock)
{
    for (int done = 0; done < sampleRate / 2; done += blockSize)
        runBlock();

    const double start = cpuNanoseconds();
    for (auto _ : state)
        runBlock();
    const double elapsed = cpuNanoseconds() - start;

    const double frames = double (state.iterations()) * blockSize;
    state.counters["ns_per_frame"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reference_units"] = elapsed / frames / referenceNanosecondsPerFrame();
    state.counters["reference_ns"] = referenceNanosecondsPerFrame();
}
} // namespace korva::bench
