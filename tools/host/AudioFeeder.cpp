/*
 * Plays a looped test signal through a plug-in on its own high-priority thread, one block at a
 * time, paced by a high-resolution millisecond clock. The constructor prepares the runner, the
 * signal and the output buffer before it starts the thread. The destructor stops the thread first,
 * waiting up to five seconds, before those members go away.
 */
#include "AudioFeeder.h"

#include "TestSignal.h"

namespace korva::host
{
namespace
{
int mainInputChannels (juce::AudioPluginInstance& plugin)
{
    return plugin.getBusCount (true) > 0 ? plugin.getBus (true, 0)->getNumberOfChannels() : 0;
}
} // namespace

AudioFeeder::AudioFeeder (juce::AudioPluginInstance& plugin, double sampleRateToUse, int blockSizeToUse)
    : juce::Thread ("korva-host audio"),
      runner (plugin, mainInputChannels (plugin), sampleRateToUse, blockSizeToUse, false),
      sampleRate (sampleRateToUse),
      blockSize (blockSizeToUse)
{
    // Four seconds, a whole number of blocks, so that the loop never splits a block.
    const int blocks = juce::jmax (1, (int) (4.0 * sampleRate) / blockSize);
    music = TestSignal::make ("music", sampleRate, blocks * blockSize, juce::jmax (1, runner.getNumInputChannels()));
    output.setSize (runner.getNumOutputChannels(), blockSize);
    startThread (juce::Thread::Priority::high);
}

AudioFeeder::~AudioFeeder()
{
    stopThread (5000);
}

void AudioFeeder::run()
{
    const double blockMs = 1000.0 * blockSize / sampleRate;
    double due = juce::Time::getMillisecondCounterHiRes();
    for (int position = 0; ! threadShouldExit(); position = (position + blockSize) % music.getNumSamples())
    {
        runner.process (music, position, output, 0, blockSize);
        due += blockMs;
        // Deadlines advance from the start time, not from each wake-up, so a late block shortens
        // the next wait and blocks behind schedule run without waiting.
        const double wait = due - juce::Time::getMillisecondCounterHiRes();
        if (wait > 0.0)
            juce::Thread::wait ((int) wait);
    }
}
} // namespace korva::host
