// "KORVA Zanth" as a host hears it: the built bundle loaded by korva-host. Its modulation is random
// by design, so the product is judged by levels, spectra and bounds, never by exact samples.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iostream>
#include <random>

namespace korva::test
{
namespace
{
const std::string bundle = KORVA_ZANTH_BUNDLE;
constexpr double rate = 48000.0;
const char* const modes[] { "Chicken", "Mushroom", "Pizza" };

/** Renders a file through the bundle with the given mode and amount; the output's samples. */
juce::AudioBuffer<float> render (const ScratchFolder& folder, const std::string& input, const char* mode, int amount)
{
    const auto out = folder.path (std::string (mode) + "-" + std::to_string (amount) + ".wav");
    const auto run = runHost ({ "render", bundle, "--in", input, "--out", out, "--set", std::string ("mode=") + mode, "--set",
                                "amount=" + std::to_string (amount) });
    // Exit code 3 would mean NaN or infinite samples in the output.
    EXPECT_EQ (run.exitCode, 0) << run.err;
    return readWav (out).samples;
}

/** Energy per band of one channel over [start, start + 2^order), Hann windowed; bands are given
    as edge frequencies. */
class BandMeter
{
public:
    explicit BandMeter (int order) : size (1 << order), fft (order) {}

    const int size;

    std::vector<double> bandEnergies (const juce::AudioBuffer<float>& signal, int channel, int start,
                                      const std::vector<double>& edges)
    {
        std::vector<float> data (2 * (size_t) size, 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = signal.getSample (channel, start + i) * window[(size_t) i];
        fft.performFrequencyOnlyForwardTransform (data.data());

        std::vector<double> energies (edges.size() - 1, 0.0);
        for (size_t band = 0; band + 1 < edges.size(); ++band)
            for (auto bin = (int) std::ceil (edges[band] * size / rate); bin < edges[band + 1] * size / rate; ++bin)
                energies[band] += (double) data[(size_t) bin] * data[(size_t) bin];
        return energies;
    }

private:
    juce::dsp::FFT fft;
    std::vector<float> window = [this] {
        std::vector<float> w ((size_t) size);
        juce::dsp::WindowingFunction<float>::fillWindowingTables (w.data(), (size_t) size,
                                                                  juce::dsp::WindowingFunction<float>::hann, false);
        return w;
    }();
};

/** Third-octave band edges from about 40 Hz to 16 kHz. */
std::vector<double> thirdOctaveEdges()
{
    std::vector<double> edges;
    for (double f = 40.0; f < 16500.0; f *= std::pow (2.0, 1.0 / 3.0))
        edges.push_back (f);
    return edges;
}

double decibels (double energyRatio)
{
    return 10.0 * std::log10 (energyRatio);
}
} // namespace

// The frequency response through the bundle at amount 0: seeded white noise in, the band levels
// of output and input compared over many windows after the engine's glides have settled.
TEST (ZanthBundle, AtAmountZeroEveryModeIsCloseToTransparent)
{
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);
    std::normal_distribution<float> noise (0.0f, 0.03f);

    constexpr int seconds = 4;
    juce::AudioBuffer<float> input (2, (int) rate * seconds);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, noise (rng));

    ScratchFolder folder;
    const auto inputPath = folder.path ("noise.wav");
    writeWav (inputPath, input, rate);

    const auto edges = thirdOctaveEdges();
    BandMeter meter (13);
    for (const auto* mode : modes)
    {
        const auto output = render (folder, inputPath, mode, 0);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples()) << mode;

        // The neutral chains tilt the ends of the band a little (shelves, the output peak near
        // 21.5 kHz, the 10 Hz high-passes); the middle stays flat.
        double worst = 0.0, worstMiddle = 0.0;
        std::string report;
        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<double> in (edges.size() - 1, 0.0), out (edges.size() - 1, 0.0);
            for (int start = (int) rate / 2; start + meter.size <= input.getNumSamples(); start += meter.size / 2)
            {
                const auto a = meter.bandEnergies (input, ch, start, edges);
                const auto b = meter.bandEnergies (output, ch, start, edges);
                for (size_t band = 0; band < a.size(); ++band)
                {
                    in[band] += a[band];
                    out[band] += b[band];
                }
            }
            for (size_t band = 0; band < in.size(); ++band)
            {
                const auto db = decibels (out[band] / in[band]);
                worst = std::max (worst, std::abs (db));
                if (edges[band] >= 150.0 && edges[band + 1] <= 5200.0)
                    worstMiddle = std::max (worstMiddle, std::abs (db));
                report += juce::String (edges[band], 0).toStdString() + ":" + juce::String (db, 2).toStdString() + " ";
            }
        }
        std::cout << mode << " at amount 0, band level change in dB (left, then right): " << report << "\n";
        EXPECT_LT (worst, 2.5) << mode;
        EXPECT_LT (worstMiddle, 0.5) << mode;
    }
}

// At amount 100 each mode moves the level or the spectrum over time. Measured on a steady chord of
// four tones: the level of each tone's band in 40 ms windows, in each channel on its own (the
// chorus adds its wet signal inverted on the right, so a mono sum would hide it); at amount 0 the
// bands stand still.
TEST (ZanthBundle, AtFullAmountEveryModeAudiblyModulatesAndStaysBounded)
{
    constexpr int seconds = 4;
    const double tones[] { 220.0, 1000.0, 4000.0, 12000.0 };
    juce::AudioBuffer<float> input (2, (int) rate * seconds);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            double s = 0.0;
            for (auto hz : tones)
                s += 0.1 * std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            input.setSample (ch, i, (float) s);
        }

    ScratchFolder folder;
    const auto inputPath = folder.path ("chord.wav");
    writeWav (inputPath, input, rate);

    // Band edges around each tone, a third of an octave wide.
    // Band edges a third of an octave wide around each tone; 21 ms frames, short enough to follow
    // the 26 Hz tremolo in part.
    std::vector<std::vector<double>> toneBands;
    for (auto hz : tones)
        toneBands.push_back ({ hz * std::pow (2.0, -1.0 / 6.0), hz * std::pow (2.0, 1.0 / 6.0) });

    BandMeter meter (10);
    auto movement = [&] (const juce::AudioBuffer<float>& output) {
        double largest = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (const auto& band : toneBands)
            {
                double minDb = 1.0e9, maxDb = -1.0e9;
                for (int start = (int) rate; start + meter.size <= output.getNumSamples(); start += meter.size / 2)
                {
                    const auto db = decibels (meter.bandEnergies (output, ch, start, band)[0] + 1.0e-20);
                    minDb = std::min (minDb, db);
                    maxDb = std::max (maxDb, db);
                }
                largest = std::max (largest, maxDb - minDb);
            }
        return largest;
    };

    for (const auto* mode : modes)
    {
        const auto still = movement (render (folder, inputPath, mode, 0));
        const auto wet = render (folder, inputPath, mode, 100);
        const auto moving = movement (wet);
        std::cout << mode << ": band levels move " << still << " dB at amount 0, " << moving << " dB at 100; peak "
                  << wet.getMagnitude (0, wet.getNumSamples()) << "\n";
        EXPECT_LT (still, 0.5) << mode;
        EXPECT_GT (moving, 3.0) << mode;
        EXPECT_LT (wet.getMagnitude (0, wet.getNumSamples()), 1.0f) << mode;
    }
}
} // namespace korva::test
