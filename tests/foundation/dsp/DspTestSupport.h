#pragma once

// Measurement helpers shared by the DSP unit tests.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace korva::test
{
/** A fresh seed per run (or KORVA_TEST_SEED to replay one), printed so a failure can be replayed. */
inline std::uint32_t testSeed()
{
    std::uint32_t seed = std::random_device {}();
    if (const char* fixed = std::getenv ("KORVA_TEST_SEED"))
        seed = std::uint32_t (std::strtoul (fixed, nullptr, 10));

    std::printf ("[   SEED   ] KORVA_TEST_SEED=%u\n", seed);
    return seed;
}

/** Uniform noise in [-amplitude, amplitude]. */
inline std::vector<float> seededNoise (std::size_t length, std::uint32_t seed, float amplitude = 1.0f)
{
    std::mt19937 engine (seed);
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    std::vector<float> samples (length);
    for (auto& s : samples)
        s = uniform (engine);
    return samples;
}

/** Odd block sizes that cycle until they cover total samples. */
inline std::vector<int> oddSplits (int total)
{
    static constexpr int sizes[] = { 1, 3, 7, 17, 31, 5, 63, 127, 11 };
    std::vector<int> splits;
    for (int done = 0, i = 0; done < total; ++i)
    {
        const int n = std::min (sizes[i % int (std::size (sizes))], total - done);
        splits.push_back (n);
        done += n;
    }
    return splits;
}

/** Block layouts that a stateful unit must treat alike: one block, single samples, odd sizes. */
inline std::vector<std::pair<const char*, std::vector<int>>> blockLayouts (int total)
{
    return { { "one block", { total } },
             { "sample by sample", std::vector<int> (size_t (total), 1) },
             { "odd splits", oddSplits (total) } };
}

/** Walks total samples in blocks of the given sizes, also cutting a block wherever an event falls;
    calls event (position) before the block that starts there and process (start, length). */
inline void runBlocks (const std::vector<int>& sizes, const std::vector<int>& eventPositions,
                       const std::function<void (int)>& event, const std::function<void (int, int)>& process)
{
    size_t nextEvent = 0;
    int start = 0;
    for (int size : sizes)
    {
        const int end = start + size;
        while (start < end)
        {
            while (nextEvent < eventPositions.size() && eventPositions[nextEvent] == start)
                event (eventPositions[nextEvent++]);

            int stop = end;
            if (nextEvent < eventPositions.size() && eventPositions[nextEvent] < stop)
                stop = eventPositions[nextEvent];

            process (start, stop - start);
            start = stop;
        }
    }
}

/** Magnitude in dB of a (long enough to have decayed) impulse response at hz. */
inline double impulseResponseDb (const std::vector<double>& response, double hz, double sampleRate)
{
    const double w = 2.0 * M_PI * hz / sampleRate;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < response.size(); ++n)
        sum += response[n] * std::polar (1.0, -w * double (n));
    return 20.0 * std::log10 (std::abs (sum));
}

/** Gain in dB of a per-sample processor at hz, from a sine: the output's component at hz after
    settleSeconds, projected over a whole number of periods. */
inline double sineGainDb (const std::function<float (float)>& process, double hz, double sampleRate, double settleSeconds = 0.5,
                          int periods = 200)
{
    const int settle = int (settleSeconds * sampleRate);
    const int measured = int (std::lround (periods * sampleRate / hz));
    const double w = 2.0 * M_PI * hz / sampleRate;

    double inPhase = 0.0, quadrature = 0.0;
    for (int n = 0; n < settle + measured; ++n)
    {
        const float y = process (float (std::sin (w * n)));
        if (n >= settle)
        {
            inPhase += double (y) * std::sin (w * n);
            quadrature += double (y) * std::cos (w * n);
        }
    }

    const double amplitude = 2.0 * std::hypot (inPhase, quadrature) / measured;
    return 20.0 * std::log10 (amplitude);
}
} // namespace korva::test
