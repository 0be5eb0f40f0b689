#pragma once

#include "engine/ModeEngine.h"
#include "foundation/ProductProcessor.h"

#include <cstdint>

/** The audio processor of "KORVA Zanth": three algorithms of the shared mode engine, whose
    modulation depth follows "amount" while their own amount stays at 0, so only the modulation
    (tremolo, level movement, filter jumps, vibrato, chorus) moves and the tone chains stand at
    their neutral settings.

    Audio thread: processBlock, processBlockBypassed. Construction, prepareToPlay and the state
    calls run on threads of the host's choosing; the editor and all timers on the message thread. */
class P : public KorvaMini::ProductProcessor
{
public:
    P();
    ~P() override;

    /** Read-only view for tests and the benchmarks. */
    const ModeEngine& getEngine() const noexcept { return engine; }

    /** Seeds the engine's random sources so that a test can repeat a run; call before
        prepareToPlay. Production code never calls it. */
    void setEngineSeed (std::int64_t seed) noexcept { engine.setSeed (seed); }

private:
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override;
    void resetEngine() noexcept override;
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;
    unsigned int currentAlgorithm() const noexcept;

    static constexpr int amount = valueIndex (KorvaMini::ParameterIds::amount);

    ModeEngine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (P)
};
