/*
 * Drives the processor P through what a host relies on: identity answers, supported bus layouts,
 * state save and restore, and audio processing. The processing tests check that silence stays
 * silent and that a silence gate stops running the engine after ten silent blocks and resumes on a
 * parameter change or sound. They also check that the output does not depend on how the host
 * splits blocks, that bad input, rates or saved values never give non-finite samples, and that
 * processBlock makes no heap allocation. PreparedQuib tests use the fixture's prepared processor
 * p, its blockSize, its midi buffer and processSilentBlock.
 */
#include "quib/P.h"
#include "support/AllocationCounter.h"
#include "support/ParameterAccess.h"
#include "support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using korva::test::parameterValue;
using korva::test::fillSine;
using korva::test::setParameter;

using PreparedQuib = korva::test::PreparedProcessor;
} // namespace

TEST (QuibProcessor, IdentityAndFixedAnswers)
{
    P p;
    EXPECT_EQ (p.getName(), "KORVA Quib");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
    EXPECT_EQ (p.parameters.state.getType().toString(), "Parameters");
}

TEST (QuibProcessor, AcceptsExactlyAStereoMainOutput)
{
    P p;
    using Set = juce::AudioChannelSet;
    struct Row
    {
        Set in, out;
        bool supported;
    };
    // Each row pairs one input bus with one output bus: a stereo output is accepted after a
    // stereo, mono or disabled input, while a mono or 5.1 output is refused whatever the input.
    for (const auto& row : { Row { Set::stereo(), Set::stereo(), true }, Row { Set::mono(), Set::stereo(), true },
                             Row { Set::disabled(), Set::stereo(), true }, Row { Set::stereo(), Set::mono(), false },
                             Row { Set::stereo(), Set::create5point1(), false }, Row { Set::mono(), Set::mono(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), row.supported)
            << row.in.getDescription() << " -> " << row.out.getDescription();
    }

    // A layout with an input but no output bus at all is also refused.
    juce::AudioProcessor::BusesLayout noOutputs;
    noOutputs.inputBuses.add (Set::stereo());
    EXPECT_FALSE (p.checkBusesLayoutSupported (noOutputs));
}

TEST (QuibProcessor, StateRoundTripsIntoAFreshInstance)
{
    P source;
    // Each parameter is moved off its default (mode 3, amount 42.5, rise 150.25, fall 7), so a
    // restore that kept the defaults would fail the comparison.
    setParameter (source, "mode", 3.0f);
    setParameter (source, "amount", 42.5f);
    setParameter (source, "rise", 150.25f);
    setParameter (source, "fall", 7.0f);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    P restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    for (auto* id : { "mode", "amount", "rise", "fall" })
        EXPECT_EQ (parameterValue (restored, id), parameterValue (source, id)) << id;

    // The blob is also parsed as the framework's binary-wrapped XML, and its root tag must match
    // the state tree type checked in the identity test.
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
}

TEST (QuibProcessor, BlobsThatDoNotParseChangeNothing)
{
    P p;
    setParameter (p, "mode", 2.0f);
    setParameter (p, "amount", 61.0f);

    // A fresh seed each run gives new random blobs; the trace prints it so a failing run can be
    // repeated with that seed.
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);

    for (int blob = 0; blob < 20; ++blob)
    {
        // Each blob is 0 to 400 bytes of uniform random values, and none of them may change a
        // parameter.
        std::vector<char> bytes ((size_t) std::uniform_int_distribution<int> (0, 400) (rng));
        for (auto& b : bytes)
            b = (char) std::uniform_int_distribution<int> (0, 255) (rng);
        p.setStateInformation (bytes.data(), (int) bytes.size());
    }
    // A null pointer with zero size, and a short four-byte text, must also leave the state alone.
    p.setStateInformation (nullptr, 0);
    p.setStateInformation ("VC2!", 4);

    EXPECT_EQ (parameterValue (p, "mode"), 2.0f);
    EXPECT_EQ (parameterValue (p, "amount"), 61.0f);
    // Rise and fall were never set, so their defaults of 100 and 36 must also survive.
    EXPECT_EQ (parameterValue (p, "rise"), 100.0f);
    EXPECT_EQ (parameterValue (p, "fall"), 36.0f);
}

TEST_F (PreparedQuib, SilenceInGivesSilenceOutAtAnyAmount)
{
    // Maximum amount and rise are set so that any output made with no input would show in the
    // forty cleared blocks.
    setParameter (p, "amount", 100.0f);
    setParameter (p, "rise", 200.0f);
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        p.processBlock (buffer, midi);
        ASSERT_EQ (buffer.getMagnitude (0, blockSize), 0.0f) << "block " << block;
    }
}

TEST_F (PreparedQuib, TenSilentBlocksRunTheEngineThenTheGateSkips)
{
    for (int block = 1; block <= 10; ++block)
    {
        // Each of the first ten silent blocks runs the engine, so the run count equals the block
        // number.
        processSilentBlock();
        EXPECT_EQ (p.getEngineRunCount(), block);
    }
    for (int block = 0; block < 5; ++block)
    {
        // From the eleventh silent block on, the count stays at 10 and the processor reports each
        // block as skipped.
        processSilentBlock();
        EXPECT_EQ (p.getEngineRunCount(), 10);
        EXPECT_TRUE (p.hasSkippedLastBlock());
    }

    // Moving a parameter while skipping runs the next block, and at least ten more after it.
    setParameter (p, "fall", 50.0f);
    // The count goes to 11 on the first block after the change, then to 21 after ten more; the
    // block after that is skipped again.
    processSilentBlock();
    EXPECT_EQ (p.getEngineRunCount(), 11);
    for (int block = 0; block < 10; ++block)
        processSilentBlock();
    EXPECT_EQ (p.getEngineRunCount(), 21);
    processSilentBlock();
    EXPECT_EQ (p.getEngineRunCount(), 21);
}

TEST_F (PreparedQuib, QuietBlockAfterLoudOnesIsProcessed)
{
    juce::AudioBuffer<float> loud (2, blockSize);
    for (int block = 0; block < 12; ++block)
    {
        // Twelve blocks of a 0.5-amplitude sine, each starting where the last ended, come before
        // the quiet block.
        fillSine (loud, block * blockSize, 440.0, 0.5f);
        p.processBlock (loud, midi);
    }
    const auto runs = p.getEngineRunCount();

    juce::AudioBuffer<float> quiet (2, blockSize);
    quiet.clear();
    // A single sample of 0.00009 in an otherwise cleared block must still run the engine once
    // more.
    quiet.setSample (0, 3, 0.00009f);
    p.processBlock (quiet, midi);
    EXPECT_EQ (p.getEngineRunCount(), runs + 1);
    // The filters ring out the loud passage: that output is not silent.
    EXPECT_GT (quiet.getMagnitude (0, blockSize), 1.0e-4f);
}

TEST_F (PreparedQuib, MonoInputIsCopiedToBothOutputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // The fixture's processor is re-laid out as mono in, stereo out and prepared again before
    // processing.
    ASSERT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 0, 1000.0, 0.25f);
    // Only channel 0 carries the sine; channel 1 is cleared so the output shows whether the left
    // input reached both outputs.
    buffer.clear (1, 0, blockSize);
    p.processBlock (buffer, midi);

    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << i;
    EXPECT_GT (buffer.getMagnitude (1, 0, blockSize), 0.1f);
}

// With the default stereo layout a silent right input stays silent, so the left channel is not
// copied across.
TEST (QuibProcessor, StereoInputIsNotCopied)
{
    P p;
    p.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    fillSine (buffer, 0, 1000.0, 0.25f);
    buffer.clear (1, 0, 128);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (1, 0, 128), 0.0f);
}

TEST (QuibProcessor, UnpreparedProcessorPassesTheBlockThroughUnchanged)
{
    P p;
    juce::AudioBuffer<float> buffer (2, 300);
    fillSine (buffer, 0, 500.0, 0.3f);
    // A copy of the input is kept so every sample can be compared exactly after processing without
    // prepareToPlay.
    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    EXPECT_FALSE (p.isAudioActive());
}

// Both processors get amount 80 and the same preparation, so any difference the helper finds comes
// from how the block is split.
TEST (QuibProcessor, BlockLongerThanPreparedIsProcessedInPreparedPieces)
{
    constexpr int prepared = 128;
    P whole, pieces;
    for (auto* p : { &whole, &pieces })
    {
        setParameter (*p, "amount", 80.0f);
        p->prepareToPlay (44100.0, prepared);
    }

    korva::test::expectLongBlockEqualsPreparedPieces (whole, pieces, prepared);
}

TEST (QuibProcessor, HostBlocksShorterThanPreparedGiveThePreparedSizeOutput)
{
    // A host that prepares for 2048 samples and then delivers 64-sample or uneven blocks.
    constexpr int prepared = 2048, length = prepared * 5;
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);
    // Uneven pieces are 1 to 2048 samples long, drawn from the seeded generator so a failure can
    // be replayed.
    std::uniform_int_distribution<int> uneven (1, prepared);

    P whole, split;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> input (2, length);
    fillSine (input, 0, 261.0, 0.3f);

    // All five modes are tried with both fixed 64-sample pieces and random pieces; the same two
    // processors carry their state from round to round.
    for (int mode = 0; mode < 5; ++mode)
        for (bool random : { false, true })
        {
            SCOPED_TRACE ("mode " + std::to_string (mode) + (random ? ", uneven blocks" : ", 64-sample blocks"));
            for (auto* p : { &whole, &split })
            {
                setParameter (*p, "amount", 90.0f);
                setParameter (*p, "mode", (float) mode);
                p->prepareToPlay (48000.0, prepared);
            }

            juce::AudioBuffer<float> a (input), b (input);
            for (int start = 0; start < length; start += prepared)
            {
                // This buffer refers to a slice of a's channel data instead of copying it, so
                // processing writes straight into a.
                juce::AudioBuffer<float> piece (a.getArrayOfWritePointers(), 2, start, prepared);
                whole.processBlock (piece, midi);
            }
            for (int start = 0; start < length;)
            {
                // The last piece is cut to what remains: with 37 samples left and a draw of 500,
                // the block is 37 samples long.
                const auto n = juce::jmin (random ? uneven (rng) : 64, length - start);
                juce::AudioBuffer<float> piece (b.getArrayOfWritePointers(), 2, start, n);
                split.processBlock (piece, midi);
                start += n;
            }

            // The split run must match the whole-block run exactly, not just within a tolerance.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (b.getSample (ch, i), a.getSample (ch, i)) << ch << ":" << i;

            // Noise was added: the output differs from the same input at amount 0. Both run it, so
            // that the next round finds them with the same history.
            juce::AudioBuffer<float> dry;
            for (auto* p : { &whole, &split })
            {
                setParameter (*p, "amount", 0.0f);
                p->prepareToPlay (48000.0, prepared);
                // dry is refilled from the input for each processor in turn, so after the loop it
                // holds the second processor's amount-0 output.
                dry.makeCopyOf (input);
                for (int start = 0; start < length; start += prepared)
                {
                    juce::AudioBuffer<float> piece (dry.getArrayOfWritePointers(), 2, start, prepared);
                    p->processBlock (piece, midi);
                }
            }
            // Subtracting the amount-90 output leaves only the difference the effect made; its RMS
            // on the left channel must exceed 1e-4.
            dry.addFrom (0, 0, a, 0, 0, length, -1.0f);
            EXPECT_GT (dry.getRMSLevel (0, 0, length), 1.0e-4f);
        }
}

TEST_F (PreparedQuib, ZeroLengthAndNonFiniteBlocksStayFinite)
{
    setParameter (p, "amount", 100.0f);
    // A zero-length block is processed before any audio.
    juce::AudioBuffer<float> empty (2, 0);
    p.processBlock (empty, midi);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillSine (buffer, 0, 300.0, 0.5f);
    // One NaN on the left and both infinities on the right are written into an otherwise normal
    // sine block.
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, std::numeric_limits<float>::infinity());
    buffer.setSample (1, 21, -std::numeric_limits<float>::infinity());
    p.processBlock (buffer, midi);

    // Each of the twenty clean blocks that follow must be finite in every sample.
    for (int block = 0; block < 20; ++block)
    {
        fillSine (buffer, (block + 1) * blockSize, 300.0, 0.5f);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << block << " " << ch << ":" << i;
    }
    // The last block must still be audible, above 0.1, so finite output was not reached by muting.
    EXPECT_GT (buffer.getMagnitude (0, blockSize), 0.1f);
}

TEST_F (PreparedQuib, ProcessingAllocatesNothing)
{
    setParameter (p, "amount", 70.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    std::size_t allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        // The amplitude is 0.3 for blocks 0 to 24 and 0 for 25 to 49, repeating, so loud and
        // silent blocks both run; the mode switches to 4 at block 100.
        fillSine (buffer, block * blockSize, 330.0, block % 50 < 25 ? 0.3f : 0.0f);
        if (block == 100)
            setParameter (p, "mode", 4.0f);
        // Only processBlock is inside the scope; filling the buffer and setting the mode happen
        // before it opens.
        korva::test::AllocationCounter::Scope scope;
        p.processBlock (buffer, midi);
        allocations += scope.allocations();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (QuibProcessor, RiseSetsTheNoiseLevel)
{
    struct Row
    {
        float rise, level;
    };
    // Rise 0, 100 and 200 must give level factors 0.70710677, 1 and 1.4142135, so the factor at
    // 200 is twice the factor at 0.
    for (auto row : { Row { 0.0f, 0.70710677f }, Row { 100.0f, 1.0f }, Row { 200.0f, 1.4142135f } })
    {
        P p;
        setParameter (p, "rise", row.rise);
        p.prepareToPlay (44100.0, 64);
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        // One silent block is processed before the level factor is read from the engine.
        p.processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p.getEngine().getLevelFactor(), row.level) << row.rise;
    }
}

TEST (QuibProcessor, LatencyIsZeroAfterPrepare)
{
    P p;
    // A latency set before preparation must read 0 after prepareToPlay.
    p.setLatencySamples (12);
    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST_F (PreparedQuib, BypassClearsTheRunningFlagAndTheNextBlockResets)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int block = 0; block < 3; ++block)
    {
        fillSine (buffer, block * blockSize, 440.0, 0.5f);
        p.processBlock (buffer, midi);
    }
    EXPECT_TRUE (p.isAudioActive());
    // After three blocks the player position is three blocks scaled by the player's ratio, within
    // one sample.
    EXPECT_NEAR (p.getEngine().getPlayer().getPosition(), 3.0 * p.getEngine().getPlayer().getRatio() * blockSize, 1.0);

    p.processBlockBypassed (buffer, midi);
    EXPECT_FALSE (p.isAudioActive());

    // The reset rewinds the recording: after the next block it stands one block in.
    fillSine (buffer, 3 * blockSize, 440.0, 0.5f);
    p.processBlock (buffer, midi);
    EXPECT_TRUE (p.isAudioActive());
    // After the bypass and one more block the position is one block scaled by the ratio, not four.
    EXPECT_NEAR (p.getEngine().getPlayer().getPosition(), p.getEngine().getPlayer().getRatio() * blockSize, 1.0);
}

TEST (QuibProcessor, ImpossibleSampleRatesLeaveItPassingAudioThrough)
{
    // Zero, negative, NaN and infinite rates each go to a fresh processor, which must then leave a
    // 100 Hz sine unchanged on the left channel.
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        P p;
        p.prepareToPlay (rate, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        fillSine (buffer, 0, 100.0, 0.5f);
        const juce::AudioBuffer<float> original (buffer);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), original.getSample (0, i)) << rate;
    }
}

TEST (QuibProcessor, OddSampleRatesStayFiniteAndAudible)
{
    for (double rate : { 8000.0, 11025.0, 22050.0, 32000.0, 88200.0, 192000.0, 384000.0 })
    {
        P p;
        setParameter (p, "amount", 100.0f);
        p.prepareToPlay (rate, 333);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, 333);
        for (int block = 0; block < 60; ++block)
        {
            // fillSine takes the rate here so the 220 Hz sine is right at each rate; 60 blocks of
            // 333 samples come before the level check.
            fillSine (buffer, block * 333, 220.0, 0.3f, rate);
            p.processBlock (buffer, midi);
        }
        const auto level = buffer.getRMSLevel (0, 0, 333);
        // The last block's left RMS must be finite and between 0.05 and 1.
        EXPECT_TRUE (std::isfinite (level) && level > 0.05f && level < 1.0f) << rate << " Hz: " << level;
    }
}

TEST (QuibProcessor, NonFiniteParameterValuesReadAsTheirDefaults)
{
    // A damaged project can carry "nan" or "inf" as a value; the framework's ranges pass a NaN
    // through, and a NaN amount would make every output sample NaN from then on.
    for (const char* text : { "nan", "-nan", "inf", "-inf" })
    {
        for (const char* id : { "mode", "amount", "rise", "fall" })
        {
            SCOPED_TRACE (juce::String (id) + "=" + text);
            P p;
            setParameter (p, "amount", 80.0f);
            juce::XmlElement xml ("Parameters");
            // All four PARAM children are written, the one under test with the bad text and the
            // others with their current values, so only that value is damaged.
            for (const char* other : { "mode", "amount", "rise", "fall" })
            {
                auto* child = xml.createNewChildElement ("PARAM");
                child->setAttribute ("id", other);
                child->setAttribute ("value",
                                     juce::String (other) == id ? juce::String (text) : juce::String (parameterValue (p, other)));
            }
            juce::MemoryBlock blob;
            // The XML is wrapped with the framework's binary helper, the form setStateInformation
            // reads back.
            juce::AudioProcessor::copyXmlToBinary (xml, blob);
            p.setStateInformation (blob.getData(), (int) blob.getSize());

            p.prepareToPlay (48000.0, 256);
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> buffer (2, 256);
            // Non-finite samples are counted over every channel and block rather than asserted, so
            // one failure reports the total.
            int nonFinite = 0;
            for (int block = 0; block < 20; ++block)
            {
                fillSine (buffer, block * 256, 440.0, 0.3f);
                p.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        nonFinite += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
            }
            EXPECT_EQ (nonFinite, 0);
            // The last block must still be audible, so a bad value was not handled by muting the
            // output.
            EXPECT_GT (buffer.getRMSLevel (0, 0, 256), 0.1f);
        }
    }
}
