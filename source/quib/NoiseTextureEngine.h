#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/EnvelopeFollower.h"
#include "foundation/dsp/GlidingOutputChain.h"
#include "foundation/dsp/SmoothedGain.h"
#include "quib/NoiseSamplePlayer.h"

#include <array>

/** The signal engine of "KORVA Quib": a gliding filter chain (20th-order low-pass, a peak near the
    top of the band, a 4th-order high-pass), then a looped noise recording scaled by the envelope
    of the filtered block and added to it. Silence in gives no noise out.

    Constructed with its processor (decodes the recordings); every other call runs on the audio
    thread, one at a time, and allocates nothing after prepare. Works on channels 0 and 1 of
    blocks of at most the prepared size. */
class NoiseTextureEngine
{
public:
    NoiseTextureEngine();

    void prepare (int sampleRate, int blockSize, int numChannels);
    void setEnvelopeLimits (float attackLimit, float releaseLimit) noexcept;
    void reset (bool full) noexcept;
    void setMode (unsigned int mode) noexcept;
    /** The output chain's targets; the product keeps its defaults (21500 Hz and 10 Hz). */
    void setFilterTargets (float lowPassHz, float highPassHz) noexcept;
    void setNoisePlacement (int placement) noexcept;
    void setAmount (float amount) noexcept;
    void setRiseFall (float rise, float fall) noexcept;
    void setLevel (float level) noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    int getCurrentMode() const noexcept { return currentMode; }
    float getModeLevel() const noexcept { return modeLevel; }
    float getLevelFactor() const noexcept { return levelFactor; }
    const NoiseSamplePlayer& getPlayer() const noexcept { return player; }

    /** Player slot of each mode. */
    static constexpr std::array<int, 5> modeSlots { 4, 2, 1, 3, 0 };
    /** Linear noise level of each mode: -3.5, +3.5, -17.5, +1.5 and +5.5 dB. */
    static constexpr std::array<float, 5> modeLevels { 0.6683439f, 1.4962356f, 0.13335215f, 1.1885022f, 1.8836491f };

    /** The largest sample the detector takes in: +12 dBFS, about as loud as a real signal gets.
        A wild sample beyond it (a glitch upstream) would drive the envelope so high that the noise
        roared for seconds while it fell; held here, before the detector's shelf, it moves the
        envelope exactly as a +12 dBFS sample does, and every sample at or below it is followed
        unchanged. */
    static constexpr float maximumDetectorInput = 3.9810717f;

private:
    void renderNoise (juce::AudioBuffer<float>& buffer) noexcept;

    int currentMode = 0;
    int noisePlacement = 0;
    GlidingOutputChain outputChain;
    NoiseSamplePlayer player;
    juce::AudioBuffer<float> noiseBuffer, detectorBuffer;
    SmoothedGain noiseGain;
    EnvelopeFollower envelope;
    Vostrel::LowShelfFilter<float> detectorShelf;
    float modeLevel = 0.0f;
    float shapedAmount = 0.0f;
    float levelFactor = 1.0f;
};
