// Cost of "KORVA Quib" per sample frame, per mode, on music-like input and on silence (where the
// gate skips the engine), and the cost of constructing one processor.

#include "quib/P.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
/** A deterministic, music-like stereo signal: two detuned partial stacks with note envelopes,
    about -20 dBFS RMS. */
void fillMusic (juce::AudioBuffer<float>& buffer, double sampleRate, long long startFrame)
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

juce::AudioBuffer<float> makeInput (bool silent, double rate, int blockSize, int blocks)
{
    juce::AudioBuffer<float> input (2, blockSize * blocks);
    input.clear();
    if (! silent)
        fillMusic (input, rate, 0);
    return input;
}

void processBlocks (benchmark::State& state, bool silent)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);
    const auto mode = (float) state.range (2);
    constexpr int blocks = 64;

    juce::ScopedJuceInitialiser_GUI framework;
    P p;
    p.parameters.getParameter ("mode")->setValueNotifyingHost (p.parameters.getParameter ("mode")->convertTo0to1 (mode));
    p.parameters.getParameter ("amount")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (rate, blockSize);

    const auto input = makeInput (silent, rate, blockSize, blocks);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int index = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, index * blockSize, blockSize);
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        index = (index + 1) % blocks;
    }

    const auto frames = (double) state.iterations() * blockSize;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] = benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing.
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
}

void modeArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : { 44100, 48000 })
        for (int block : { 64, 512 })
            for (int mode = 0; mode < 5; ++mode)
                b->Args ({ rate, block, mode });
    b->ArgNames ({ "rate", "block", "mode" });
}

void silenceArguments (benchmark::internal::Benchmark* b)
{
    for (int rate : { 44100, 48000 })
        for (int block : { 64, 512 })
            b->Args ({ rate, block, 0 });
    b->ArgNames ({ "rate", "block", "mode" });
}

void BM_QuibProcessMusic (benchmark::State& state) { processBlocks (state, false); }
void BM_QuibProcessSilence (benchmark::State& state) { processBlocks (state, true); }

void BM_QuibConstruct (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    double decodedBytes = 0.0;
    for (auto _ : state)
    {
        auto p = std::make_unique<P>();
        benchmark::DoNotOptimize (p.get());

        // The decoded recordings dominate what one processor holds.
        state.PauseTiming();
        decodedBytes = 0.0;
        for (int slot = 0; slot < NoiseSamplePlayer::numSlots; ++slot)
        {
            const auto& samples = p->getEngine().getPlayer().getSlot (slot).samples;
            decodedBytes += (double) samples.getNumChannels() * samples.getNumSamples() * sizeof (float);
        }
        p.reset();
        state.ResumeTiming();
    }
    state.counters["decoded_MB"] = decodedBytes / 1.0e6;
}
} // namespace

BENCHMARK (BM_QuibProcessMusic)->Apply (modeArguments);
BENCHMARK (BM_QuibProcessSilence)->Apply (silenceArguments);
BENCHMARK (BM_QuibConstruct)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
