#pragma once

// The block loop that every product's processor benchmark runs, and its input.

#include <juce_audio_processors/juce_audio_processors.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace korva::bench
{
/** A deterministic, music-like stereo signal: two detuned partial stacks with note envelopes,
    about -20 dBFS RMS. */
inline void fillMusic (juce::AudioBuffer<float>& buffer, double sampleRate, long long startFrame)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = (double) (startFrame + i) / sampleRate;
        const auto note = (int) (t * 4.0) % 4;
        const double freqs[] = { 220.0, 277.18, 329.63, 246.94 };
        const auto phase = t - std::floor (t * 4.0) / 4.0;
        const auto env = std::exp (-phase * 6.0);
        double s = 0.0;
        for (int h = 1; h <= 4; ++h)
            s += std::sin (juce::MathConstants<double>::twoPi * freqs[note] * h * t) / h;
        buffer.setSample (0, i, (float) (0.12 * env * s));
        buffer.setSample (1, i, (float) (0.12 * env * s * 0.9));
    }
}

/** Sets a parameter to a plain value, as a host would. */
inline void setParameter (juce::AudioProcessorValueTreeState& parameters, const char* id, float value)
{
    auto* parameter = parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Times processBlock of a prepared processor on music (or silence), block after block, and
    reports ns per stereo frame and seconds of audio per second of processing. */
inline void processBlocks (benchmark::State& state, juce::AudioProcessor& processor, double rate, int blockSize, bool silent)
{
    constexpr int blocks = 64;
    juce::AudioBuffer<float> input (2, blockSize * blocks);
    input.clear();
    if (! silent)
        fillMusic (input, rate, 0);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int index = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, index * blockSize, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        index = (index + 1) % blocks;
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

/** A fresh processor in mode state.range (2) with the amount at 100 %, prepared for rate
    state.range (0) and blocks of state.range (1), timed by processBlocks. */
template <typename Processor>
void processAtFullAmount (benchmark::State& state, bool silent)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    juce::ScopedJuceInitialiser_GUI framework;
    Processor p;
    setParameter (p.parameters, "mode", (float) state.range (2));
    setParameter (p.parameters, "amount", 100.0f);
    p.prepareToPlay (rate, blockSize);
    processBlocks (state, p, rate, blockSize, silent);
}

/** Rates 44.1 and 48 kHz, blocks of 64 and 512, and the given number of modes. */
inline void rateBlockModeArguments (benchmark::internal::Benchmark* b, int numModes)
{
    for (int rate : { 44100, 48000 })
        for (int block : { 64, 512 })
            for (int mode = 0; mode < numModes; ++mode)
                b->Args ({ rate, block, mode });
    b->ArgNames ({ "rate", "block", "mode" });
}
} // namespace korva::bench
