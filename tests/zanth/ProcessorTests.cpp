/*
 * Tests the Zanth processor as a host drives it. They cover its name, buses, defaults and zero
 * latency, and which engine algorithm each mode selects. They also check the fade on a mode switch
 * and that "amount" arrives as the engine's modulation depth. Further cases cover the silence gate
 * that stops running the engine, silence staying silent, no allocation while processing, and long
 * blocks being split into prepared-size pieces. The last case checks that unprepared or unusable
 * rates pass audio through. Some cases share a random seed between the processor and a hand-driven
 * engine, so that their outputs can be compared sample for sample.
 */
#include "zanth/P.h"
#include "support/AllocationCounter.h"
#include "support/ParameterAccess.h"
#include "support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace
{
using korva::test::fillSine;
using korva::test::setParameter;

// The algorithm numbers the engine reports for modes 0, 1 and 2.
constexpr unsigned int chicken = 1, mushroom = 3, pizza = 4;

// A new seed each run, shown through SCOPED_TRACE, so a failing run names the seed that reproduces
// it.
std::int64_t freshSeed()
{
    return (std::int64_t) std::random_device {}();
}

using PreparedZanth = korva::test::PreparedProcessor;
} // namespace

TEST (ZanthProcessor, IdentityAndDefaults)
{
    P p;
    EXPECT_EQ (p.getName(), "KORVA Zanth");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.getParameters()[0]->getCurrentValueAsText(), "Chicken");
    EXPECT_EQ (p.getParameters()[1]->getCurrentValueAsText(), "0");

    // Preparing puts the engine straight onto the default mode's algorithm, without a fade.
    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), chicken);
    EXPECT_FALSE (p.getEngine().isFading());
}

TEST (ZanthProcessor, LatencyIsZeroAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        P p;
        // A stale latency is set first, so the test shows that prepareToPlay resets it to 0 rather
        // than leaving it alone.
        p.setLatencySamples (17);
        p.prepareToPlay (rate, 480);
        EXPECT_EQ (p.getLatencySamples(), 0) << rate;
    }
}

TEST (ZanthProcessor, EachModeRunsItsAlgorithmAndASwitchFadesOverToTheNextOne)
{
    struct Row
    {
        float mode;
        unsigned int algorithm;
    };
    for (auto row : { Row { 0.0f, chicken }, Row { 1.0f, mushroom }, Row { 2.0f, pizza } })
    {
        P p;
        setParameter (p, "mode", row.mode);
        // Mode is set before prepareToPlay, so the engine starts on that algorithm and does not
        // fade into it.
        p.prepareToPlay (48000.0, 256);
        EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), row.algorithm) << "mode " << row.mode;
    }

    // While audio runs a change of mode goes through the engine's fade-out and fade-in.
    P p;
    p.prepareToPlay (48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 256);
    int block = 0;
    auto run = [&] (int blocks) {
        for (int i = 0; i < blocks; ++i, ++block)
        {
            fillSine (buffer, block * 256, 440.0, 0.3f);
            p.processBlock (buffer, midi);
        }
    };
    // Four blocks run first, so the engine is already processing when the mode changes. The block
    // just after the change is mid-fade and still reports the old algorithm. Twenty more blocks
    // (5120 samples) end on the new one.
    run (4);
    setParameter (p, "mode", 1.0f);
    run (1);
    EXPECT_TRUE (p.getEngine().isFading());
    EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), chicken);
    run (20);
    EXPECT_FALSE (p.getEngine().isFading());
    EXPECT_EQ (p.getEngine().getCurrentAlgorithm(), mushroom);
}

// The processor against an engine driven by hand with the same seed: "amount" reaches the engine
// as its modulation depth and the algorithm's own amount stays 0. The same engine with the amount
// and the depth swapped, or with half the depth, sounds different, so the comparison can tell.
TEST (ZanthProcessor, AmountIsTheModulationDepthAndTheAlgorithmAmountStaysZero)
{
    const auto seed = freshSeed();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    constexpr int blockSize = 512, blocks = 60;

    struct Drive
    {
        float amount, depth;
    };
    // Drives a fresh engine with the calls the processor is expected to make: prepare, reset and
    // set algorithm, then the same reset and set again for the processor's first block. Each block
    // then requests the algorithm and sets filter targets, amount and depth before processing.
    auto byHand = [&] (unsigned int algorithm, Drive drive, const juce::AudioBuffer<float>& input) {
        auto engine = std::make_unique<ModeEngine>();
        engine->setSeed (seed);
        engine->prepare (48000, blockSize, 2);
        engine->reset (true);
        engine->setAlgorithm (algorithm);
        // The processor's first block resets its engine, as after any pause.
        engine->reset (true);
        engine->setAlgorithm (algorithm);

        juce::AudioBuffer<float> output (input);
        for (int b = 0; b < blocks; ++b)
        {
            // This buffer refers to output's own memory at offset b * blockSize, so processing it
            // in place fills output block by block.
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            engine->requestAlgorithm (algorithm);
            engine->setFilterTargets (21500.0f, 10.0f);
            engine->setAmount (drive.amount);
            engine->setModulationDepth (drive.depth);
            engine->process (block);
        }
        return output;
    };

    // 60 blocks of 512 make 30720 samples per channel, 61440 in all.
    juce::AudioBuffer<float> input (2, blockSize * blocks);
    fillSine (input, 0, 330.0, 0.4f);

    struct Row
    {
        float mode;
        unsigned int algorithm;
    };
    for (auto row : { Row { 0.0f, chicken }, Row { 1.0f, mushroom }, Row { 2.0f, pizza } })
    {
        P p;
        setParameter (p, "mode", row.mode);
        // Amount at its maximum of 100 is expected to reach the engine as depth 1 with the engine
        // amount at 0. That is the Drive {0, 1} that must match exactly.
        setParameter (p, "amount", 100.0f);
        // The seed goes in before prepareToPlay, so the processor's engine starts from the same
        // random state as the hand-driven one.
        p.setEngineSeed (seed);
        p.prepareToPlay (48000.0, blockSize);

        juce::AudioBuffer<float> output (input);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
            p.processBlock (block, midi);
        }

        auto differingSamples = [&] (const juce::AudioBuffer<float>& other) {
            int differing = 0;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    differing += output.getSample (ch, i) != other.getSample (ch, i) ? 1 : 0;
            return differing;
        };

        EXPECT_EQ (differingSamples (byHand (row.algorithm, { 0.0f, 1.0f }, input)), 0) << "mode " << row.mode;
        // The swapped and the halved drives must differ in over 1000 samples. This shows that an
        // exact match with {0, 1} is not something any drive would give.
        EXPECT_GT (differingSamples (byHand (row.algorithm, { 1.0f, 0.0f }, input)), 1000) << "mode " << row.mode;
        EXPECT_GT (differingSamples (byHand (row.algorithm, { 0.0f, 0.5f }, input)), 1000) << "mode " << row.mode;
    }
}

// With the default amount of 0 and silent input, the engine runs for the first ten blocks and is
// skipped from the eleventh.
TEST_F (PreparedZanth, TheGateWatchesBothAmountAndMode)
{
    for (int block = 1; block <= 10; ++block)
    {
        processSilentBlock();
        EXPECT_EQ (p.getEngineRunCount(), block);
    }
    processSilentBlock();
    EXPECT_EQ (p.getEngineRunCount(), 10);
    EXPECT_TRUE (p.hasSkippedLastBlock());

    // Either parameter moved while skipping runs the next block and ten more after it.
    int runs = 10;
    // Amount is changed first and then mode, each while the processor is skipping. Each change
    // adds 11 runs, so the count goes from 10 to 21 and then to 32. After that the gate closes
    // again.
    for (auto change : { std::pair { "amount", 30.0f }, std::pair { "mode", 2.0f } })
    {
        setParameter (p, change.first, change.second);
        for (int block = 0; block < 11; ++block)
            processSilentBlock();
        runs += 11;
        EXPECT_EQ (p.getEngineRunCount(), runs) << change.first;
        processSilentBlock();
        EXPECT_EQ (p.getEngineRunCount(), runs) << change.first;
        EXPECT_TRUE (p.hasSkippedLastBlock());
    }
}

TEST_F (PreparedZanth, SilenceInGivesSilenceOutInEveryModeAtFullAmount)
{
    setParameter (p, "amount", 100.0f);
    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        // The mode changes while the same processor keeps running, so the later modes are reached
        // through the engine's fade. Each mode still gets 40 silent blocks.
        setParameter (p, "mode", mode);
        for (int block = 0; block < 40; ++block)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            p.processBlock (buffer, midi);
            ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "mode " << mode << " block " << block;
        }
    }
}

TEST_F (PreparedZanth, ProcessingAllocatesNothingAcrossModesAndAmounts)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::size_t allocations = 0;
    for (int block = 0; block < 300; ++block)
    {
        // The sine plays for 40 of every 60 blocks and is silent for the other 20, so the silence
        // gate opens and closes during the run.
        fillSine (buffer, block * blockSize, 220.0, block % 60 < 40 ? 0.3f : 0.0f);
        // Every 50 blocks the mode cycles 0, 1, 2 and amount becomes (block * 7) % 101. For
        // example, block 50 gives 47, block 100 gives 94 and block 150 gives 40.
        if (block % 50 == 0)
        {
            setParameter (p, "mode", (float) ((block / 50) % 3));
            setParameter (p, "amount", (float) ((block * 7) % 101));
        }
        // The scope is opened after setParameter, so only allocations inside processBlock are
        // counted.
        korva::test::AllocationCounter::Scope scope;
        p.processBlock (buffer, midi);
        allocations += scope.allocations();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (ZanthProcessor, BlockLongerThanPreparedIsProcessedInPreparedPieces)
{
    const auto seed = freshSeed();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    // The long block is 5 * 128 + 37 = 677 samples. It is compared against five full 128-sample
    // pieces and a final piece of 37.
    constexpr int prepared = 128;

    for (float mode : { 0.0f, 1.0f, 2.0f })
    {
        P whole, pieces;
        for (auto* p : { &whole, &pieces })
        {
            setParameter (*p, "mode", mode);
            setParameter (*p, "amount", 80.0f);
            p->setEngineSeed (seed);
            p->prepareToPlay (44100.0, prepared);
        }

        korva::test::expectLongBlockEqualsPreparedPieces (whole, pieces, prepared, "mode " + std::to_string (mode));
    }
}

// Amount is at 100, so any processing would change the sine. Each rate case (never prepared, 0,
// negative, NaN, infinity) must leave every sample exactly as it was.
TEST (ZanthProcessor, UnpreparedOrAtAnUnusableRateItPassesAudioThrough)
{
    // No rate: never prepared.
    for (auto rate :
         { std::optional<double>(), std::optional (0.0), std::optional (-44100.0),
           std::optional (std::numeric_limits<double>::quiet_NaN()), std::optional (std::numeric_limits<double>::infinity()) })
    {
        SCOPED_TRACE (rate ? juce::String (*rate) : juce::String ("unprepared"));
        P p;
        setParameter (p, "amount", 100.0f);
        if (rate)
            p.prepareToPlay (*rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        fillSine (buffer, 0, 100.0, 0.5f);
        const juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    }
}
