#pragma once

#include "engine/ModeEngine.h"
#include "foundation/EngineProcessor.h"

/** The audio processor of "KORVA Zanth": three algorithms of the shared mode engine, whose
    modulation depth follows "amount" while their own amount stays at 0, so only the modulation
    (tremolo, level movement, filter jumps, vibrato, chorus) moves and the tone chains stand at
    their neutral settings.

    Audio thread: processBlock, processBlockBypassed. Construction, prepareToPlay and the state
    calls run on threads of the host's choosing; the editor and all timers on the message thread. */
class P : public KorvaMini::EngineProcessor<ModeEngine>
{
public:
    P();
    ~P() override;

private:
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override;
    void resetEngine() noexcept override;
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;

    static constexpr int amount = valueIndex (KorvaMini::ParameterIds::amount);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P)
};
