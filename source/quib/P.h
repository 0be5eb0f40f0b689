#pragma once

#include "foundation/EngineProcessor.h"
#include "quib/NoiseTextureEngine.h"

/** The audio processor of "KORVA Quib": a noise texture that follows the input's envelope.

    Audio thread: processBlock, processBlockBypassed. Construction, prepareToPlay and the state
    calls run on threads of the host's choosing; the editor and all timers on the message thread. */
class P : public KorvaMini::EngineProcessor<NoiseTextureEngine>
{
public:
    P();
    ~P() override;

private:
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override;
    void resetEngine() noexcept override;
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;
    void setEngineMode() noexcept;

    static constexpr int amount = valueIndex (KorvaMini::ParameterIds::amount);
    static constexpr int rise = valueIndex (KorvaMini::ParameterIds::rise);
    static constexpr int fall = valueIndex (KorvaMini::ParameterIds::fall);

    int engineMode = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P)
};
