// korva-host render --prepare-block and layouts on the test plug-in in its "Blocks" mode, where
// the output shows the length of every block it was given and the size it was prepared for.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace korva::test
{
namespace
{
/** The block lengths that a "Blocks" render shows, checking on the way that blocks follow one
    another without gaps and that every one reports the prepared size. */
std::vector<int> blockLengths (const juce::AudioBuffer<float>& out, int prepared)
{
    std::vector<int> lengths;
    for (int i = 0; i < out.getNumSamples();)
    {
        const auto length = (int) out.getSample (0, i);
        EXPECT_EQ (out.getSample (1, i), (float) prepared) << "block at " << i;
        if (length < 1 || length > prepared || (float) length != out.getSample (0, i))
        {
            ADD_FAILURE() << "no block length at sample " << i << ": " << out.getSample (0, i);
            break;
        }
        for (int k = i + 1; k < i + length && k < out.getNumSamples(); ++k)
            if (out.getSample (0, k) != 0.0f || out.getSample (1, k) != 0.0f)
            {
                ADD_FAILURE() << "sample " << k << " inside the block from " << i << " is not 0";
                return lengths;
            }
        lengths.push_back (length);
        i += length;
    }
    return lengths;
}
} // namespace

TEST (HostLayouts, RenderPreparesForOneSizeAndDeliversAnother)
{
    const ScratchFolder scratch;
    const auto run = runHost ({ "render", testBundle(), "--signal", "sine", "--seconds", "0.02", "--set", "mode=Blocks",
                                "--prepare-block", "256", "--block", "96", "--out", scratch.path ("out.wav") });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // 960 samples: ten blocks of 96.
    const auto lengths = blockLengths (readWav (scratch.path ("out.wav")).samples, 256);
    EXPECT_EQ (lengths, std::vector<int> (10, 96));
}

TEST (HostLayouts, EveryLayoutGetsItsBlocksAndTheSeedReplaysTheRandomOne)
{
    const ScratchFolder scratch;
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    const std::vector<std::string> arguments { "layouts",         testBundle(), "--signal", "pink",
                                               "--seconds",       "0.1",        "--set",    "mode=Blocks",
                                               "--prepare-block", "256",        "--layout", "256",
                                               "--layout",        "100",        "--layout", "1:50",
                                               "--layout",        "random",     "--seed",   std::to_string (seed),
                                               "--json" };
    auto withFolder = [&arguments, &scratch] (const std::string& name) {
        auto all = arguments;
        all.insert (all.end(), { "--out-dir", scratch.path (name) });
        return all;
    };

    const auto run = runHost (withFolder ("a"));
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);
    EXPECT_EQ ((int) report["preparedBlock"], 256);
    EXPECT_EQ ((juce::int64) report["seed"], (juce::int64) seed);
    const auto* layouts = report["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
    ASSERT_EQ (layouts->size(), 4);

    std::vector<std::vector<int>> seen;
    for (int i = 0; i < 4; ++i)
    {
        const auto& row = layouts->getReference (i);
        const auto out = readWav (row["file"].toString().toStdString()).samples;
        seen.push_back (blockLengths (out, 256));
        EXPECT_EQ ((int) row["blocks"], (int) seen.back().size()) << i;
        EXPECT_EQ ((int) row["samples"], out.getNumSamples()) << i;
    }
    auto wholeBlocks = std::vector<int> (18, 256);
    wholeBlocks.push_back (4800 - 18 * 256);
    EXPECT_EQ (seen[0], wholeBlocks);
    EXPECT_EQ (seen[1], std::vector<int> (48, 100));
    EXPECT_EQ (seen[2], std::vector<int> (50, 1));
    int total = 0;
    for (auto length : seen[3])
        total += length;
    EXPECT_EQ (total, 4800);
    EXPECT_GT (seen[3].size(), 4800u / 256u) << "random sizes of at most 256 need more blocks than whole ones";

    // Outputs that show their blocks differ from the first layout's, and the report says where:
    // at every start of a block of either (they share only the first, where the lengths differ).
    EXPECT_EQ ((int) layouts->getReference (1)["firstDifference"], 0);
    EXPECT_EQ ((int) layouts->getReference (1)["differingSamples"], 19 + 48 - 1);

    // The printed seed gives the same random sizes again.
    const auto again = runHost (withFolder ("b"));
    ASSERT_EQ (again.exitCode, 0) << again.err;
    EXPECT_TRUE (
        juce::File (scratch.path ("a/layout-4.wav")).hasIdenticalContentTo (juce::File (scratch.path ("b/layout-4.wav"))));
}

TEST (HostLayouts, OutputsThatDoNotDependOnTheBlocksAreReportedTheSame)
{
    // The test plug-in's delay and gain give the same samples in any blocks.
    const ScratchFolder scratch;
    const auto run =
        runHost ({ "layouts", testBundle(), "--signal", "music", "--seconds", "0.2", "--set", "gain=-3", "--prepare-block", "512",
                   "--layout", "512", "--layout", "7", "--layout", "random", "--out-dir", scratch.path ("l") });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_NE (run.out.find ("layout 2 (7): 9600 samples in 1372 blocks"), std::string::npos) << run.out;
    EXPECT_NE (run.out.find ("; seed "), std::string::npos) << run.out;
    for (int layout = 2; layout <= 3; ++layout)
    {
        EXPECT_NE (run.out.find ("layout " + std::to_string (layout) + " ("), std::string::npos) << run.out;
        EXPECT_TRUE (juce::File (scratch.path ("l/layout-1.wav"))
                         .hasIdenticalContentTo (juce::File (scratch.path ("l/layout-" + std::to_string (layout) + ".wav"))));
    }
    EXPECT_EQ (std::count (run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    size_t same = 0;
    for (auto at = run.out.find ("; the same as layout 1"); at != std::string::npos;
         at = run.out.find ("; the same as layout 1", at + 1))
        ++same;
    EXPECT_EQ (same, 2u) << run.out;
}
} // namespace korva::test
