#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Glides the output from the processed signal to the bypassed one when bypass is switched on
    while the music plays. Cutting over would click wherever the processing is not exactly the
    bypassed signal: a colouring, or the delay of a steep low-pass, moves the waveform by more
    than one sample's change. So for the first fadeSamples of bypass the processing goes on, on a
    copy of the input, and the output crossfades linearly from it to the bypassed signal (the two
    are in time, so the gains add up to one, as in the hand-over the other way).

    Per bypassed block, in this order: keep (before the bypassed signal replaces the block), the
    processing of what keep returns, mix. Audio thread only (or the owner's prepare). prepare
    allocates; nothing else does. */
class BypassFadeOut
{
public:
    /** Room for a fade of numChannels channels; ends with reset. */
    void prepare (int numChannels, int fadeSamples);

    /** Stops a fade in progress. */
    void reset() noexcept;

    /** The next block kept begins a fade. */
    void start() noexcept;

    bool isRunning() const noexcept { return running; }

    /** Copies the samples of the block that the fade still covers and returns them as a view
        (no allocation) for the processing to run on in place; empty when no fade runs. */
    juce::AudioBuffer<float> keep (const juce::AudioBuffer<float>& input) noexcept;

    /** After the kept samples were processed: crossfades the bypassed block from them. */
    void mix (juce::AudioBuffer<float>& bypassed) noexcept;

private:
    juce::AudioBuffer<float> processed;
    int fadeSamples = 0;
    int position = 0; // samples of the fade before the present block
    int kept = 0;
    bool running = false;
};
