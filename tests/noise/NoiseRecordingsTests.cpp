#include "NoiseTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <fstream>
#include <iterator>

using namespace KorvaNoiseTest;

namespace
{
class NoiseRecordingFile : public ::testing::TestWithParam<Expected>
{
protected:
    const DecodedWav& file() const { return decodedFile (GetParam().fileName); }
};

std::string nameOf (const ::testing::TestParamInfo<Expected>& info)
{
    return testNameOf (info.param.fileName);
}

/** Power gain, in dB, of the engine's detector shelf (cookbook low shelf, 450 Hz, Q 0.1,
    -18 dB at 44100 Hz) on a pink spectrum from 20 Hz to 20 kHz: the mean of |H|^2 over
    logarithmically spaced frequencies. */
double detectorShelfOnPinkDb()
{
    const double fs = 44100.0, pi = juce::MathConstants<double>::pi;
    const double a = std::pow (10.0, -18.0 / 40.0), w0 = 2.0 * pi * 450.0 / fs;
    const double alpha = std::sin (w0) / (2.0 * 0.1), cs = std::cos (w0), beta = 2.0 * std::sqrt (a) * alpha;
    const double b0 = a * ((a + 1) - (a - 1) * cs + beta), b1 = 2 * a * ((a - 1) - (a + 1) * cs),
                 b2 = a * ((a + 1) - (a - 1) * cs - beta);
    const double a0 = (a + 1) + (a - 1) * cs + beta, a1 = -2 * ((a - 1) + (a + 1) * cs), a2 = (a + 1) + (a - 1) * cs - beta;

    constexpr int points = 4000;
    double sum = 0.0;
    for (int i = 0; i < points; ++i)
    {
        const double f = 20.0 * std::pow (1000.0, (i + 0.5) / points);
        const auto z = std::polar (1.0, -2.0 * pi * f / fs);
        sum += std::norm ((b0 + b1 * z + b2 * z * z) / (a0 + a1 * z + a2 * z * z));
    }
    return 10.0 * std::log10 (sum / points);
}

/** The 99.9th percentile of the magnitudes of sample-to-sample steps. */
double stepPercentile (const float* x, int n)
{
    std::vector<double> steps;
    steps.reserve (static_cast<size_t> (n));
    for (int i = 1; i < n; ++i)
        steps.push_back (std::abs (static_cast<double> (x[i]) - x[i - 1]));
    const auto nth = steps.begin() + static_cast<std::ptrdiff_t> (0.999 * static_cast<double> (steps.size()));
    std::nth_element (steps.begin(), nth, steps.end());
    return *nth;
}
} // namespace

TEST_P (NoiseRecordingFile, IsStereoSixteenBitAt44100WithTheExactLength)
{
    EXPECT_EQ (file().channels, 2);
    EXPECT_EQ (file().bitsPerSample, 16);
    EXPECT_EQ (file().sampleRate, 44100.0);
    EXPECT_EQ (file().frames, GetParam().frames);
    EXPECT_EQ (encodedFile (GetParam().fileName).size(), 44u + 4u * static_cast<size_t> (GetParam().frames));
}

TEST_P (NoiseRecordingFile, SitsTenToFifteenDecibelsUnderAMinus20DbfsProgramme)
{
    // At amount 100 % and rise 100 % the engine adds recording x mode level x envelope, the
    // envelope being the RMS of the programme through the detector shelf, +34 dB.
    const double fileRms = rmsDb (file().samples);
    const double noiseOut = fileRms + GetParam().modeLevelDb + (-20.0 + 34.0 + detectorShelfOnPinkDb());
    const double under = -20.0 - noiseOut;
    EXPECT_GE (under, 10.0) << "file RMS " << fileRms << " dBFS";
    EXPECT_LE (under, 15.0) << "file RMS " << fileRms << " dBFS";

    EXPECT_NEAR (fileRms, recordingNamed (GetParam().fileName).rmsDecibels, 0.05);
}

TEST_P (NoiseRecordingFile, StepsAcrossTheWrapLikeAnywhereElse)
{
    const auto& buffer = file().samples;
    const int n = buffer.getNumSamples();
    for (int channel = 0; channel < 2; ++channel)
    {
        const float* x = buffer.getReadPointer (channel);
        EXPECT_LE (std::abs (static_cast<double> (x[0]) - x[n - 1]), stepPercentile (x, n)) << "channel " << channel;
    }
}

TEST_P (NoiseRecordingFile, BeginsAsItsTextureWouldGoOnAfterItsEnd)
{
    // Played in a loop, the file's first second must be what the texture makes when it carries
    // on from the file's last sample: filters, ringing clicks and all.
    const auto& recording = recordingNamed (GetParam().fileName);
    const auto texture = recording.createTexture (recording.frames, recording.seed);
    const auto loop = KorvaNoise::renderLoop (*texture, recording.frames, recording.rmsDecibels, 88200);

    constexpr int length = 44100;
    std::vector<KorvaNoise::StereoSample> carriedOn;
    double cross = 0.0, power = 0.0;
    for (int i = 0; i < length; ++i)
    {
        carriedOn.push_back (texture->process (i));
        cross += carriedOn.back().left * loop.left[static_cast<size_t> (i)]
                 + carriedOn.back().right * loop.right[static_cast<size_t> (i)];
        power += carriedOn.back().left * carriedOn.back().left + carriedOn.back().right * carriedOn.back().right;
    }
    const double gain = cross / power;
    double worst = 0.0, loopPower = 0.0;
    for (int i = 0; i < length; ++i)
    {
        worst = std::max (worst, std::abs (gain * carriedOn[static_cast<size_t> (i)].left - loop.left[static_cast<size_t> (i)]));
        worst =
            std::max (worst, std::abs (gain * carriedOn[static_cast<size_t> (i)].right - loop.right[static_cast<size_t> (i)]));
        loopPower += loop.left[static_cast<size_t> (i)] * loop.left[static_cast<size_t> (i)];
    }
    // Single-precision storage of the loop is the only difference.
    EXPECT_LT (worst, 1e-5 * std::sqrt (loopPower / length));
}

TEST_P (NoiseRecordingFile, NeverClips)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_GT (file().samples.lowest (channel), -32767.0f / 32768.0f);
        EXPECT_LT (file().samples.highest (channel), 32767.0f / 32768.0f);
    }
}

TEST_P (NoiseRecordingFile, DecodesToTheRenderedLoopWithinDither)
{
    const auto loop = KorvaNoise::renderRecording (recordingNamed (GetParam().fileName));
    ASSERT_EQ (loop.frames(), file().frames);
    double worst = 0.0;
    for (int64_t i = 0; i < loop.frames(); ++i)
    {
        worst = std::max (worst, std::abs (static_cast<double> (file().samples.getSample (0, static_cast<int> (i)))
                                           - loop.left[static_cast<size_t> (i)]));
        worst = std::max (worst, std::abs (static_cast<double> (file().samples.getSample (1, static_cast<int> (i)))
                                           - loop.right[static_cast<size_t> (i)]));
    }
    // Rounding and +/- 1 LSB of triangular dither.
    EXPECT_LE (worst * 32768.0, 1.5);
}

INSTANTIATE_TEST_SUITE_P (AllRecordings, NoiseRecordingFile, ::testing::ValuesIn (expectedRecordings()), nameOf);

/** A tone of the texture (hum, buzz): a harmonic of a fundamental meant to be near nominalHz. */
struct LoopedTone
{
    std::string fileName;
    double nominalHz;
    int harmonic;
};

std::ostream& operator<< (std::ostream& out, const LoopedTone& t)
{
    return out << t.fileName << ", harmonic " << t.harmonic << " of " << t.nominalHz << " Hz";
}

class NoiseRecordingTone : public ::testing::TestWithParam<LoopedTone>
{};

/** Power of bin k of the N-point DFT of the left channel (N = the whole loop). */
double loopBinPower (const StereoSamples& buffer, int64_t k)
{
    const int64_t n = buffer.getNumSamples();
    std::complex<double> sum;
    for (int64_t i = 0; i < n; ++i)
        sum += static_cast<double> (buffer.getSample (0, static_cast<int> (i)))
               * std::polar (1.0,
                             -2.0 * juce::MathConstants<double>::pi * static_cast<double> (k * i % n) / static_cast<double> (n));
    return std::norm (sum);
}

TEST_P (NoiseRecordingTone, CompletesWholeCyclesInTheLoop)
{
    // A tone that wraps without a jump in phase falls into one bin of the DFT over the whole
    // loop; one that does not leaks into the bins beside it.
    const auto& buffer = decodedFile (GetParam().fileName).samples;
    const auto k =
        GetParam().harmonic * static_cast<int64_t> (std::llround (GetParam().nominalHz * buffer.getNumSamples() / 44100.0));
    const double line = loopBinPower (buffer, k);
    EXPECT_GT (10.0 * std::log10 (line / loopBinPower (buffer, k - 1)), 20.0);
    EXPECT_GT (10.0 * std::log10 (line / loopBinPower (buffer, k + 1)), 20.0);
}

INSTANTIATE_TEST_SUITE_P (
    Tones, NoiseRecordingTone,
    ::testing::Values (LoopedTone { "Cassette Noise.wav", 50.0, 1 }, LoopedTone { "Cassette Noise.wav", 50.0, 3 },
                       LoopedTone { "Digital Sampler Noise.wav", 60.0, 1 }, LoopedTone { "Digital Sampler Noise.wav", 60.0, 5 },
                       LoopedTone { "Reel To Reel Noise.wav", 50.0, 1 }, LoopedTone { "VHS Noise.wav", 59.94, 1 },
                       LoopedTone { "VHS Noise.wav", 59.94, 17 }),
    [] (const auto& row) { return testNameOf (row.param.fileName) + "Harmonic" + std::to_string (row.param.harmonic); });

TEST (NoiseRecordingTable, ListsTheFiveRecordingsInSlotOrder)
{
    const auto& recordings = KorvaNoise::noiseRecordings();
    ASSERT_EQ (recordings.size(), expectedRecordings().size());
    for (size_t slot = 0; slot < recordings.size(); ++slot)
    {
        EXPECT_EQ (recordings[slot].fileName, expectedRecordings()[slot].fileName) << "slot " << slot;
        EXPECT_EQ (recordings[slot].frames, expectedRecordings()[slot].frames) << "slot " << slot;
    }
}

/** Stereo image per texture: never one channel twice, and as much shared between the
    channels as the source would share (two tape tracks little, a mono sampler's two outputs much). */
struct StereoImage
{
    std::string fileName;
    double minCorrelation, maxCorrelation;
};

std::ostream& operator<< (std::ostream& out, const StereoImage& s)
{
    return out << s.fileName;
}

class NoiseRecordingStereo : public ::testing::TestWithParam<StereoImage>
{};

TEST_P (NoiseRecordingStereo, ChannelsDifferButAreCorrelatedAsTheSourceWould)
{
    const auto& buffer = decodedFile (GetParam().fileName).samples;
    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double l = buffer.getSample (0, i), r = buffer.getSample (1, i);
        ll += l * l;
        rr += r * r;
        lr += l * r;
    }
    const double correlation = lr / std::sqrt (ll * rr);
    EXPECT_GE (correlation, GetParam().minCorrelation);
    EXPECT_LE (correlation, GetParam().maxCorrelation);
    EXPECT_NEAR (10.0 * std::log10 (ll / rr), 0.0, 1.5) << "one channel much louder than the other";
}

INSTANTIATE_TEST_SUITE_P (AllRecordings, NoiseRecordingStereo,
                          ::testing::Values (StereoImage { "Cassette Noise.wav", 0.15, 0.5 },
                                             StereoImage { "Digital Sampler Noise.wav", 0.7, 0.95 },
                                             StereoImage { "Reel To Reel Noise.wav", 0.03, 0.3 },
                                             StereoImage { "VHS Noise.wav", 0.45, 0.85 },
                                             StereoImage { "Vinyl Noise.wav", 0.15, 0.6 }),
                          [] (const auto& row) { return testNameOf (row.param.fileName); });

TEST (NoiseRecordingWriter, WritesTheFiveFilesByteForByteAsRenderedAgain)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("noise-recordings");
    ASSERT_EQ (KorvaNoise::writeRecordings (dir.getFullPathName().toStdString()), "");

    for (const auto& expected : expectedRecordings())
    {
        SCOPED_TRACE (expected.fileName);
        const auto written = dir.getChildFile (expected.fileName);
        ASSERT_TRUE (written.existsAsFile());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (written.loadFileAsData (bytes));

        // A second, independent render in this process must give the same bits.
        const auto again = KorvaNoise::encodeRecording (recordingNamed (expected.fileName));
        ASSERT_EQ (bytes.getSize(), again.size());
        EXPECT_EQ (std::memcmp (bytes.getData(), again.data(), again.size()), 0);
    }
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFiles), 5) << "stray partial files left behind";
    dir.deleteRecursively();
}

TEST (NoiseRecordingWriter, ReportsADirectoryItCannotCreate)
{
    const auto blocker = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("not-a-directory");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto error = KorvaNoise::writeRecordings (blocker.getChildFile ("recordings").getFullPathName().toStdString());
    EXPECT_NE (error, "");
    blocker.deleteFile();
}
