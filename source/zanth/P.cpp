#include "zanth/P.h"

void P::runEngine (juce::AudioBuffer<float>& buffer, const Values& values) noexcept
{
    // Every block, changed or not: the engine ignores a repeated request and fades on a new one.
    engine.requestAlgorithm (currentEngineMode());
    engine.setAmount (0.0f);
    engine.setModulationDepth (values[amount] * 0.01f);

    forEachPreparedPiece (buffer, [this] (juce::AudioBuffer<float>& piece) { engine.process (piece); });
}
