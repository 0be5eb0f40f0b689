#pragma once

// Drives an engine algorithm the way the mode engine does: amount and depth handed over before
// every block, blocks cut wherever a setting changes.

#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

namespace korva::test
{
/** One probe of an algorithm's response: a sine at hz through the algorithm at sampleRate. */
struct ResponseCase
{
    int sampleRate;
    double hz;
    double toleranceDb;
};

inline std::string responseCaseName (const ::testing::TestParamInfo<ResponseCase>& info)
{
    return std::to_string (info.param.sampleRate) + "Hz_at_" + std::to_string ((int) info.param.hz) + "Hz";
}

/** From sample `at` on, the algorithm receives these settings. */
struct SettingChange
{
    int at;
    float amount, depth;
};

template <typename Algorithm>
Stereo runAlgorithm (Algorithm& algorithm, const Stereo& input, const std::vector<int>& blockSizes,
                     const std::vector<SettingChange>& changes)
{
    std::vector<int> sizes;
    for (int done = 0, i = 0; done < (int) input.size(); ++i)
    {
        const int n = std::min (blockSizes[(size_t) i % blockSizes.size()], (int) input.size() - done);
        sizes.push_back (n);
        done += n;
    }

    std::vector<int> positions;
    for (const auto& c : changes)
        positions.push_back (c.at);

    Stereo output (input.size());
    juce::AudioBuffer<float> buffer;
    float amount = 0.0f, depth = 0.0f;
    size_t nextChange = 0;

    runBlocks (
        sizes, positions,
        [&] (int) {
            amount = changes[nextChange].amount;
            depth = changes[nextChange].depth;
            ++nextChange;
        },
        [&] (int start, int n) {
            buffer.setSize (2, n, false, false, true);
            buffer.copyFrom (0, 0, input.left.data() + start, n);
            buffer.copyFrom (1, 0, input.right.data() + start, n);
            algorithm.setAmount (amount);
            algorithm.setModulationDepth (depth);
            algorithm.process (buffer);
            std::copy_n (buffer.getReadPointer (0), n, output.left.begin() + start);
            std::copy_n (buffer.getReadPointer (1), n, output.right.begin() + start);
        });
    return output;
}

/** Steady settings from the first sample on, in blocks of one size. */
template <typename Algorithm>
Stereo runAlgorithm (Algorithm& algorithm, const Stereo& input, int blockSize, float amount, float depth)
{
    return runAlgorithm (algorithm, input, std::vector<int> { blockSize }, { { 0, amount, depth } });
}

/** Gain in dB per channel at hz for steady settings: a sine of the given amplitude settles for
    settleSeconds, then its component is measured over a whole number of periods. */
template <typename Algorithm>
StereoGainDb algorithmGainDb (Algorithm& algorithm, float amount, float depth, double hz, double sampleRate, float amplitude,
                              double settleSeconds = 0.3, double measureSeconds = 0.05)
{
    return sineGainDb (
        [&] (juce::AudioBuffer<float>& buffer) {
            algorithm.setAmount (amount);
            algorithm.setModulationDepth (depth);
            algorithm.process (buffer);
        },
        hz, sampleRate, 512, amplitude, settleSeconds, measureSeconds);
}

/** Level in dB (RMS) of each window of one channel. */
inline std::vector<double> windowLevelsDb (const std::vector<float>& x, std::size_t from, std::size_t window)
{
    std::vector<double> levels;
    for (std::size_t start = from; start + window <= x.size(); start += window)
    {
        double sum = 0.0;
        for (std::size_t n = start; n < start + window; ++n)
            sum += double (x[n]) * x[n];
        levels.push_back (10.0 * std::log10 (sum / double (window) + 1e-30));
    }
    return levels;
}

/** The reducer's band-limited input path at probeHz, modelled from its mode table: each sample's
    change enters as a step at the sample instant, so the path is the sampled step response
    s[n] = 1 + sum of Re (B_k / p_k x r_k^n), r_k = exp (2 pi p_k / fs), times (1 - 1/z). It adds
    the droop of a sample-and-hold to the modes' own flat response (about -0.75 dB at 10 kHz at
    48 kHz). */
inline double reducerInputPathDb (double probeHz, double sampleRate)
{
    struct Mode
    {
        double poleRe, poleIm, coefficientRe, coefficientIm;
    };
    static constexpr Mode modes[] = {
        { -20, 0, -0.13806045, 0 },
        { -6297.997, 0, 10325.399, 0 },
        { -10, 17.320509, -0.13756832, 0.079991914 },
        { -5561.9824, 7721.564, -16453.623, -7298.6973 },
        { -3936.7227, 13650.198, 7771.0176, 9555.137 },
        { -2348.14, 17360.271, -825.4285, -6790.773 },
        { -1177.5928, 19350.805, -1529.6256, 2560.1724 },
        { -351.83633, 20192.238, 755.2458, -310.34326 },
    };

    const auto zInverse = std::polar (1.0, -2.0 * M_PI * probeHz / sampleRate);
    std::complex<double> sum = 0.0;
    for (const auto& m : modes)
    {
        const std::complex<double> pole (m.poleRe, m.poleIm), c = std::complex<double> (m.coefficientRe, m.coefficientIm) / pole;
        const auto r = std::exp (2.0 * M_PI * pole / sampleRate);
        sum += 0.5 * (c / (1.0 - r * zInverse) + std::conj (c) / (1.0 - std::conj (r) * zInverse));
    }
    return 20.0 * std::log10 (std::abs (1.0 + (1.0 - zInverse) * sum));
}
} // namespace korva::test
