#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Slowly moving level of an audio signal: a ramped input gain, a running RMS over a 22.6 ms
    window that empties itself after a window's worth of near-silence, and a one-pole smoother
    with separate rise (attack) and fall (release) times given in units of 5 ms.

    Audio thread only, owned by one engine. prepare allocates (the window); the setters, reset
    and process allocate nothing. process must not run before prepare.
*/
class EnvelopeFollower
{
public:
    /** Running RMS over the last length samples, kept as a ring of squares and a running sum. */
    class RmsWindow
    {
    public:
        /** Sizes the ring to length samples and empties it (allocates). */
        void prepare (int newLength);

        /** Empties the ring without reallocating. */
        void clear() noexcept;

        /** Returns the RMS of the window after adding x; 0 once length consecutive inputs were
            below 0.0001 in magnitude. */
        float process (float x) noexcept;

        /** process on each of numSamples inputs, each scaled by gain first, with the window's
            state in locals; out may be the same array as input. */
        void processBlock (float gain, const float* input, float* out, int numSamples) noexcept;

    private:
        struct Cursor
        {
            int silent, index;
            float sum;
            float* ring; // null until the first write after a clear
        };
        float step (float x, Cursor& at) noexcept;

        int length = 0;
        int silentCount = 0;
        float sum = 0.0f;
        int writeIndex = 0;
        juce::AudioBuffer<float> squares;
    };

    /** Sizes and clears the window, sets the ramp lengths and jumps every ramp to its target. The
        envelope itself is kept. */
    void prepare (double sampleRate);

    /** Rise time in units of 5 ms, clamped to [0, 200 x attack limit]; ramped. */
    void setAttack (float units) noexcept;

    /** Fall time in units of 5 ms, clamped to [0, 200 x release limit]; ramped. */
    void setRelease (float units) noexcept;

    /** Scales the attack range (at least 0) and re-clamps the stored attack. */
    void setAttackLimit (float limit) noexcept;

    /** Scales the release range (at least 0) and re-clamps the stored release. */
    void setReleaseLimit (float limit) noexcept;

    /** Ramps the detector's input gain; -120 dB or lower mutes it. */
    void setInputGainDecibels (float decibels) noexcept;

    /** Empties the window, ends every ramp at its target and sets the envelope to 0. */
    void reset() noexcept;

    /** One sample in, the envelope out. */
    float process (float x) noexcept;

    /** The envelope of the larger magnitude of the two channels. */
    float processStereo (float left, float right) noexcept;

    /** process on each of numSamples inputs, as many calls of it would; out may be the same
        array as input. While no ramp moves, the window and the smoother run as separate passes
        with their state in locals. */
    void processBlock (const float* input, float* out, int numSamples) noexcept;

private:
    float samplesFor (float units) const noexcept;
    void setRampLengths() noexcept;

    double sampleRate = 44100.0;
    float inputGainDecibels = 0.0f;
    float attack = 50.0f;
    float release = 50.0f;
    float attackLimit = 0.5f;
    float releaseLimit = 0.5f;
    float attackSamples = 0.0f;
    float releaseSamples = 0.0f;
    juce::SmoothedValue<float> inputGainRamp;
    juce::SmoothedValue<float> attackRamp;
    juce::SmoothedValue<float> releaseRamp;
    RmsWindow window;
    float envelope = 0.0f;

    /** exp(-1 / samples) for the last time constant used; samples is never below 1. */
    struct SmoothingFactor
    {
        float samples = -1.0f;
        float coefficient = 0.0f;
    };
    SmoothingFactor riseFactor, fallFactor;
};
