#pragma once

// An algorithm seen through its straightforward form, for the algorithm driver: the same
// setters, and its StraightforwardForm in place of process.

#include "AlgorithmDriver.h"
#include "reference/StraightforwardForm.h"
#include "support/TestNames.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ostream>
#include <string>
#include <vector>

namespace korva::test
{
template <typename Algorithm>
struct ReferenceForm
{
    Algorithm& algorithm;

    void setAmount (float amount) noexcept { algorithm.setAmount (amount); }
    void setModulationDepth (float depth) noexcept { algorithm.setModulationDepth (depth); }
    void process (juce::AudioBuffer<float>& buffer) noexcept { StraightforwardForm::process (algorithm, buffer); }
};

/** One run of an algorithm against its reference: sample rate, block sizes (cycled), the
    settings from given samples on, and the length in samples. */
struct FastPathRun
{
    const char* name;
    int sampleRate;
    std::vector<int> blockSizes;
    std::vector<SettingChange> changes;
    int length;
};

inline void PrintTo (const FastPathRun& run, std::ostream* os)
{
    *os << run.name;
}

inline std::string fastPathRunName (const ::testing::TestParamInfo<FastPathRun>& testInfo)
{
    return testNameOf (testInfo.param.name);
}

/** The runs every algorithm's fast path is checked on: steady stretches, amount and depth ramps,
    blocks of every length, and the reducer passing through below 44.1 kHz. */
inline std::vector<FastPathRun> fastPathRuns()
{
    return { FastPathRun { "48 kHz, blocks of 512", 48000, { 512 }, { { 0, 0.5f, 0.5f }, { 9000, 0.9f, 0.2f } }, 24000 },
             FastPathRun { "44.1 kHz, odd blocks",
                           44100,
                           { 64, 37, 1, 300, 129 },
                           { { 0, 0.0f, 0.0f }, { 3000, 1.0f, 1.0f }, { 12000, 0.3f, 0.7f } },
                           20000 },
             FastPathRun { "96 kHz, full settings", 96000, { 480, 17 }, { { 0, 1.0f, 1.0f } }, 20000 },
             FastPathRun { "32 kHz, reducer passing through", 32000, { 512, 100 }, { { 0, 0.6f, 0.4f } }, 12000 } };
}

/** process against the StraightforwardForm of a second, identically prepared algorithm on seeded noise:
    equal bit for bit, and the signal changed. prepare (sampleRate) returns a prepared, seeded one. */
template <typename Algorithm, typename Prepare>
void expectFastPathEqualsReference (const FastPathRun& run, Prepare&& prepare)
{
    const auto input = stereoNoise ((std::size_t) run.length, testSeed(), 0.7f);
    auto fast = prepare (run.sampleRate);
    auto straightforward = prepare (run.sampleRate);
    ReferenceForm<Algorithm> reference { *straightforward };

    const auto output = runAlgorithm (*fast, input, run.blockSizes, run.changes);
    const auto expected = runAlgorithm (reference, input, run.blockSizes, run.changes);
    for (std::size_t n = 0; n < output.size(); ++n)
    {
        ASSERT_EQ (output.left[n], expected.left[n]) << run.name << ", left, sample " << n;
        ASSERT_EQ (output.right[n], expected.right[n]) << run.name << ", right, sample " << n;
    }
    EXPECT_GT (maxDifference (output, input), 0.01f) << run.name << " must change the signal";
}
} // namespace korva::test
