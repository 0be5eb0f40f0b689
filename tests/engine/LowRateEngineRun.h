#pragma once

// An algorithm inside the mode engine at a low sample rate on hard input: loud for half a
// second, then silent, with amount and depth at the given setting.

#include "engine/ModeEngine.h"

#include "EngineTestSupport.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace korva::test
{
struct LowRateOutcome
{
    bool finite;
    float tail; // largest magnitude over the last 50 ms of 0.5 s of silence
};

inline LowRateOutcome runInEngine (unsigned algorithm, int sampleRate, bool dc, float setting, std::uint32_t seed)
{
    auto engine = std::make_unique<ModeEngine>();
    engine->setSeed (9);
    engine->prepare (sampleRate, 512, 2);
    engine->setAlgorithm (algorithm);

    const auto loud = (std::size_t) sampleRate / 2;
    auto input = dc ? stereoConstant (loud, 1.0f) : stereoNoise (loud, seed, 1.0f);
    input.left.resize (2 * loud, 0.0f);
    input.right.resize (2 * loud, 0.0f);
    const auto output = processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& buffer) {
        engine->setFilterTargets (21500.0f, 10.0f);
        engine->setAmount (setting);
        engine->setModulationDepth (setting);
        engine->process (buffer);
    });

    const auto tailStart = output.size() - (std::size_t) sampleRate / 20;
    return { allFinite (output), std::max (maxMagnitude (output.left, tailStart), maxMagnitude (output.right, tailStart)) };
}
} // namespace korva::test
