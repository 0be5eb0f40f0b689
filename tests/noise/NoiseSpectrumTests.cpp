/*
 * Checks each rendered texture's character from its decoded samples. A table of band-level
 * differences is tested in the left channel's averaged spectrum, and for the vinyl texture there
 * are checks for a repeat at the revolution period in 10 ms energy frames and for a crest factor
 * well above a steady hiss. Spectra are computed once per file and cached. bandDb turns Hz limits
 * into inclusive bin indices at binHz resolution and returns a mean or peak level in dB.
 */
#include "NoiseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace KorvaNoiseTest;

namespace
{
/** One trait of a texture's sound, as a level difference between two bands of its spectrum
    (left channel): the mean (or, for a hum line, the peak) density of band A over the mean
    density of band B must lie within [minDb, maxDb]. */
struct SpectralTrait
{
    const char* fileName;
    const char* trait;
    // True when band A is judged by its highest bin, so a narrow hum line is not diluted by the
    // quieter bins around it.
    bool peakOfA;
    double aLowHz, aHighHz, bLowHz, bHighHz;
    // Allowed range, in dB, of band A's level minus band B's level.
    double minDb, maxDb;
};

// Lets gtest print a failing row by file and trait name.
std::ostream& operator<< (std::ostream& out, const SpectralTrait& t)
{
    return out << t.fileName << ": " << t.trait;
}

const std::vector<double>& spectrumOf (const std::string& fileName)
{
    // A std::map keeps each entry at a fixed address, so returned references stay valid as other
    // files are added.
    static std::map<std::string, std::vector<double>> cache;
    auto found = cache.find (fileName);
    if (found == cache.end())
    {
        const auto& samples = decodedFile (fileName).samples;
        // Only the left channel is analysed.
        found = cache.emplace (fileName, powerSpectrum (samples.getReadPointer (0), samples.getNumSamples())).first;
    }
    return found->second;
}

double bandDb (const std::vector<double>& psd, double lowHz, double highHz, bool peak)
{
    // Limits are rounded inwards to whole bins of 44100 / 32768 = 1.346 Hz, so 48 to 52 Hz gives
    // bins 36 to 38.
    const auto first = static_cast<size_t> (std::ceil (lowHz / binHz()));
    const auto last = static_cast<size_t> (std::floor (highHz / binHz()));
    double value = 0.0;
    // Starting the peak from zero does no harm, because the densities are sums of squares and
    // never negative.
    for (size_t k = first; k <= last; ++k)
        value = peak ? std::max (value, psd[k]) : value + psd[k];
    // The mean divides the sum by the last - first + 1 bins, and the peak is used as it stands.
    return 10.0 * std::log10 (peak ? value : value / static_cast<double> (last - first + 1));
}

class NoiseSpectrum : public ::testing::TestWithParam<SpectralTrait>
{};
} // namespace

TEST_P (NoiseSpectrum, HasTheTraitOfItsSource)
{
    const auto& t = GetParam();
    const auto& psd = spectrumOf (t.fileName);
    // Band B is always a mean, whatever peakOfA says.
    const double difference = bandDb (psd, t.aLowHz, t.aHighHz, t.peakOfA) - bandDb (psd, t.bLowHz, t.bHighHz, false);
    EXPECT_GE (difference, t.minDb);
    EXPECT_LE (difference, t.maxDb);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P (Traits, NoiseSpectrum, ::testing::Values (
    SpectralTrait { "Cassette Noise.wav", "motor hum at 50 Hz", true, 48, 52, 60, 90, 12, 40 },
    SpectralTrait { "Cassette Noise.wav", "its second harmonic", true, 98, 102, 110, 140, 6, 40 },
    SpectralTrait { "Cassette Noise.wav", "hiss brighter than its mids", false, 3000, 8000, 200, 500, 3, 12 },
    SpectralTrait { "Cassette Noise.wav", "the tape's limited top", false, 4000, 8000, 16000, 20000, 12, 40 },
    SpectralTrait { "Digital Sampler Noise.wav", "ground hum at 60 Hz", true, 58, 62, 70, 100, 12, 40 },
    SpectralTrait { "Digital Sampler Noise.wav", "its odd harmonic at 180 Hz", true, 178, 182, 190, 230, 6, 40 },
    SpectralTrait { "Digital Sampler Noise.wav", "flat quantisation floor", false, 500, 2000, 4000, 8000, -1.5, 1.5 },
    SpectralTrait { "Digital Sampler Noise.wav", "steep reconstruction filter", false, 4000, 8000, 18000, 21000, 20, 60 },
    SpectralTrait { "Reel To Reel Noise.wav", "open top end", false, 10000, 14000, 1000, 3000, -4, 2 },
    SpectralTrait { "Reel To Reel Noise.wav", "only a trace of hum", true, 48, 52, 60, 90, 4, 25 },
    SpectralTrait { "Reel To Reel Noise.wav", "little below the hiss band", false, 20, 40, 1000, 3000, -30, -8 },
    SpectralTrait { "VHS Noise.wav", "narrow linear track", false, 1000, 4000, 12000, 16000, 20, 60 },
    SpectralTrait { "VHS Noise.wav", "head-switching buzz, 17th field harmonic", true, 1017, 1021, 1030, 1050, 8, 40 },
    SpectralTrait { "VHS Noise.wav", "head-switching buzz, 8th field harmonic", true, 478, 481, 490, 510, 6, 40 },
    SpectralTrait { "Vinyl Noise.wav", "turntable rumble", false, 10, 25, 100, 300, 8, 30 },
    SpectralTrait { "Vinyl Noise.wav", "groove noise in the mids", false, 1500, 4000, 12000, 16000, 10, 40 },
    SpectralTrait { "Vinyl Noise.wav", "no hum", true, 48, 62, 70, 100, -1, 4 }));
// clang-format on

namespace
{
/** Energy of consecutive 10 ms frames. */
std::vector<double> frameEnergies (const StereoSamples& buffer)
{
    // 441 samples is 10 ms at 44100 Hz.
    constexpr int frame = 441;
    std::vector<double> energies;
    // A partial frame at the end is dropped.
    for (int start = 0; start + frame <= buffer.getNumSamples(); start += frame)
    {
        double e = 0.0;
        // Both channels add into one energy per frame.
        for (int c = 0; c < 2; ++c)
            for (int i = start; i < start + frame; ++i)
                e += static_cast<double> (buffer.getSample (c, i)) * buffer.getSample (c, i);
        energies.push_back (e);
    }
    return energies;
}

/** Circular autocorrelation coefficient (the loop repeats) of x at a lag. */
double autocorrelation (const std::vector<double>& x, size_t lag)
{
    const double mean = std::accumulate (x.begin(), x.end(), 0.0) / static_cast<double> (x.size());
    double numerator = 0.0, denominator = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The index wraps modulo the length, matching a loop that plays from its end straight into
        // its start.
        numerator += (x[i] - mean) * (x[(i + lag) % x.size()] - mean);
        denominator += (x[i] - mean) * (x[i] - mean);
    }
    return numerator / denominator;
}
} // namespace

TEST (VinylNoise, RepeatsWithTheRevolutionOfTheRecord)
{
    // 33 1/3 rpm: one revolution in 1.8 s, 180 frames of 10 ms; allow for a loop-fitted speed.
    const auto energies = frameEnergies (decodedFile ("Vinyl Noise.wav").samples);
    size_t bestLag = 0;
    double best = -1.0;
    // Lags of 170 to 190 frames cover 1.7 to 1.9 s around the 1.8 s revolution.
    for (size_t lag = 170; lag <= 190; ++lag)
        if (const double r = autocorrelation (energies, lag); r > best)
            best = r, bestLag = lag;

    EXPECT_GT (best, 0.15) << "at a lag of " << bestLag * 10 << " ms";
    // At half the best lag the correlation must be clearly lower, which rules out a period of half
    // a revolution.
    EXPECT_LT (autocorrelation (energies, bestLag / 2), best - 0.15) << "half a revolution later";
}

TEST (VinylNoise, CrackleStandsWellAboveTheSurfaceNoise)
{
    // Crest factor: clicks and pops peak far above the RMS, unlike steady hiss.
    const auto& samples = decodedFile ("Vinyl Noise.wav").samples;
    // Peak in dBFS minus RMS in dB, with both channels pooled.
    EXPECT_GT (20.0 * std::log10 (samples.peak()) - rmsDb (samples), 20.0);

    const auto& hiss = decodedFile ("Reel To Reel Noise.wav").samples;
    // The reel-to-reel texture serves as the steady-hiss reference and must stay below 16 dB.
    EXPECT_LT (20.0 * std::log10 (hiss.peak()) - rmsDb (hiss), 16.0);
}
