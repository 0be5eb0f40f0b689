#pragma once

#include "PluginRunner.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace korva::host
{
/** Plays the looping music signal through a plug-in at real-time pace on an audio thread of its
    own, as a host does while an editor is open. Construct and destroy on the message thread. */
class AudioFeeder : private juce::Thread
{
public:
    AudioFeeder (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);
    ~AudioFeeder() override;

private:
    void run() override;

    PluginRunner runner;
    const double sampleRate;
    const int blockSize;
    juce::AudioBuffer<float> music, output;
};
} // namespace korva::host
