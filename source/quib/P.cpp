/*
 * Drives the noise texture engine for the Quib processor: prepare and reset rebuild its state and
 * apply the current mode. Each block then sets the parameters and processes the buffer through
 * forEachPreparedPiece.
 */
#include "quib/P.h"

#include <cmath>

void P::prepareEngine (int sampleRate, int maxBlockSize, int numChannels)
{
    engine.prepare (sampleRate, maxBlockSize, numChannels);
    engine.setEnvelopeLimits (1.0f, 1.0f);
    engine.reset (true);
    setEngineMode();
}

void P::resetEngine() noexcept
{
    engine.reset (true);
    setEngineMode();
}

void P::setEngineMode() noexcept
{
    engineMode = (int) currentEngineMode();
    engine.setMode ((unsigned int) engineMode);
}

void P::runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept
{
    const auto mode = (int) currentEngineMode();
    // setMode resets the player and envelope, so it is called only when the mode changes.
    if (mode != engineMode)
    {
        engine.setMode ((unsigned int) mode);
        engineMode = mode;
    }

    const auto r = values[rise];
    engine.setNoisePlacement (1);
    engine.setAmount (values[amount] * 0.01f);
    engine.setRiseFall (r, values[fall]);
    // Rise 100 gives exp2(0) = 1; rise 0 and any negative rise give 0.7071; rise is capped at 200,
    // giving about 1.414.
    engine.setLevel (r >= 0.0f ? std::exp2 (juce::jmin (r, 200.0f) * 0.005f - 0.5f) : 0.70710677f);

    forEachPreparedPiece (buffer, [this] (juce::AudioBuffer<float>& piece) { engine.process (piece); });
}
