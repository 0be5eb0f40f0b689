// Cost of "KORVA Plov" per stereo frame in each of its modes, on music-like input with the
// amount at 100 %, and on silence (where the gate skips the engine after ten blocks).

#include "plov/P.h"
#include "support/ProcessorBenchmark.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_PlovProcessMusic (benchmark::State& state)
{
    korva::bench::processAtFullAmount<P> (state, false);
}
void BM_PlovProcessSilence (benchmark::State& state)
{
    korva::bench::processAtFullAmount<P> (state, true);
}
} // namespace

BENCHMARK (BM_PlovProcessMusic)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, 3); });
BENCHMARK (BM_PlovProcessSilence)->Apply ([] (auto* b) { korva::bench::rateBlockModeArguments (b, 1); });

BENCHMARK_MAIN();
