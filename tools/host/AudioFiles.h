#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace korva::host
{
struct AudioClip
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** WAV (or any basic format the framework reads) in, WAV out. Throw HostError on failure. */
namespace AudioFiles
{
AudioClip read (const juce::String& path);

/** Writes 32-bit float (bits 32) or 24-bit integer (bits 24) WAV, replacing the file. */
void writeWav (const juce::String& path, const juce::AudioBuffer<float>& samples, double sampleRate, int bits);
} // namespace AudioFiles
} // namespace korva::host
