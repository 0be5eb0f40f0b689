#pragma once

#include "foundation/EngineProcessor.h"
#include "quib/NoiseTextureEngine.h"

/** The audio processor of "KORVA Quib": a noise texture that follows the input's envelope. Same
    threads as ProductProcessor. */
class P : public KorvaMini::EngineProcessor<NoiseTextureEngine>
{
    void prepareEngine (int sampleRate, int maxBlockSize, int numChannels) override;
    void resetEngine() noexcept override;
    void runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept override;
    void setEngineMode() noexcept;

    static constexpr int rise = valueIndex (KorvaMini::ParameterIds::rise);
    static constexpr int fall = valueIndex (KorvaMini::ParameterIds::fall);

    int engineMode = -1;

    JUCE_LEAK_DETECTOR (P) // not copyable: the bases are not
};
