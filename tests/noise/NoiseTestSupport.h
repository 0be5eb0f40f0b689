#pragma once

#include "noise/NoiseRecordings.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace KorvaNoiseTest
{
/** What the product expects of each recording: its file, its length, and the fixed level the
    engine gives its mode. */
struct Expected
{
    std::string fileName;
    int64_t frames;
    double modeLevelDb;
};

inline std::ostream& operator<< (std::ostream& out, const Expected& e)
{
    return out << e.fileName;
}

inline const std::vector<Expected>& expectedRecordings()
{
    static const std::vector<Expected> table {
        { "Cassette Noise.wav", 564481, 5.5 },      { "Digital Sampler Noise.wav", 1005031, -17.5 },
        { "Reel To Reel Noise.wav", 1837167, 3.5 }, { "VHS Noise.wav", 694583, 1.5 },
        { "Vinyl Noise.wav", 469816, -3.5 },
    };
    return table;
}

/** "Reel To Reel Noise.wav" -> "ReelToReel", for test names. */
inline std::string testNameOf (const std::string& fileName)
{
    auto name = fileName.substr (0, fileName.find (" Noise"));
    name.erase (std::remove (name.begin(), name.end(), ' '), name.end());
    return name;
}

inline const KorvaNoise::NoiseRecording& recordingNamed (const std::string& fileName)
{
    for (const auto& r : KorvaNoise::noiseRecordings())
        if (fileName == r.fileName)
            return r;
    throw std::runtime_error ("no recording " + fileName);
}

/** Two channels of decoded samples. (Plain vectors: these live in caches until the very end of
    the process, past the framework's leak detector.) */
struct StereoSamples
{
    std::vector<float> channels[2];

    int getNumSamples() const noexcept { return static_cast<int> (channels[0].size()); }
    float getSample (int channel, int i) const noexcept { return channels[channel][static_cast<size_t> (i)]; }
    const float* getReadPointer (int channel) const noexcept { return channels[channel].data(); }
    float lowest (int channel) const { return *std::min_element (channels[channel].begin(), channels[channel].end()); }
    float highest (int channel) const { return *std::max_element (channels[channel].begin(), channels[channel].end()); }
    double peak() const { return std::max ({ -lowest (0), -lowest (1), highest (0), highest (1) }); }
};

/** A WAV file as the product's player reads it: through the framework's WAV reader. */
struct DecodedWav
{
    int channels = 0;
    int bitsPerSample = 0;
    double sampleRate = 0;
    int64_t frames = 0;
    StereoSamples samples;
};

inline DecodedWav decodeWav (const std::vector<uint8_t>& bytes)
{
    DecodedWav result;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), false), true));
    if (reader == nullptr)
        return result;

    result.channels = static_cast<int> (reader->numChannels);
    result.bitsPerSample = static_cast<int> (reader->bitsPerSample);
    result.sampleRate = reader->sampleRate;
    result.frames = reader->lengthInSamples;
    juce::AudioBuffer<float> buffer (result.channels, static_cast<int> (result.frames));
    reader->read (&buffer, 0, static_cast<int> (result.frames), 0, true, true);
    for (int c = 0; c < std::min (result.channels, 2); ++c)
        result.samples.channels[c].assign (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
    return result;
}

/** The encoded file of a recording, rendered once per test process. */
inline const std::vector<uint8_t>& encodedFile (const std::string& fileName)
{
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto found = cache.find (fileName);
    if (found == cache.end())
        found = cache.emplace (fileName, KorvaNoise::encodeRecording (recordingNamed (fileName))).first;
    return found->second;
}

/** The decoded file of a recording, decoded once per test process. */
inline const DecodedWav& decodedFile (const std::string& fileName)
{
    static std::map<std::string, DecodedWav> cache;
    auto found = cache.find (fileName);
    if (found == cache.end())
        found = cache.emplace (fileName, decodeWav (encodedFile (fileName))).first;
    return found->second;
}

inline double rmsDb (const StereoSamples& samples)
{
    double power = 0.0;
    for (const auto& channel : samples.channels)
        for (const float x : channel)
            power += static_cast<double> (x) * x;
    return 10.0 * std::log10 (power / (2.0 * samples.getNumSamples()));
}

/** Averaged power spectral density (Welch, Hann windows of 2^15 with half overlap) of one
    channel, per bin, in arbitrary but consistent units. */
inline std::vector<double> powerSpectrum (const float* samples, int64_t frames, int order = 15)
{
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> window (static_cast<size_t> (size));
    for (int i = 0; i < size; ++i)
        window[static_cast<size_t> (i)] =
            static_cast<float> (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / size));

    std::vector<double> psd (static_cast<size_t> (size / 2 + 1), 0.0);
    std::vector<float> work (static_cast<size_t> (2 * size));
    int segments = 0;
    for (int64_t start = 0; start + size <= frames; start += size / 2, ++segments)
    {
        for (int i = 0; i < size; ++i)
            work[static_cast<size_t> (i)] = samples[start + i] * window[static_cast<size_t> (i)];
        std::fill (work.begin() + size, work.end(), 0.0f);
        fft.performFrequencyOnlyForwardTransform (work.data(), true);
        for (size_t k = 0; k < psd.size(); ++k)
            psd[k] += static_cast<double> (work[k]) * work[k];
    }
    for (auto& p : psd)
        p /= segments;
    return psd;
}

inline double binHz (int order = 15)
{
    return 44100.0 / (1 << order);
}
} // namespace KorvaNoiseTest
