#pragma once

// Helpers shared by the engine tests: stereo buffers, sines, block-wise processing and
// magnitude measurement. Seeds and noise come from the DSP test helpers.

#include "foundation/dsp/DspTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

namespace korva::test
{
/** Two channels of samples, channel 0 left. */
struct Stereo
{
    std::vector<float> left, right;

    Stereo() = default;
    explicit Stereo (std::size_t length) : left (length, 0.0f), right (length, 0.0f) {}
    std::size_t size() const noexcept { return left.size(); }
};

/** A sine of the given amplitude in both channels (the right one may be phase-shifted). */
inline Stereo stereoSine (std::size_t length, double hz, double sampleRate, float amplitude = 0.5f, double rightPhase = 0.0)
{
    Stereo s (length);
    const double w = 2.0 * M_PI * hz / sampleRate;
    for (std::size_t n = 0; n < length; ++n)
    {
        s.left[n] = amplitude * float (std::sin (w * double (n)));
        s.right[n] = amplitude * float (std::sin (w * double (n) + rightPhase));
    }
    return s;
}

/** Independent uniform noise in both channels. */
inline Stereo stereoNoise (std::size_t length, std::uint32_t seed, float amplitude = 0.5f)
{
    Stereo s;
    s.left = seededNoise (length, seed, amplitude);
    s.right = seededNoise (length, seed ^ 0x9e3779b9u, amplitude);
    return s;
}

/** The same value in every sample of both channels. */
inline Stereo stereoConstant (std::size_t length, float value)
{
    Stereo s (length);
    std::fill (s.left.begin(), s.left.end(), value);
    std::fill (s.right.begin(), s.right.end(), value);
    return s;
}

using BlockProcessor = std::function<void (juce::AudioBuffer<float>&)>;

/** Runs input through process in blocks of the given sizes (cycled), each block in a fresh
    two-channel buffer of exactly that many samples, and returns the output. */
inline Stereo processInBlocks (const Stereo& input, const std::vector<int>& blockSizes, const BlockProcessor& process)
{
    Stereo output (input.size());
    juce::AudioBuffer<float> buffer;
    std::size_t start = 0;
    for (std::size_t b = 0; start < input.size(); ++b)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) blockSizes[b % blockSizes.size()], input.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, input.left.data() + start, n);
        buffer.copyFrom (1, 0, input.right.data() + start, n);
        process (buffer);
        std::copy_n (buffer.getReadPointer (0), n, output.left.begin() + (long) start);
        std::copy_n (buffer.getReadPointer (1), n, output.right.begin() + (long) start);
        start += (std::size_t) n;
    }
    return output;
}

inline Stereo processInBlocks (const Stereo& input, int blockSize, const BlockProcessor& process)
{
    return processInBlocks (input, std::vector<int> { blockSize }, process);
}

/** Runs input[start, start + n) through process into the same span of output, in pieces of at
    most maxPiece samples (a unit's prepared block size), each in buffer resized to the piece. */
template <typename Process>
void processInPieces (const Stereo& input, Stereo& output, int start, int n, int maxPiece, juce::AudioBuffer<float>& buffer,
                      Process&& process)
{
    for (int offset = 0; offset < n; offset += maxPiece)
    {
        const int m = std::min (maxPiece, n - offset);
        const auto at = (std::size_t) (start + offset);
        buffer.setSize (2, m, false, false, true);
        buffer.copyFrom (0, 0, input.left.data() + at, m);
        buffer.copyFrom (1, 0, input.right.data() + at, m);
        process (buffer);
        std::copy_n (buffer.getReadPointer (0), m, output.left.begin() + (long) at);
        std::copy_n (buffer.getReadPointer (1), m, output.right.begin() + (long) at);
    }
}

/** Amplitude of the component at hz in x[from, from + count), projected on sine and cosine. */
inline double amplitudeAt (const std::vector<float>& x, std::size_t from, std::size_t count, double hz, double sampleRate)
{
    const double w = 2.0 * M_PI * hz / sampleRate;
    double inPhase = 0.0, quadrature = 0.0;
    for (std::size_t n = from; n < from + count; ++n)
    {
        inPhase += double (x[n]) * std::sin (w * double (n));
        quadrature += double (x[n]) * std::cos (w * double (n));
    }
    return 2.0 * std::hypot (inPhase, quadrature) / double (count);
}

inline double toDb (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** Gain in dB of a block processor at hz, per channel: a sine of the given amplitude runs for
    settleSeconds, then its component is measured over a whole number of periods (at least
    measureSeconds). */
struct StereoGainDb
{
    double left, right;
};

inline StereoGainDb sineGainDb (const BlockProcessor& process, double hz, double sampleRate, int blockSize = 512,
                                float amplitude = 0.25f, double settleSeconds = 0.4, double measureSeconds = 0.1)
{
    const auto settle = (std::size_t) (settleSeconds * sampleRate);
    const double periods = std::ceil (measureSeconds * hz);
    const auto measured = (std::size_t) std::lround (periods * sampleRate / hz);
    const auto input = stereoSine (settle + measured, hz, sampleRate, amplitude);
    const auto output = processInBlocks (input, blockSize, process);
    return { toDb (amplitudeAt (output.left, settle, measured, hz, sampleRate) / amplitude),
             toDb (amplitudeAt (output.right, settle, measured, hz, sampleRate) / amplitude) };
}

inline float maxMagnitude (const std::vector<float>& x, std::size_t from = 0)
{
    float m = 0.0f;
    for (std::size_t n = from; n < x.size(); ++n)
        m = std::max (m, std::abs (x[n]));
    return m;
}

inline bool allFinite (const Stereo& s)
{
    const auto finite = [] (float x) { return std::isfinite (x); };
    return std::all_of (s.left.begin(), s.left.end(), finite) && std::all_of (s.right.begin(), s.right.end(), finite);
}

/** Largest per-sample difference between two signals of equal length. */
inline float maxDifference (const Stereo& a, const Stereo& b)
{
    float d = 0.0f;
    for (std::size_t n = 0; n < a.size(); ++n)
        d = std::max ({ d, std::abs (a.left[n] - b.left[n]), std::abs (a.right[n] - b.right[n]) });
    return d;
}

/** The first sample at which a and b differ in either channel, or a.size() when they are equal. */
inline std::size_t firstDifference (const Stereo& a, const Stereo& b)
{
    for (std::size_t n = 0; n < a.size(); ++n)
        if (a.left[n] != b.left[n] || a.right[n] != b.right[n])
            return n;
    return a.size();
}

/** The sample rates every engine unit must run at. */
inline const std::vector<int>& engineSampleRates()
{
    static const std::vector<int> rates { 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
    return rates;
}
/** Closed-form model of the cookbook sections, in double precision with exact sine and cosine,
    for expected responses: magnitude in dB of one section at probeHz. */
enum class Section
{
    lowPass,
    highPass,
    peak,
    lowShelf,
    highShelf
};

inline double sectionDb (Section kind, double f0, double q, double gainDb, double probeHz, double sampleRate)
{
    const double w0 = 2.0 * M_PI * f0 / sampleRate, cs = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double A = std::pow (10.0, gainDb / 40.0), beta = 2.0 * std::sqrt (A) * alpha;
    double b[3], a[3];
    switch (kind)
    {
        case Section::lowPass:
            b[0] = (1 - cs) / 2, b[1] = 1 - cs, b[2] = (1 - cs) / 2;
            a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha;
            break;
        case Section::highPass:
            b[0] = (1 + cs) / 2, b[1] = -(1 + cs), b[2] = (1 + cs) / 2;
            a[0] = 1 + alpha, a[1] = -2 * cs, a[2] = 1 - alpha;
            break;
        case Section::peak:
            b[0] = 1 + alpha * A, b[1] = -2 * cs, b[2] = 1 - alpha * A;
            a[0] = 1 + alpha / A, a[1] = -2 * cs, a[2] = 1 - alpha / A;
            break;
        case Section::lowShelf:
            b[0] = A * ((A + 1) - (A - 1) * cs + beta), b[1] = 2 * A * ((A - 1) - (A + 1) * cs),
            b[2] = A * ((A + 1) - (A - 1) * cs - beta);
            a[0] = (A + 1) + (A - 1) * cs + beta, a[1] = -2 * ((A - 1) + (A + 1) * cs), a[2] = (A + 1) + (A - 1) * cs - beta;
            break;
        case Section::highShelf:
            b[0] = A * ((A + 1) + (A - 1) * cs + beta), b[1] = -2 * A * ((A - 1) + (A + 1) * cs),
            b[2] = A * ((A + 1) + (A - 1) * cs - beta);
            a[0] = (A + 1) - (A - 1) * cs + beta, a[1] = 2 * ((A - 1) - (A + 1) * cs), a[2] = (A + 1) - (A - 1) * cs - beta;
            break;
    }
    const auto z1 = std::polar (1.0, -2.0 * M_PI * probeHz / sampleRate);
    const auto num = b[0] + b[1] * z1 + b[2] * z1 * z1;
    const auto den = a[0] + a[1] * z1 + a[2] * z1 * z1;
    return 20.0 * std::log10 (std::abs (num / den));
}

/** The engines' twentieth-order output low-pass (its Q table) at probeHz, cutoff already held
    below Nyquist by the caller. */
inline double lowPassBankDb (double cutoff, double probeHz, double sampleRate)
{
    static constexpr double qs[] = { 0.5015461, 0.5142076, 0.5411961, 0.5864139, 0.6575435,
                                     0.7698845, 0.9569404, 1.306563,  1.61,      3.81 };
    double db = 0.0;
    for (double q : qs)
        db += sectionDb (Section::lowPass, cutoff, q, 0.0, probeHz, sampleRate);
    return db;
}
} // namespace korva::test
