// Cost of "KORVA Zanth" per stereo frame in each of its modes, on music-like input with the
// amount (the modulation depth) at 100 %, and on silence (where the gate skips the engine after
// ten blocks).

#include "zanth/P.h"
#include "support/ProcessorBenchmark.h"

#include <benchmark/benchmark.h>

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

void BM_ZanthProcessMusic (benchmark::State& state) { processBlocks (state, false); }
void BM_ZanthProcessSilence (benchmark::State& state) { processBlocks (state, true); }
} // namespace

BENCHMARK (BM_ZanthProcessMusic)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, P::numModes); });
BENCHMARK (BM_ZanthProcessSilence)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, 1); });

BENCHMARK_MAIN();
