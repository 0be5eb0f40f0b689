// Cost of "KORVA Zanth" per stereo frame in each of its modes, on music-like input with the
// amount (the modulation depth) at 100 %, and on silence (where the gate skips the engine after
// ten blocks).

#include "zanth/P.h"
#include "support/ProcessorBenchmark.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_ZanthProcessMusic (benchmark::State& state)
{
    korva::bench::processAtFullAmount<P> (state, false);
}
void BM_ZanthProcessSilence (benchmark::State& state)
{
    korva::bench::processAtFullAmount<P> (state, true);
}
} // namespace

BENCHMARK (BM_ZanthProcessMusic)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, P::numModes); });
BENCHMARK (BM_ZanthProcessSilence)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, 1); });

BENCHMARK_MAIN();
