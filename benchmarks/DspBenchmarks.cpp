// Per-sample cost of the shared DSP units at 48000 Hz. Every benchmark reports items/s (one item
// is one sample frame) and ns_per_sample.

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/Compressor.h"
#include "foundation/dsp/EnvelopeFollower.h"
#include "foundation/dsp/FastDecibels.h"
#include "foundation/dsp/LowPassBank.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Rate passed to every prepare call in this file; countSamples counts frames and does not use it.
constexpr double sampleRate = 48000.0;
// Frames per timed iteration, and also the length of the shared noise block, so every loop that
// indexes noise() keeps n below this.
constexpr int blockSize = 512;

// The block is a function-local static built on the first call, and every benchmark makes that
// call in its setup before timing. They all read the same 512 values.
const std::vector<float>& noise()
{
    static const std::vector<float> samples = [] {
        // The fixed seed makes the noise identical on every run, so figures from different runs
        // see the same input.
        std::mt19937 engine (20240611u);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> s (blockSize);
        for (auto& x : s)
            x = uniform (engine);
        return s;
    }();
    return samples;
}

void countSamples (benchmark::State& state, int samplesPerIteration)
{
    // Call this after the timed loop, once iterations() holds the final count. An item is one
    // frame, so a stereo benchmark counts two samples as one item.
    state.SetItemsProcessed (state.iterations() * samplesPerIteration);
    // The iteration-invariant rate multiplies the value by the iteration count and divides by
    // elapsed time, giving frames per second. Inverting that gives seconds per frame: a 512-frame
    // iteration taking 1024 ns reads 2e-9.
    state.counters["ns_per_sample"] =
        benchmark::Counter (samplesPerIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

//==============================================================================
/** Stereo block through one filter; range(0) = 1 also recomputes the coefficients every sample,
    as the engines do while a frequency ramp moves. */
template <typename Filter, typename T>
void biquad (benchmark::State& state)
{
    // Flushing denormals to zero for this scope keeps decaying filter state off slow denormal
    // arithmetic, which would otherwise skew the timing.
    const juce::ScopedNoDenormals noDenormals;
    const bool moving = state.range (0) != 0;
    Filter filter;
    filter.prepare (T (sampleRate));
    // Set once before the loop, so the static case (moving = 0) never recomputes coefficients
    // inside the timed loop.
    filter.setParameters (T (1000), T (0.7), T (3));
    const auto& input = noise();

    for (auto _ : state)
    {
        // The outputs are summed and the sum is passed to DoNotOptimize, so the compiler cannot
        // drop the processSample calls.
        T sum = 0;
        for (int n = 0; n < blockSize; ++n)
        {
            if (moving)
                filter.setParameters (T (1000 + n), T (0.7), T (3));
            const T x = T (input[size_t (n)]);
            // Both channels are run for each frame, so one counted item is a stereo frame.
            sum += filter.processSample (x, 0) + filter.processSample (-x, 1);
        }
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state, blockSize);
}

// Each filter runs with moving 0 and moving 1. The float and double instantiations of a shape show
// what the precision costs.
BENCHMARK_TEMPLATE (biquad, Vostrel::PeakFilter<float>, float)->ArgName ("moving")->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (biquad, Vostrel::LowShelfFilter<float>, float)->ArgName ("moving")->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (biquad, Vostrel::LowShelfFilter<double>, double)->ArgName ("moving")->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (biquad, Vostrel::HighShelfFilter<float>, float)->ArgName ("moving")->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (biquad, Vostrel::TwoPoleHighPassFilter<double>, double)->ArgName ("moving")->Arg (0)->Arg (1);
BENCHMARK_TEMPLATE (biquad, Vostrel::TwoPoleLowPassFilter<float>, float)->ArgName ("moving")->Arg (0)->Arg (1);

//==============================================================================
/** Stereo through the bank with setCutoff every sample: range(0) = 1 moves it (every section
    recomputed per sample), 0 keeps it settled (one comparison per sample). */
void lowPassBank (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const bool moving = state.range (0) != 0;
    // Built at 20000, the same as the starting cutoff, so in the settled case setCutoff always
    // sees the value it already has.
    LowPassBank bank (20000.0f);
    bank.prepare (float (sampleRate), blockSize, 2);
    const auto& input = noise();
    float cutoff = 20000.0f;

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int n = 0; n < blockSize; ++n)
        {
            if (moving)
                cutoff = cutoff > 1000.0f ? cutoff - 1.0f : 20000.0f;
            bank.setCutoff (cutoff);
            float left = input[size_t (n)], right = -left;
            bank.processSample (left, 0);
            bank.processSample (right, 1);
            // The sum reads left and right after the processSample calls, which ties the result to
            // those calls.
            sum += left + right;
        }
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state, blockSize);
}

BENCHMARK (lowPassBank)->ArgName ("moving")->Arg (0)->Arg (1);

//==============================================================================
void envelopeFollower (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    EnvelopeFollower follower;
    follower.setAttackLimit (1.0f);
    follower.setReleaseLimit (1.0f);
    follower.setAttack (20.0f);
    follower.setRelease (60.0f);
    follower.prepare (sampleRate);
    const auto& input = noise();

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int n = 0; n < blockSize; ++n)
            sum += follower.process (input[size_t (n)]);
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state, blockSize);
}

BENCHMARK (envelopeFollower);

//==============================================================================
struct CompressorSettings
{
    // Each field goes to the setter of the same name in compressor, in declaration order, so the
    // brace lists below follow this order.
    float attack, release, threshold, knee, ratio;
};

/** Stereo 512-sample blocks, signal above the threshold so the gain computer works. */
void compressor (benchmark::State& state, CompressorSettings settings)
{
    const juce::ScopedNoDenormals noDenormals;
    Vostrel::Compressor comp;
    // The spec passes the rate, the maximum block size and 2 channels, matching the buffers built
    // below.
    comp.prepare ({ sampleRate, juce::uint32 (blockSize), 2 });
    comp.setAttack (settings.attack);
    comp.setRelease (settings.release);
    comp.setThreshold (settings.threshold);
    comp.setKnee (settings.knee);
    comp.setRatio (settings.ratio);
    comp.setMakeupGain (0.0f, true);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        source.copyFrom (ch, 0, noise().data(), blockSize);

    for (auto _ : state)
    {
        // A fresh copy each iteration means the compressor always sees the raw noise and never its
        // own previous output. The copy is inside the timed loop, so its cost is part of the
        // figure.
        buffer.makeCopyOf (source, true);
        juce::dsp::AudioBlock<float> block (buffer);
        comp.process (juce::dsp::ProcessContextReplacing<float> (block));
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        // ClobberMemory makes the writes to the buffer count as observable, so the processing
        // cannot be elided.
        benchmark::ClobberMemory();
    }
    countSamples (state, blockSize);
}

// BENCHMARK_CAPTURE adds the label to the benchmark name and passes the settings as the second
// argument.
BENCHMARK_CAPTURE (compressor, shortAttack, CompressorSettings { 0.002f, 0.14f, -18.0f, 18.0f, 1.5f });
// The settings of Pizza's bands.
BENCHMARK_CAPTURE (compressor, pizzaBand, CompressorSettings { 0.06f, 1.0f, -20.0f, 18.0f, 1.5f });

//==============================================================================
/** Decibel values from -100 to +20 dB and gains from about 1e-5 to 10. */
template <typename Convert>
void conversion (benchmark::State& state, bool toGain, Convert convert)
{
    std::vector<float> inputs (blockSize);
    for (int n = 0; n < blockSize; ++n)
    {
        // The dB values form a ramp: n = 0 gives -100, n = 256 gives -40, and n = 511 gives about
        // 19.77, so +20 is never reached.
        const float dB = -100.0f + 120.0f * float (n) / float (blockSize);
        // Gains are built from the same ramp, so -100 dB becomes 1e-5 and 19.77 dB becomes about
        // 9.73.
        inputs[size_t (n)] = toGain ? dB : std::pow (10.0f, dB / 20.0f);
    }

    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : inputs)
            sum += convert (x);
        benchmark::DoNotOptimize (sum);
    }
    countSamples (state, blockSize);
}

// The fast and library conversions share one loop and one input set, so each pair differs only in
// the conversion call.
void fastDecibelsToGainTable (benchmark::State& state)
{
    conversion (state, true, [] (float dB) { return fastDecibelsToGain (dB); });
}
void decibelsToGainPow (benchmark::State& state)
{
    conversion (state, true, [] (float dB) { return std::pow (10.0f, dB / 20.0f); });
}
void fastGainToDecibelsTable (benchmark::State& state)
{
    conversion (state, false, [] (float g) { return fastGainToDecibels (g); });
}
void gainToDecibelsLog10 (benchmark::State& state)
{
    conversion (state, false, [] (float g) { return 20.0f * std::log10 (g); });
}

BENCHMARK (fastDecibelsToGainTable);
BENCHMARK (decibelsToGainPow);
BENCHMARK (fastGainToDecibelsTable);
BENCHMARK (gainToDecibelsLog10);
} // namespace
