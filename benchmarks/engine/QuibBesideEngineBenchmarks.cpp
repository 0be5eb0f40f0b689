// "KORVA Quib"'s whole processBlock per stereo frame, in the same run, on the same noise and in the
// same reference units as the engine's algorithms, so that the two figures read side by side.

#include "quib/P.h"
#include "support/ProcessorBenchmark.h"
#include "support/ReferenceLoop.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace korva::bench;

/** range(0) sample rate, range(1) block size; amount at 100 % in the default mode. */
void quibBesideEngine (benchmark::State& state)
{
    const auto sampleRate = (int) state.range (0);
    const auto blockSize = (int) state.range (1);

    juce::ScopedJuceInitialiser_GUI framework;
    P p;
    setParameter (p.parameters, "amount", 100.0f);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto& input = noise (blockSize);
    const auto runBlock = [&] {
        buffer.copyFrom (0, 0, input.data(), blockSize);
        buffer.copyFrom (1, 0, input.data(), blockSize);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    };

    timeBlocks (state, sampleRate, blockSize, runBlock);
}

BENCHMARK (quibBesideEngine)->ArgNames ({ "rate", "block" })->ArgsProduct ({ { 44100, 48000 }, { 64, 512 } });
} // namespace
