/*
 * Checks that PizzaToneChain, run block by block, gives exactly what one band's nine filters give
 * when run one sample at a time. ToneFilters builds a high-pass, three low-passes, a shelf and
 * four peaks from a sample rate and an amount. One copy runs per sample on both channels to make
 * the expected output. A second copy's filters are wrapped in a PizzaToneChain for each block of
 * uneven size, so the filters must carry their state from block to block.
 */
#include "engine/PizzaToneChain.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace korva::test;

/** The nine filters of one band, set as a band sets them at some amount. */
struct ToneFilters
{
    PizzaToneChain::HighPass highPass;
    PizzaToneChain::LowPasses lowPasses;
    PizzaToneChain::Shelf shelf;
    PizzaToneChain::Peaks peaks;

    // Cutoffs scale with the sample rate and narrow as the amount grows: at 48000 Hz and amount
    // 0.5 the first low-pass is 0.45 x 48000 x 0.8 = 17280 Hz. Over amounts 0 to 1 the high-pass
    // moves from 20 to 100 Hz and its Q from 0.79 to 0.71.
    ToneFilters (int sampleRate, float a)
    {
        const auto fs = (float) sampleRate;
        highPass.prepare ((double) sampleRate);
        highPass.setParameters (20.0 + 80.0 * a, 0.79 - 0.08 * a, 0.0);
        const float lowPassHz[] = { 0.45f * fs * (1.0f - 0.4f * a), 0.4f * fs * (1.0f - 0.6f * a),
                                    0.47f * fs * (1.0f - 0.3f * a) };
        const float lowPassQ[] = { 1.05f, 0.75f, 0.9f };
        for (size_t i = 0; i < lowPasses.size(); ++i)
        {
            lowPasses[i].prepare (fs);
            lowPasses[i].setParameters (lowPassHz[i], lowPassQ[i], 0.0f);
        }
        shelf.prepare ((double) sampleRate);
        shelf.setParameters (111.0, 0.16, -2.5 * a);
        // The second peak sits at 0.14 x fs, 6720 Hz at 48 kHz, so it follows the sample rate.
        const float peakHz[] = { 454.0f, 0.14f * fs, 3490.0f, 3764.0f };
        const float peakQ[] = { 0.54f, 2.82f, 0.46f, 0.51f };
        const float peakDb[] = { 1.6f, -9.6f, 4.82f, -1.5f };
        for (size_t i = 0; i < peaks.size(); ++i)
        {
            peaks[i].prepare (fs);
            peaks[i].setParameters (peakHz[i], peakQ[i], peakDb[i] * a);
        }
    }

    // The order here is the order the chain must match. The high-pass and the shelf run in double
    // with a float cast after each, so the chain must round at the same points to agree bit for
    // bit.
    float processSample (float x, int c) noexcept
    {
        x = (float) highPass.processSample ((double) x, c);
        for (auto& f : lowPasses)
            x = f.processSample (x, c);
        x = (float) shelf.processSample ((double) x, c);
        for (auto& f : peaks)
            x = f.processSample (x, c);
        return x;
    }
};

struct ToneChainCase
{
    const char* name;
    int sampleRate;
    float amount;
    std::vector<int> blockSizes;
};

// Failure messages show the case's name instead of its raw bytes.
void PrintTo (const ToneChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PizzaToneChainBlocks : public ::testing::TestWithParam<ToneChainCase>
{};

// Block by block (the wavefront where a block holds all nine sections, sample by sample in
// shorter ones) equals every filter's processSample in turn, bit for bit, and each block leaves
// the state the next one continues from.
TEST_P (PizzaToneChainBlocks, EqualsTheFiltersSampleBySample)
{
    const auto& run = GetParam();
    const auto input = stereoNoise (6000, testSeed(), 1.5f);

    // Two separately built sets keep their filter states apart, so the reference run cannot
    // disturb the run under test.
    ToneFilters reference (run.sampleRate, run.amount);
    Stereo expected (input.size());
    for (size_t i = 0; i < input.size(); ++i)
    {
        expected.left[i] = reference.processSample (input.left[i], 0);
        expected.right[i] = reference.processSample (input.right[i], 1);
    }

    ToneFilters filters (run.sampleRate, run.amount);
    const auto output = processInBlocks (input, run.blockSizes, [&filters] (juce::AudioBuffer<float>& b) {
        // A new chain is built over the same filters for every block, so any state that carries
        // over lives in the filters.
        PizzaToneChain (filters.highPass, filters.lowPasses, filters.shelf, filters.peaks)
            .process (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples());
    });

    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_EQ (output.left[i], expected.left[i]) << "left, sample " << i;
        ASSERT_EQ (output.right[i], expected.right[i]) << "right, sample " << i;
    }
    // Fails if the filters leave the input unchanged, which would make the equality check above
    // pass trivially.
    EXPECT_NE (output.left, input.left);
}

// Block sizes just below, at and above nine make the chain switch between its two paths from one
// block to the next.
INSTANTIATE_TEST_SUITE_P (Layouts, PizzaToneChainBlocks,
                          ::testing::Values (ToneChainCase { "48k_blocks_of_512", 48000, 0.5f, { 512 } },
                                             ToneChainCase { "44k1_around_nine", 44100, 1.0f, { 9, 8, 10, 1, 17, 2, 9 } },
                                             ToneChainCase { "96k_odd", 96000, 0.0f, { 77, 300, 1, 511 } },
                                             ToneChainCase { "22k05_short_and_long", 22050, 0.7f, { 3, 64, 5, 1000 } }),
                          [] (const ::testing::TestParamInfo<ToneChainCase>& testInfo) {
                              return std::string (testInfo.param.name);
                          });
} // namespace
