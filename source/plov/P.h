#pragma once

#include "engine/ModeEngine.h"
#include "foundation/EngineProcessor.h"
#include "foundation/dsp/SmoothedGain.h"
#include "plov/LookaheadLimiter.h"

/** The audio processor of "KORVA Plov": input gain, a look-ahead limiter, the mode engine in one
    of three algorithms, a second limiter and output gain. The limiters' look-ahead is the
    latency it reports (the shared processor delays bypassed audio by it). Same threads as
    ProductProcessor. */
class P : public KorvaMini::AlgorithmEngineProcessor<ModeEngine>
{
public:
    /** Settings of one limiter (seconds and decibels). */
    struct LimiterSettings
    {
        float attack, release, threshold, hold, gain;
    };
    static constexpr LimiterSettings inputLimiterSettings { 0.00075f, 0.05f, 0.0f, 0.0f, 0.0f };
    static constexpr LimiterSettings outputLimiterSettings { 0.003f, 0.1f, -0.001f, 0.0f, 0.0f };

private:
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override;
    void resetEngine() noexcept override;
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;
    int getEngineLatency() const noexcept override;

    static constexpr int inputGain = valueIndex (KorvaMini::ParameterIds::inputGain);
    static constexpr int outputGain = valueIndex (KorvaMini::ParameterIds::outputGain);

    SmoothedGain inputGainStage;
    SmoothedGain outputGainStage;
    LookaheadLimiter inputLimiter;
    LookaheadLimiter outputLimiter;

    JUCE_LEAK_DETECTOR (P) // not copyable: the bases are not
};
