// Cost of "KORVA Quib" per sample frame, per mode, on music-like input and on silence (where the
// gate skips the engine), with host blocks shorter than the prepared size, and the cost of
// constructing one processor, alone and beside others.
//
// Besides nanoseconds, every processing figure is also given in units of the plain reference loop
// of support/ReferenceLoop.h measured in the same run (ref_units), the engine's yardstick as well:
// load on a shared machine and clock changes move both alike, so the ratio compares across runs
// where the nanoseconds do not.

#include "quib/P.h"
#include "support/ProcessorBenchmark.h"
#include "support/ReferenceLoop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace
{
/** CPU time of this thread in nanoseconds: on a busy machine wall time also counts the time the
    thread waited for a core, which differs between the two loops compared. */
double threadNanoseconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e9 + (double) now.tv_nsec;
}

juce::AudioBuffer<float> makeInput (bool silent, double rate, int frames)
{
    juce::AudioBuffer<float> input (2, frames);
    input.clear();
    if (! silent)
        korva::bench::fillMusic (input, rate, 0);
    return input;
}

/** Prepares for `prepared` samples and feeds host blocks of `host` samples. */
void processBlocks (benchmark::State& state, double rate, int prepared, int host, int mode, bool silent)
{
    constexpr int blocks = 64;

    juce::ScopedJuceInitialiser_GUI framework;
    P p;
    auto* modeParameter = p.parameters.getParameter ("mode");
    modeParameter->setValueNotifyingHost (modeParameter->convertTo0to1 ((float) mode));
    p.parameters.getParameter ("amount")->setValueNotifyingHost (1.0f);
    p.prepareToPlay (rate, prepared);

    const auto input = makeInput (silent, rate, host * blocks);
    juce::AudioBuffer<float> block (2, host);
    juce::MidiBuffer midi;
    int index = 0;

    const auto start = threadNanoseconds();
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, index * host, host);
        p.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0)[0]);
        index = (index + 1) % blocks;
    }
    const auto elapsed = threadNanoseconds() - start;

    const auto frames = (double) state.iterations() * host;
    state.SetItemsProcessed ((int64_t) frames);
    state.counters["ns_per_frame"] =
        benchmark::Counter (frames * 1.0e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of processing.
    state.counters["realtime_x"] = benchmark::Counter (frames / rate, benchmark::Counter::kIsRate);
    if (frames > 0.0)
    {
        state.counters["ref_units"] = elapsed / frames / korva::bench::referenceNanosecondsPerFrame();
        state.counters["reference_ns"] = korva::bench::referenceNanosecondsPerFrame();
    }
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

/** Hosts that prepare for a large block and then deliver smaller ones. */
void hostBlockArguments (benchmark::internal::Benchmark* b)
{
    for (auto [prepared, host] : { std::pair { 64, 64 }, { 512, 64 }, { 2048, 64 }, { 2048, 512 } })
        for (int mode = 0; mode < 5; ++mode)
            b->Args ({ 48000, prepared, host, mode });
    b->ArgNames ({ "rate", "prepared", "host", "mode" });
}

void BM_QuibProcessMusic (benchmark::State& state)
{
    processBlocks (state, (double) state.range (0), (int) state.range (1), (int) state.range (1), (int) state.range (2), false);
}

void BM_QuibProcessSilence (benchmark::State& state)
{
    processBlocks (state, (double) state.range (0), (int) state.range (1), (int) state.range (1), (int) state.range (2), true);
}

void BM_QuibHostBlocks (benchmark::State& state)
{
    processBlocks (state, (double) state.range (0), (int) state.range (1), (int) state.range (2), (int) state.range (3), false);
}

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

/** Construction while the processors made before it are still alive, as a host adds one track
    after another: each one's recordings land in memory fresh from the system, never in what a
    processor destroyed just before gave back (which the loop above may reuse, as the allocator
    pleases). */
void BM_QuibConstructBesideOthers (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI framework;
    std::vector<std::unique_ptr<P>> alive;
    for (auto _ : state)
    {
        alive.push_back (std::make_unique<P>());
        benchmark::DoNotOptimize (alive.back().get());

        // Eight at a time (about 300 MB), then all go before the next is timed.
        if (alive.size() == 8)
        {
            state.PauseTiming();
            alive.clear();
            state.ResumeTiming();
        }
    }
}

/** The part of construction that the recordings take: decoding all five. */
void BM_QuibDecodeRecordings (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto player = std::make_unique<NoiseSamplePlayer>();
        benchmark::DoNotOptimize (player.get());
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (BM_QuibProcessMusic)->Apply (modeArguments);
BENCHMARK (BM_QuibProcessSilence)->Apply (silenceArguments);
BENCHMARK (BM_QuibHostBlocks)->Apply (hostBlockArguments);
BENCHMARK (BM_QuibConstruct)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_QuibConstructBesideOthers)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_QuibDecodeRecordings)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
