// Cost of one look-ahead limiter per stereo frame, on noise loud enough to keep it limiting.

#include "plov/LookaheadLimiter.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
void BM_LookaheadLimiter (benchmark::State& state)
{
    const auto rate = (int) state.range (0);
    const auto blockSize = (int) state.range (1);
    // Cycling 64 different noise blocks means the limiter does not process one repeated block.
    constexpr int blocks = 64;

    LookaheadLimiter limiter;
    limiter.prepare (rate, blockSize, 2);
    limiter.setAttack (0.003f);
    limiter.setRelease (0.1f);
    limiter.setThreshold (-0.001f);
    limiter.setHold (0.0f);
    limiter.setGain (0.0f);
    // Reset comes after all the settings, so timing starts from cleared state.
    limiter.reset();

    juce::AudioBuffer<float> input (2, blockSize * blocks);
    std::mt19937 random (1);
    // Samples reach ±2, far above the threshold just under full scale, so gain reduction stays
    // active.
    std::uniform_real_distribution<float> uniform (-2.0f, 2.0f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, uniform (random));

    juce::AudioBuffer<float> block (2, blockSize);
    int index = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, index * blockSize, blockSize);
        limiter.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        index = (index + 1) % blocks;
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    // Frames are scaled by 1e-9, so the inverted rate reads in nanoseconds: 512 frames in 2560 ns
    // gives 5.
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (BM_LookaheadLimiter)->ArgsProduct ({ { 44100, 48000 }, { 64, 512 } })->ArgNames ({ "rate", "block" });
