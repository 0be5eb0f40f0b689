/*
 * Generates the deterministic test signals: a sine, seeded pink noise, silence, an impulse and a
 * synthesised music loop. make allocates a cleared buffer, fills it by name and throws UsageError
 * for an unknown name. Pink noise and music are brought to 0.1 RMS with scaleToRms: pink channel
 * by channel, music over all channels together so the stereo balance stays. All randomness comes
 * from juce::Random with fixed seeds, so the output depends only on the arguments.
 */
#include "TestSignal.h"

#include "HostError.h"

#include <cmath>
#include <vector>

namespace korva::host
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// 20 × log10(0.1) = -20.
constexpr double targetRms = 0.1; // -20 dBFS

/** Scales channels [first, first + count) together to the given RMS. */
void scaleToRms (juce::AudioBuffer<float>& buffer, int first, int count, double rms)
{
    // The RMS is taken over count × n samples. A sine of peak 0.5 has an RMS of about 0.354, so it
    // would get a gain of 0.1 / 0.354 ≈ 0.283.
    const int n = buffer.getNumSamples();
    double sum = 0.0;
    for (int channel = first; channel < first + count; ++channel)
        for (int i = 0; i < n; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    // An all-zero or empty range is left as is, avoiding a division by zero.
    if (sum <= 0.0)
        return;

    const auto gain = (float) (rms / std::sqrt (sum / ((double) count * n)));
    for (int channel = first; channel < first + count; ++channel)
        buffer.applyGain (channel, 0, n, gain);
}

void fillPink (juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        // Paul Kellet's refined pink filter over seeded white noise.
        juce::Random random (0x6b6f7276 + channel);
        double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double white = 2.0 * random.nextDouble() - 1.0;
            b0 = 0.99886 * b0 + white * 0.0555179;
            b1 = 0.99332 * b1 + white * 0.0750759;
            b2 = 0.96900 * b2 + white * 0.1538520;
            b3 = 0.86650 * b3 + white * 0.3104856;
            b4 = 0.55000 * b4 + white * 0.5329522;
            b5 = -0.7616 * b5 - white * 0.0168980;
            // b6 is added before it is updated, so it carries the previous sample's white term.
            samples[i] = (float) (b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362);
            b6 = white * 0.115926;
        }
        // Each channel is scaled alone, so each reaches 0.1 RMS.
        scaleToRms (buffer, channel, 1, targetRms);
    }
}

/** The music phrase, rendered into stereo event by event. */
class MusicPhrase
{
public:
    // The channels start at zero and a phrase is added every 4 s until the duration is covered.
    // For 10 s the phrases start at 0, 4 and 8, and the last is cut off at the end by add's clamp.
    MusicPhrase (double sampleRateToUse, int numSamples)
        : sampleRate (sampleRateToUse),
          left ((size_t) numSamples),
          right ((size_t) numSamples)
    {
        const double duration = numSamples / sampleRate;
        for (int repeat = 0; repeat * phraseSeconds < duration; ++repeat)
            addPhrase (repeat * phraseSeconds);
    }

    void copyTo (juce::AudioBuffer<float>& buffer) const
    {
        // Mono gets the mean of left and right; with more channels, even ones take left and odd
        // ones right.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            for (size_t i = 0; i < left.size(); ++i)
                samples[i] =
                    (float) (buffer.getNumChannels() == 1 ? 0.5 * (left[i] + right[i]) : (channel % 2 == 0 ? left[i] : right[i]));
        }
    }

private:
    static constexpr double phraseSeconds = 4.0; // two bars at 120 BPM
    static constexpr double beat = 0.5;

    // Equal temperament from MIDI note 69 at 440 Hz, so note 57 is 220 Hz.
    static double hz (int midiNote) { return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0); }

    /** Attack, then decay towards the sustain level; released after `held` seconds. */
    static double envelope (double t, double held, double attack, double decay, double sustain, double release)
    {
        // Linear rise to 1 over the attack, then exponential fall towards the sustain level. With
        // an attack of 0.03, t = 0.015 gives 0.5.
        double level = t < attack ? t / attack : sustain + (1.0 - sustain) * std::exp (-(t - attack) / decay);
        // Past the hold time the level is multiplied by the exponential release.
        if (t > held)
            level *= std::exp (-(t - held) / release);
        return level;
    }

    /** Adds voice(t) for t in [0, seconds) from `start`, panned from -1 (left) to 1 (right). */
    template <typename Voice>
    void add (double start, double seconds, double pan, Voice&& voice)
    {
        // Constant-power panning: pan maps to an angle from 0 to π/2, so pan 0 gives both gains ≈
        // 0.707 and pan -1 gives all to the left.
        const double angle = (pan + 1.0) * juce::MathConstants<double>::pi * 0.25;
        const double gainLeft = std::cos (angle), gainRight = std::sin (angle);
        // The first sample is the first one whose time is at or after start.
        const auto first = (size_t) std::ceil (start * sampleRate);
        // Clamped to the buffer, so an event running past the end is cut.
        const auto end = std::min (left.size(), (size_t) std::ceil ((start + seconds) * sampleRate));
        for (size_t i = first; i < end; ++i)
        {
            const double value = voice ((double) i / sampleRate - start);
            left[i] += gainLeft * value;
            right[i] += gainRight * value;
        }
    }

    void addTone (double start, int note, double held, double gain, double pan, std::initializer_list<double> harmonics,
                  double attack, double decay, double sustain, double release)
    {
        const double f = hz (note);
        const std::vector<double> amplitudes (harmonics);
        // Lasts until 6 release time constants after the hold, where the release factor is e^-6 ≈
        // 0.0025.
        add (start, held + 6.0 * release, pan, [=] (double t) {
            double sum = 0.0;
            for (size_t k = 0; k < amplitudes.size(); ++k)
                sum += amplitudes[k] * std::sin (twoPi * f * (double) (k + 1) * t);
            return gain * envelope (t, held, attack, decay, sustain, release) * sum;
        });
    }

    void addPhrase (double offset)
    {
        static constexpr int chords[4][3] = { { 57, 60, 64 }, { 53, 57, 60 }, { 55, 60, 64 }, { 55, 59, 62 } };
        static constexpr int roots[4] = { 45, 41, 48, 43 };
        // A -1 marks a rest, which the > 0 test below skips.
        static constexpr int melody[16] = { 76, -1, 72, 69, 72, 74, 76, -1, 81, 79, 76, 74, 79, -1, 76, 74 };

        for (int bar = 0; bar < 4; ++bar)
        {
            // Each chord starts 1 s (two beats) after the previous one, so four chords fill the 4
            // s phrase.
            const double chordStart = offset + bar * 2.0 * beat;
            for (int voice = 0; voice < 3; ++voice)
                addTone (chordStart, chords[bar][voice], 0.95, 0.12, -0.4 + 0.4 * voice, { 1.0, 0.5, 0.33, 0.25 }, 0.03, 0.3, 0.5,
                         0.2);
            // Two bass hits per chord, one beat (0.5 s) apart.
            for (int hit = 0; hit < 2; ++hit)
                addTone (chordStart + hit * beat, roots[bar], 0.4, 0.35, 0.0, { 1.0, 0.3 }, 0.005, 0.2, 0.3, 0.08);
        }

        // Sixteen steps of 0.25 s span the phrase; the odd harmonics at 1/k² give a triangle-like
        // tone.
        for (int step = 0; step < 16; ++step)
            if (melody[step] > 0)
                addTone (offset + step * 0.5 * beat, melody[step], 0.2, 0.2, 0.3, { 1.0, 0.0, 1.0 / 9.0, 0.0, 1.0 / 25.0 }, 0.005,
                         0.1, 0.4, 0.06);

        for (int step = 0; step < 8; ++step)
        {
            const double at = offset + step * beat;
            // Seeded per step, so the same step sounds identical in every repeat. Each lambda
            // captures its own copy of the generator.
            juce::Random random (0x64727573 + step);
            if (step % 2 == 0)
                add (at, 0.6, 0.0, [random] (double t) mutable {
                    // The phase is the integral of a frequency of 50 + 100·e^(-t/0.03) Hz, a sweep
                    // from 150 Hz down to 50 Hz.
                    const double phase = twoPi * (50.0 * t + 100.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
                    return 0.8 * std::exp (-t / 0.15) * std::sin (phase)
                           + 0.3 * std::exp (-t / 0.002) * (2.0 * random.nextDouble() - 1.0);
                });
            else
                add (at, 0.4, -0.1, [random] (double t) mutable {
                    return 0.35 * std::exp (-t / 0.08) * (2.0 * random.nextDouble() - 1.0)
                           + 0.3 * std::exp (-t / 0.05) * std::sin (twoPi * 190.0 * t);
                });

            add (at + 0.5 * beat, 0.15, -0.35, [random, previous = 0.0] (double t) mutable {
                const double white = 2.0 * random.nextDouble() - 1.0;
                // The difference of successive white samples tilts the noise towards high
                // frequencies.
                const double high = white - previous;
                previous = white;
                return 0.5 * std::exp (-t / 0.02) * high;
            });
        }
    }

    double sampleRate;
    std::vector<double> left, right;
};
} // namespace

juce::StringArray TestSignal::getNames()
{
    // Also joined into the message for an unknown name.
    return { "sine", "pink", "silence", "impulse", "music" };
}

juce::AudioBuffer<float> TestSignal::make (const juce::String& name, double sampleRate, int numSamples, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // Cleared first, so silence needs no branch of its own and impulse only has to set sample 0.
    buffer.clear();

    if (name == "sine")
    {
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (channel, i, (float) (0.5 * std::sin (twoPi * 1000.0 * i / sampleRate)));
    }
    else if (name == "pink")
    {
        fillPink (buffer);
    }
    else if (name == "impulse")
    {
        // The length check keeps an empty buffer from being written at sample 0.
        for (int channel = 0; channel < numChannels && numSamples > 0; ++channel)
            buffer.setSample (channel, 0, 1.0f);
    }
    else if (name == "music")
    {
        MusicPhrase (sampleRate, numSamples).copyTo (buffer);
        // Scaled over all channels together, keeping the left/right balance of the mix.
        scaleToRms (buffer, 0, numChannels, targetRms);
    }
    else if (name != "silence")
    {
        throw UsageError ("unknown signal '" + name.toStdString() + "' (one of: " + getNames().joinIntoString (", ").toStdString()
                          + ")");
    }
    return buffer;
}
} // namespace korva::host
