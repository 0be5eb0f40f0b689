#pragma once

#include "engine/ModeEngine.h"
#include "foundation/EngineProcessor.h"

/** The audio processor of "KORVA Zanth": three algorithms of the shared mode engine, whose
    modulation depth follows "amount" while their own amount stays at 0, so only the modulation
    (tremolo, level movement, filter jumps, vibrato, chorus) moves and the tone chains stand at
    their neutral settings. Same threads as ProductProcessor. */
class P : public KorvaMini::AlgorithmEngineProcessor<ModeEngine>
{
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;

    JUCE_LEAK_DETECTOR (P) // not copyable: the bases are not
};
