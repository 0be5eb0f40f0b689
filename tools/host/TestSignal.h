#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korva::host
{
/** Deterministic test signals, the same on every run and machine:
    - "sine": 1 kHz at half scale (-6.02 dBFS peak) in every channel;
    - "pink": pink noise at -20 dBFS RMS, independent per channel;
    - "silence";
    - "impulse": one full-scale sample at the start of every channel;
    - "music": a looping two-bar phrase at 120 BPM (chords, bass, a melody with envelopes,
      kick, snare and hi-hat transients, panned), scaled to -20 dBFS RMS. */
class TestSignal
{
public:
    static juce::StringArray getNames();

    /** Throws UsageError for an unknown name. */
    static juce::AudioBuffer<float> make (const juce::String& name, double sampleRate, int numSamples, int numChannels);
};
} // namespace korva::host
