// One huge sample on the road without a limiter in front of the engine (the third product's:
// amount 0, depth 0 or 1): within the processors' input bound of 1e5 every algorithm stays
// finite and is back on the clean render within a second.

#include "engine/ModeEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace korva::test;

namespace
{
constexpr int rate = 48000;

Stereo render (unsigned algorithm, float depth, const Stereo& input)
{
    auto engine = std::make_unique<ModeEngine>(); // about a megabyte
    engine->setSeed (7);
    engine->prepare (rate, 512, 2);
    engine->setAlgorithm (algorithm);
    return processInBlocks (input, 512, [&] (juce::AudioBuffer<float>& b) {
        engine->setFilterTargets (21500.0f, 10.0f);
        engine->setAmount (0.0f);
        engine->setModulationDepth (depth);
        engine->process (b);
    });
}
} // namespace

TEST (ModeEngine, OneSampleAtTheInputBoundPassesWithinASecond)
{
    const auto length = (std::size_t) (2 * rate), at = (std::size_t) (rate / 2);
    const auto clean = stereoSine (length, 440.0, rate, 0.25f);
    auto spiked = clean;
    spiked.left[at] = 1.0e5f;
    spiked.right[at] = -1.0e5f;

    for (unsigned algorithm : { 0u, 1u, 3u, 4u })
        for (float depth : { 0.0f, 1.0f })
        {
            const auto reference = render (algorithm, depth, clean);
            const auto output = render (algorithm, depth, spiked);
            EXPECT_TRUE (allFinite (output)) << "algorithm " << algorithm << ", depth " << depth;

            const auto settled = at + (std::size_t) rate;
            float largest = 0.0f;
            for (std::size_t i = settled; i < length; ++i)
                largest = std::max (
                    { largest, std::abs (output.left[i] - reference.left[i]), std::abs (output.right[i] - reference.right[i]) });
            EXPECT_LT (largest, 1e-4f) << "algorithm " << algorithm << ", depth " << depth;
        }
}
