// Cost of "KORVA Quib" per sample frame, per mode, on music-like input and on silence (where the
// gate skips the engine), and the cost of constructing one processor.

#include "quib/P.h"
#include "support/ProcessorBenchmark.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace
{
void processBlocks (benchmark::State& state, bool silent)
{
    const auto rate = (double) state.range (0);
    const auto blockSize = (int) state.range (1);

    juce::ScopedJuceInitialiser_GUI framework;
    P p;
    korva::bench::setParameter (p.parameters, "mode", (float) state.range (2));
    korva::bench::setParameter (p.parameters, "amount", 100.0f);
    p.prepareToPlay (rate, blockSize);
    korva::bench::processBlocks (state, p, rate, blockSize, silent);
}

void modeArguments (benchmark::internal::Benchmark* b) { korva::bench::rateBlockModeArguments (b, 5); }

void silenceArguments (benchmark::internal::Benchmark* b) { korva::bench::rateBlockModeArguments (b, 1); }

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
