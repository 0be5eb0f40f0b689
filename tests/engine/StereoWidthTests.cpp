// The width stage: bit-exact at width 1, mono at 0, the side scaling, and the 50 ms ramp.

#include "engine/StereoWidth.h"

#include "EngineTestSupport.h"

namespace
{
using namespace korva::test;

// This wraps the stage as the callable that processInBlocks takes. It captures the stage by
// reference, so state carries over from one run to the next.
BlockProcessor processorOf (StereoWidth& stage)
{
    return [&stage] (juce::AudioBuffer<float>& b) { stage.process (b); };
}

TEST (StereoWidth, WidthOneLeavesTheBlockBitForBitAlsoAfterReset)
{
    const auto seed = testSeed();
    const auto input = stereoNoise (4800, seed);
    StereoWidth stage;
    stage.prepare (48000, 512, 2);
    auto output = processInBlocks (input, 512, processorOf (stage));
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);

    // Moving away from width 1 and then resetting must bring back the untouched output, not a ramp
    // still heading toward 0.3.
    stage.setWidth (0.3f);
    processInBlocks (input, 512, processorOf (stage));
    stage.reset();
    output = processInBlocks (input, 512, processorOf (stage));
    EXPECT_EQ (output.left, input.left);
    EXPECT_EQ (output.right, input.right);
}

TEST (StereoWidth, WidthZeroFoldsToMonoAndHalfWidthHalvesTheSide)
{
    const auto seed = testSeed();
    const auto input = stereoNoise (4800, seed);
    StereoWidth stage;
    stage.setWidth (0.0f); // before prepare: no ramp
    stage.prepare (48000, 512, 2);
    const auto output = processInBlocks (input, 512, processorOf (stage));
    for (size_t n = 0; n < input.size(); ++n)
    {
        // At width 0 the side vanishes, so each channel must equal the mid, (L + R) / 2, bit for
        // bit.
        ASSERT_EQ (output.left[n], 0.5f * (input.left[n] + input.right[n])) << n;
        ASSERT_EQ (output.right[n], output.left[n]) << n;
    }

    StereoWidth half;
    half.setWidth (0.5f);
    half.prepare (48000, 512, 2);
    juce::AudioBuffer<float> pair (2, 1);
    // With L = 1 and R = -1 the mid is 0 and the side is 1, so width 0.5 gives 0.5 and -0.5.
    pair.setSample (0, 0, 1.0f);
    pair.setSample (1, 0, -1.0f);
    half.process (pair);
    EXPECT_EQ (pair.getSample (0, 0), 0.5f);
    EXPECT_EQ (pair.getSample (1, 0), -0.5f);
}

TEST (StereoWidth, ReachesANewWidthAfterFiftyMillisecondsAndStopsTouchingAtOne)
{
    StereoWidth stage;
    stage.prepare (48000, 512, 2);
    stage.setWidth (0.0f);
    // L = 1, R = -1: the left output is the width itself.
    Stereo input (4800);
    std::fill (input.left.begin(), input.left.end(), 1.0f);
    std::fill (input.right.begin(), input.right.end(), -1.0f);
    const auto output = processInBlocks (input, 512, processorOf (stage));
    // 50 ms at 48 kHz is 2400 samples. Index 2398 is still above 0, index 2399 has reached it, and
    // halfway the left is near 0.5.
    std::printf ("width after 2399 samples %.6f, after 2400 %.6f\n", output.left[2398], output.left[2399]);
    EXPECT_GT (output.left[2398], 0.0f);
    EXPECT_EQ (output.left[2399], 0.0f);
    EXPECT_NEAR (output.left[1199], 0.5f, 1.0e-3f);

    // Returning to width 1 lands exactly on 1, and from then on the right channel equals the input
    // bit for bit.
    stage.setWidth (1.0f);
    const auto back = processInBlocks (input, 512, processorOf (stage));
    EXPECT_EQ (back.left[2399], 1.0f);
    EXPECT_EQ (std::vector<float> (back.right.begin() + 2400, back.right.end()),
               std::vector<float> (input.right.begin() + 2400, input.right.end()));
}
} // namespace
