#pragma once

#include "foundation/dsp/BypassDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Hands the output over from the bypassed signal to the processed one when processing resumes
    from a reset while the music plays (bypass switched off). Cutting over would click: the
    processing starts from empty, so its filters and delay lines would see the music begin with
    a step, and during its latency it gives nothing yet. Instead the processing's input fades in
    over fadeSamples, and the dry signal, delayed by the latency like the bypassed one, fills in
    what the processing does not yet give: alone for the first holdSamples (the latency), then
    with the complement of the fade-in. Where the processing is transparent the output carries
    on unchanged, and delay lines that start filling mid-song fill without a step.

    Linear rather than equal-power: the processed signal carries the dry one in time, so the two
    gains must add up to one; an equal-power fade would swell by 3 dB halfway.

    Per block, in this order: capture, fadeIn, the processing, mix. Audio thread only (or the
    owner's prepare). prepare allocates; nothing else does. */
class BypassHandover
{
public:
    /** Room for a hand-over of numChannels channels; ends with reset. */
    void prepare (int numChannels, int holdSamples, int fadeSamples);

    /** Stops a hand-over in progress: the output is the processed signal again. */
    void reset() noexcept;

    /** The next block captured begins a hand-over. */
    void start() noexcept;

    bool isRunning() const noexcept { return running; }

    /** Before processing: records the block into delay and, while a hand-over runs, keeps what
        leaves the delay for the samples of this block that the hand-over covers. */
    void capture (BypassDelay& delay, const juce::AudioBuffer<float>& input) noexcept;

    /** The same for a block whose delayed samples are already known (bypass switched on again
        while the hand-over runs, and the processing fading out on a copy of numSamples of it):
        keeps them from delayed, which has left the delay. */
    void capture (const juce::AudioBuffer<float>& delayed, int numSamples) noexcept;

    /** The processing's input, faded in from the start of a hand-over. */
    void fadeIn (juce::AudioBuffer<float>& input) const noexcept;

    /** After processing the block that capture saw: adds the kept dry samples, weighted by what
        the fade-in still holds back of them. */
    void mix (juce::AudioBuffer<float>& processed) noexcept;

    /** The linear fade both directions share: the gain at a position of a fade of length
        samples, 0 before it begins and 1 after it; it never reaches either end inside it. */
    static float fadeInGain (int at, int length) noexcept
    {
        if (at < 0)
            return 0.0f;
        return at < length ? (float) (at + 1) / (float) (length + 1) : 1.0f;
    }

private:
    juce::AudioBuffer<float> dry;
    int holdSamples = 0, fadeSamples = 0;
    int position = 0; // samples of the hand-over before the present block
    int captured = 0; // dry samples kept for the present block
    bool running = false;
};
