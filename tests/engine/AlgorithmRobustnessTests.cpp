// What the Pizza, Mushroom and Fish algorithms share: block layouts do not change the result,
// seeds repeat it, processing stays off the heap, and every sample rate gives finite, stable
// output on hard input.

#include "engine/FishAlgorithm.h"
#include "engine/MushroomAlgorithm.h"
#include "engine/PizzaAlgorithm.h"

#include "AlgorithmDriver.h"
#include "support/AllocationCounter.h"

#include <memory>

namespace
{
using namespace korva::test;

template <typename Algorithm>
struct Traits;

template <>
struct Traits<PizzaAlgorithm>
{
    static constexpr const char* name = "Pizza";
    // Depths at which block layouts must not matter (every per-block step is layout-free).
    static std::vector<float> layoutFreeDepths() { return { 0.0f, 1.0f }; }
};

template <>
struct Traits<MushroomAlgorithm>
{
    static constexpr const char* name = "Mushroom";
    // The level oscillator takes its rate once per block, so with depth above 0 the layout is
    // part of the sound.
    static std::vector<float> layoutFreeDepths() { return { 0.0f }; }
};

template <>
struct Traits<FishAlgorithm>
{
    static constexpr const char* name = "Fish";
    static std::vector<float> layoutFreeDepths() { return { 0.0f, 1.0f }; }
};

template <typename Algorithm>
std::unique_ptr<Algorithm> makePrepared (int sampleRate, int blockSize, std::int64_t seed)
{
    auto algorithm = std::make_unique<Algorithm>();
    algorithm->setSeed (seed);
    algorithm->prepare (sampleRate, blockSize, 2);
    return algorithm;
}

template <typename Algorithm>
class AlgorithmRobustness : public ::testing::Test
{};

using Algorithms = ::testing::Types<PizzaAlgorithm, MushroomAlgorithm, FishAlgorithm>;
TYPED_TEST_SUITE (AlgorithmRobustness, Algorithms);

TYPED_TEST (AlgorithmRobustness, BlockLayoutDoesNotChangeTheOutput)
{
    const auto seed = testSeed();
    const auto input = stereoNoise (9000, seed, 0.7f);

    for (float depth : Traits<TypeParam>::layoutFreeDepths())
    {
        // An amount ramp starts in the middle of a block of the first layout.
        const std::vector<SettingChange> changes { { 0, 0.2f, depth }, { 3001, 0.9f, depth }, { 6007, 0.0f, depth } };

        auto reference = makePrepared<TypeParam> (48000, 512, 7);
        const auto whole = runAlgorithm (*reference, input, { 512 }, changes);

        const std::pair<const char*, std::vector<int>> layouts[] = { { "sample by sample", { 1 } },
                                                                     { "odd splits", { 1, 3, 7, 17, 31, 5, 63, 127, 11 } },
                                                                     { "500 and 12", { 500, 12 } } };
        for (const auto& [layoutName, sizes] : layouts)
        {
            auto algorithm = makePrepared<TypeParam> (48000, 512, 7);
            const auto split = runAlgorithm (*algorithm, input, sizes, changes);
            const float difference = maxDifference (whole, split);
            std::printf ("%s depth %.0f, %s: largest difference %g (expected 0)\n", Traits<TypeParam>::name, depth, layoutName,
                         difference);
            EXPECT_EQ (difference, 0.0f) << layoutName;
        }
    }
}

TYPED_TEST (AlgorithmRobustness, SeedRepeatsEveryRandomSource)
{
    const auto input = stereoNoise (24000, testSeed(), 0.5f);
    const std::vector<SettingChange> changes { { 0, 0.6f, 1.0f } };

    auto first = makePrepared<TypeParam> (48000, 256, 11);
    auto second = makePrepared<TypeParam> (48000, 256, 11);
    auto other = makePrepared<TypeParam> (48000, 256, 12);
    const auto a = runAlgorithm (*first, input, { 256 }, changes);
    const auto b = runAlgorithm (*second, input, { 256 }, changes);
    const auto c = runAlgorithm (*other, input, { 256 }, changes);

    std::printf ("%s: same seed differs by %g (expected 0), another seed by %g (expected > 0)\n", Traits<TypeParam>::name,
                 maxDifference (a, b), maxDifference (a, c));
    EXPECT_EQ (maxDifference (a, b), 0.0f);
    EXPECT_GT (maxDifference (a, c), 0.0f);

    // reset replays the random sources from where they are, not from the seed, but clears the
    // signal state: after a reset the algorithm still runs and stays finite.
    first->reset();
    EXPECT_TRUE (allFinite (runAlgorithm (*first, input, { 256 }, changes)));
}

TYPED_TEST (AlgorithmRobustness, ProcessingAllocatesNothing)
{
    const auto input = stereoNoise (6000, testSeed(), 0.5f);
    auto algorithm = makePrepared<TypeParam> (48000, 512, 3);
    const std::vector<SettingChange> changes { { 0, 0.0f, 0.0f }, { 1000, 1.0f, 1.0f }, { 3000, 0.3f, 0.5f } };

    // The buffers are made before the scope opens; only the algorithm runs inside it.
    std::vector<juce::AudioBuffer<float>> blocks;
    for (std::size_t start = 0; start < input.size(); start += 500)
    {
        const int n = (int) std::min<std::size_t> (500, input.size() - start);
        blocks.emplace_back (2, n);
        blocks.back().copyFrom (0, 0, input.left.data() + start, n);
        blocks.back().copyFrom (1, 0, input.right.data() + start, n);
    }

    korva::test::AllocationCounter::Scope scope;
    int position = 0;
    for (auto& block : blocks)
    {
        const auto& change = position >= 3000 ? changes[2] : position >= 1000 ? changes[1] : changes[0];
        algorithm->setAmount (change.amount);
        algorithm->setModulationDepth (change.depth);
        algorithm->process (block);
        position += block.getNumSamples();
    }
    algorithm->reset();
    algorithm->process (blocks.front());

    EXPECT_EQ (scope.allocations(), 0u) << Traits<TypeParam>::name;
}

struct HardInput
{
    const char* name;
    Stereo (*make) (std::size_t length, std::uint32_t seed);
};

const HardInput hardInputs[] = {
    { "full-scale noise", [] (std::size_t n, std::uint32_t seed) { return stereoNoise (n, seed, 1.0f); } },
    { "DC at full scale", [] (std::size_t n, std::uint32_t) { return stereoConstant (n, 1.0f); } },
    { "full-scale Nyquist square",
      [] (std::size_t n, std::uint32_t) {
          Stereo s (n);
          for (std::size_t i = 0; i < n; ++i)
              s.left[i] = s.right[i] = (i % 2 == 0) ? 1.0f : -1.0f;
          return s;
      } },
    { "12 dB over full scale", [] (std::size_t n, std::uint32_t seed) { return stereoNoise (n, seed, 4.0f); } },
};

TYPED_TEST (AlgorithmRobustness, EverySampleRateStaysFiniteAndSettlesAfterHardInput)
{
    const auto seed = testSeed();

    for (int rate : engineSampleRates())
    {
        for (const auto& settings : { SettingChange { 0, 0.0f, 0.0f }, SettingChange { 0, 1.0f, 1.0f } })
        {
            for (const auto& hard : hardInputs)
            {
                const auto loud = (std::size_t) (rate / 20);
                const auto quiet = (std::size_t) (rate * 3 / 10);
                auto input = hard.make (loud, seed);
                input.left.resize (loud + quiet, 0.0f);
                input.right.resize (loud + quiet, 0.0f);

                auto algorithm = makePrepared<TypeParam> (rate, 512, 5);
                const auto output = runAlgorithm (*algorithm, input, { 512 }, { settings });

                const bool finite = allFinite (output);
                // The last 50 ms of 0.3 s of silence: the filters have let go of the loud part (the
                // slowest, a 5 Hz high-pass, to below 1 %).
                const auto tailStart = output.size() - (std::size_t) (rate / 20);
                const float tail = std::max (maxMagnitude (output.left, tailStart), maxMagnitude (output.right, tailStart));
                if (! finite || ! (tail < 1e-2f))
                    std::printf ("%s at %d Hz, amount %.0f depth %.0f, %s: finite %d, tail %g (expected below 1e-2)\n",
                                 Traits<TypeParam>::name, rate, settings.amount, settings.depth, hard.name, finite, tail);
                EXPECT_TRUE (finite) << rate << " Hz, " << hard.name;
                EXPECT_LT (tail, 1e-2f) << rate << " Hz, " << hard.name;
            }
        }
    }
}
} // namespace
