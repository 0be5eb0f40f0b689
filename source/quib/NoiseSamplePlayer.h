#pragma once

#include "quib/LargePageFloats.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** One decoded noise recording. */
struct NoiseSlot
{
    juce::AudioBuffer<float> samples;
    double sourceSampleRate = 0.0;
    /** The frames `samples` refers to when the decoder laid them out itself; empty when
        `samples` owns its frames. */
    LargePageFloats frames;
};

/** Plays one of the five embedded noise recordings as an endless loop, resampled to the host
    rate by linear interpolation.

    The constructor decodes every recording (message thread, once per processor); prepare,
    reset, selectSample and render run on the audio thread and allocate nothing. */
class NoiseSamplePlayer
{
public:
    static constexpr int numSlots = 5;

    NoiseSamplePlayer();

    static NoiseSlot loadSample (const void* data, int size);

    void prepare (int sampleRate, int blockSize, int numChannels);
    void reset() noexcept;
    void selectSample (int slot) noexcept;

    /** Overwrites every channel of output with its next getNumSamples() samples. */
    void render (juce::AudioBuffer<float>& output) noexcept;

    int getSelectedSlot() const noexcept { return selectedSlot; }
    double getPosition() const noexcept { return position; }
    double getRatio() const noexcept { return ratio; }
    const NoiseSlot& getSlot (int slot) const noexcept { return slots[(size_t) slot]; }

private:
    void updateRatio() noexcept;
    int renderChannel (const juce::AudioBuffer<float>& source, int sourceChannel, juce::LinearInterpolator& interpolator,
                       float* destination, int numSamples) noexcept;

    std::array<NoiseSlot, numSlots> slots;
    std::vector<juce::LinearInterpolator> interpolators;
    int selectedSlot = 0;
    double position = 0.0;
    double ratio = 1.0;
    int hostSampleRate = 44100;
    int numChannels = 2;

    // Contiguous copy of the source stretch one block needs, wrap-around already resolved.
    std::vector<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (NoiseSamplePlayer)
};
