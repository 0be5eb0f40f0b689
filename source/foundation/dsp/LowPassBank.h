#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoPair.h"

#include <vector>

/** The engines' steep output low-pass: ten two-pole sections in series (twentieth order) whose
    Q table rounds off the corner instead of being maximally flat. Its sections never sit closer
    than 50 Hz to half the sample rate.

    Audio thread only, owned by one engine. prepare allocates (the sections); setCutoff and
    processSample allocate nothing, and an unchanged cutoff costs one comparison.
*/
class LowPassBank
{
public:
    explicit LowPassBank (float cutoffHz);

    /** Builds and configures the sections for the rate and clears their state. The block size and
        channel count are not used: the sections always hold two channels. */
    void prepare (float sampleRate, int blockSize, int numChannels);

    /** Moves every section to the new cutoff without touching its state. */
    void setCutoff (float hz);

    /** Runs one sample of channel 0 or 1 through every section in place; an unprepared bank
        leaves it unchanged. */
    void processSample (float& sample, int channel) noexcept
    {
        float x = sample;
        for (auto& section : sections)
            x = section.processSample (x, channel);
        sample = x;
    }

    /** Runs a stereo block through every section with the present coefficients: the same
        results as processSample for each sample and channel in turn, with the state kept in
        registers and both channels together. For stretches where the cutoff stands still. */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /** Clears every section's state; cutoff and coefficients stay. */
    void reset() noexcept;

private:
    void processBlockStaggered (float* left, float* right, int numSamples) noexcept;
    float effectiveCutoff() const noexcept;
    void configureSections();

    int order = 20;
    float cutoff;
    float sampleRate = 44100.0f;
    std::vector<Vostrel::TwoPoleLowPassFilter<float>> sections;
};
