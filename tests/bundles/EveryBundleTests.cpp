// What every product's built bundle must do in any host, checked on each bundle in turn by
// korva-host: a real-time audio thread that never reaches the allocator, state restores that
// never call back into the host while it is still inside the restoring call, and no crash or
// blast from what a damaged project, an unusual set-up or a glitch upstream hands it.

#include "HostProcess.h"
#include "ProductBundles.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <cfloat>
#include <cmath>
#include <random>

namespace korva::test
{
namespace
{
class EveryBundle : public ::testing::TestWithParam<std::string>
{
protected:
    const std::string& bundle() const { return GetParam(); }
};

std::string nameOf (const ::testing::TestParamInfo<std::string>& info)
{
    auto name = juce::File (info.param)
                    .getFileNameWithoutExtension()
                    .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    return name.toStdString();
}

/** An assignment for every automatable parameter that moves it away from its default. */
std::vector<std::string> awayFromDefaults (const juce::var& report)
{
    std::vector<std::string> sets;
    for (const auto& p : *report["parameters"].getArray())
    {
        if (! (bool) p["automatable"] || p["id"].toString().isEmpty())
            continue;
        const auto id = p["id"].toString();
        juce::String text;
        if (auto* texts = p["valueTexts"].getArray(); texts != nullptr && texts->size() > 1)
            text = (*texts)[texts->size() - 1].toString() == p["defaultText"].toString() ? (*texts)[0].toString()
                                                                                         : (*texts)[texts->size() - 1].toString();
        else
            text = p["maximumText"].toString() == p["defaultText"].toString() ? p["minimumText"].toString()
                                                                              : p["maximumText"].toString();
        if (text.isNotEmpty())
            sets.push_back ((id + "=" + text).toStdString());
    }
    return sets;
}
std::vector<std::string> withSets (std::vector<std::string> arguments, const std::vector<std::string>& sets)
{
    for (const auto& set : sets)
    {
        arguments.push_back ("--set");
        arguments.push_back (set);
    }
    return arguments;
}

juce::var infoOf (const std::string& bundle)
{
    const auto info = runHost ({ "info", bundle, "--json" });
    EXPECT_EQ (info.exitCode, 0) << info.err;
    return parseJson (info);
}

/** Every "%" parameter at its maximum: the most each product adds or modulates. */
std::vector<std::string> percentsAtMaximum (const juce::var& report)
{
    std::vector<std::string> sets;
    for (const auto& p : *report["parameters"].getArray())
        if (p["label"].toString() == "%")
            sets.push_back ((p["id"].toString() + "=" + p["maximumText"].toString()).toStdString());
    return sets;
}

std::vector<juce::String> modeTexts (const juce::var& report)
{
    std::vector<juce::String> modes;
    for (const auto& text : *parameterWithId (report, "mode")["valueTexts"].getArray())
        modes.push_back (text.toString());
    return modes;
}

/** The parameters of a component state inside a saved host state, as the plug-in wrote them. */
juce::StringPairArray storedValues (const std::string& stateFile)
{
    juce::MemoryBlock hosted;
    EXPECT_TRUE (juce::File (stateFile).loadFileAsData (hosted));
    const auto head = juce::AudioProcessor::getXmlFromBinary (hosted.getData(), (int) hosted.getSize());
    juce::MemoryBlock component;
    auto* child = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
    EXPECT_TRUE (child != nullptr && component.fromBase64Encoding (child->getAllSubText()));
    const auto tree = juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    juce::StringPairArray values;
    if (tree != nullptr)
        for (auto* parameter : tree->getChildIterator())
            values.set (parameter->getStringAttribute ("id"), parameter->getStringAttribute ("value"));
    EXPECT_GT (values.size(), 0) << stateFile;
    return values;
}

double rmsOf (const juce::AudioBuffer<float>& samples, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
        for (int i = start; i < start + length; ++i)
            sum += (double) samples.getSample (ch, i) * samples.getSample (ch, i);
    return std::sqrt (sum / (length * samples.getNumChannels()));
}

double decibels (double level)
{
    return 20.0 * std::log10 (std::max (level, 1.0e-30));
}
} // namespace

TEST_P (EveryBundle, ProcessesTenThousandRandomBlocksWithoutAllocating)
{
    const auto seed = std::random_device {}();
    const auto run = runCountingHost (
        { "blocks", bundle(), "--blocks", "10000", "--max-block", "2048", "--seed", std::to_string (seed), "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);
    SCOPED_TRACE ("seed " + report["seed"].toString().toStdString());

    ASSERT_TRUE ((bool) report["allocationsCounted"]);
    EXPECT_EQ ((int) report["blocks"], 10000);
    EXPECT_GT ((int) report["parameterChanges"], 3000);
    EXPECT_EQ ((juce::int64) report["allocatorCalls"], 0) << run.out;
    EXPECT_EQ ((int) report["blocksWithAllocations"], 0) << run.out;
}

TEST_P (EveryBundle, RestoringAStateCallsTheHostOnlyAfterwardsAndRestoresEveryValue)
{
    const auto info = runHost ({ "info", bundle(), "--json" });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    const auto sets = awayFromDefaults (parseJson (info));
    ASSERT_FALSE (sets.empty());

    ScratchFolder folder;
    const auto file = folder.path ("preset.state");
    std::vector<std::string> save { "state", bundle(), "--save", file, "--json" };
    for (const auto& set : sets)
    {
        save.push_back ("--set");
        save.push_back (set);
    }
    const auto saved = runHost (save);
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    const auto expected = parseJson (saved);

    const auto restored = runHost ({ "restore-calls", bundle(), "--load", file, "--json" });
    EXPECT_EQ (restored.exitCode, 0) << restored.err << restored.out;
    const auto report = parseJson (restored);
    EXPECT_EQ ((int) report["reentrantCalls"], 0) << restored.out;
    // A call from the plug-in's own message thread runs beside the host's threads, half-way
    // through whatever they do next (Ardour 7.3 then pushed its older values back).
    EXPECT_EQ ((int) report["foreignThreadCalls"], 0) << restored.out;

    // The controller, asked afterwards, shows the saved values, and the component reported each
    // one in its first block: that is how a host that reads nothing back learns them.
    for (const auto& p : *expected["parameters"].getArray())
    {
        bool found = false;
        for (const auto& q : *report["parameters"].getArray())
            if (q["vst3Id"].toString() == p["vst3Id"].toString())
            {
                found = true;
                EXPECT_EQ (q["valueText"].toString(), p["valueText"].toString()) << p["id"].toString();
                ASSERT_TRUE (q.getDynamicObject()->hasProperty ("reported")) << p["id"].toString() << " not reported";
                EXPECT_NEAR ((double) q["reported"], (double) p["value"], 1.0e-6) << p["id"].toString();
            }
        EXPECT_TRUE (found) << p["id"].toString();
    }
}

TEST_P (EveryBundle, DamagedStateTrailersAndFlippedBytesNeitherCrashNorLoseTheValidPart)
{
    const auto sets = awayFromDefaults (infoOf (bundle()));
    ASSERT_FALSE (sets.empty());
    const auto seed = std::random_device {}();
    const auto run = runHost (
        withSets ({ "damaged-states", bundle(), "--random-flips", "3000", "--seed", std::to_string (seed), "--json" }, sets));
    SCOPED_TRACE ("seed " + std::to_string (seed));
    ASSERT_EQ (run.signal, 0) << run.err;
    ASSERT_EQ (run.exitCode, 0) << run.err << run.out;
    const auto report = parseJson (run);

    // A size that does not fit is ignored, one that does leaves the plug-in's own part whole.
    EXPECT_EQ ((int) report["trailerSizes"]["saved"], 8) << run.out;
    // The last 64 bytes hold the trailer and the end of the tree: all of it or nothing comes back.
    EXPECT_EQ ((int) report["lastBytes"]["loads"], 64 * 9);
    EXPECT_GT ((int) report["lastBytes"]["saved"], 0);
    EXPECT_EQ ((int) report["randomFlips"]["loads"], 3000);
    EXPECT_EQ ((int) report["randomFlips"]["unusable"], 0);
    EXPECT_EQ ((int) report["failures"], 0) << run.out;
}

TEST_P (EveryBundle, DisabledInputBusGivesTheSameSilenceOnEveryRun)
{
    const auto info = infoOf (bundle());
    ScratchFolder folder;
    for (const auto& mode : modeTexts (info))
    {
        SCOPED_TRACE (mode.toStdString());
        auto sets = percentsAtMaximum (info);
        sets.push_back (("mode=" + mode).toStdString());

        // Two renders without an input bus, then digital silence through an enabled one.
        std::vector<juce::AudioBuffer<float>> outputs;
        for (int pass = 0; pass < 3; ++pass)
        {
            const auto file = folder.path ("off-" + std::to_string (pass) + ".wav");
            const bool silenceIn = pass == 2;
            const auto run = runHost (withSets ({ "render", bundle(), "--signal", silenceIn ? "silence" : "music", "--seconds",
                                                  "1", "--block", "512", "--input-bus", silenceIn ? "on" : "off", "--out", file },
                                                sets));
            ASSERT_EQ (run.signal, 0) << run.err;
            ASSERT_EQ (run.exitCode, 0) << run.err << run.out;
            outputs.push_back (readWav (file).samples);
        }

        // No input is digital silence to every engine, bit for bit, the same every time (an engine
        // may leave a residue far below audibility of its own on silence).
        const auto& silent = outputs[2];
        ASSERT_EQ (silent.getNumChannels(), 2);
        for (int run = 0; run < 2; ++run)
        {
            ASSERT_EQ (outputs[(size_t) run].getNumChannels(), 2);
            ASSERT_EQ (outputs[(size_t) run].getNumSamples(), silent.getNumSamples());
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < silent.getNumSamples(); ++i)
                    ASSERT_EQ (outputs[(size_t) run].getSample (ch, i), silent.getSample (ch, i))
                        << "run " << run << ", channel " << ch << " sample " << i;
        }
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (silent.getMagnitude (ch, 0, silent.getNumSamples()), 1.0e-6f) << "channel " << ch;
    }
}

TEST_P (EveryBundle, NonFiniteValuesFromTheHostLeaveTheLastFiniteValue)
{
    const auto sets = awayFromDefaults (infoOf (bundle()));
    ASSERT_FALSE (sets.empty());
    ScratchFolder folder;
    const auto reference = folder.path ("reference.state");
    const auto saved = runHost (withSets ({ "state", bundle(), "--save", reference, "--json" }, sets));
    ASSERT_EQ (saved.exitCode, 0) << saved.err;
    const auto expected = storedValues (reference);

    for (const auto* raw : { "nan", "inf", "-inf" })
    {
        SCOPED_TRACE (raw);
        std::vector<std::string> arguments { "state", bundle(), "--save", folder.path ("damaged.state"), "--json" };
        for (const auto& id : expected.getAllKeys())
        {
            arguments.push_back ("--raw");
            arguments.push_back ((id + "=" + raw).toStdString());
        }
        const auto run = runHost (withSets (arguments, sets));
        ASSERT_EQ (run.signal, 0) << run.err;
        ASSERT_EQ (run.exitCode, 0) << run.err;

        // What the processor held before the value came is stored, neither the value nor a range
        // end it could be clamped to.
        const auto stored = storedValues (folder.path ("damaged.state"));
        EXPECT_EQ (stored.getAllKeys(), expected.getAllKeys());
        for (const auto& id : expected.getAllKeys())
        {
            EXPECT_TRUE (std::isfinite (stored[id].getFloatValue()) && stored[id].containsOnly ("0123456789.-e"))
                << id << " = " << stored[id];
            EXPECT_EQ (stored[id], expected[id]) << id;
        }

        const auto reloaded = runHost ({ "state", bundle(), "--load", folder.path ("damaged.state"), "--json" });
        ASSERT_EQ (reloaded.exitCode, 0) << reloaded.err;
        const auto reloadedReport = parseJson (reloaded);
        for (const auto& id : expected.getAllKeys())
        {
            EXPECT_EQ (parameterWithId (reloadedReport, id)["valueText"].toString(),
                       parameterWithId (parseJson (saved), id)["valueText"].toString())
                << id;
        }
    }
}

TEST_P (EveryBundle, BlocksLongerThanPreparedPassThroughWithoutCrashing)
{
    ScratchFolder folder;
    juce::AudioBuffer<float> input (2, 48000);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        input.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
        input.setSample (1, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / 48000.0));
    }
    writeWav (folder.path ("in.wav"), input, 48000.0);

    // Sizes that divide the input, so that every block is longer than prepared.
    for (const auto* block : { "300", "1000", "4000" })
    {
        SCOPED_TRACE (std::string ("blocks of ") + block);
        const auto run = runHost ({ "render", bundle(), "--in", folder.path ("in.wav"), "--prepare-block", "256", "--block",
                                    block, "--overlong-blocks", "--set", "amount=100", "--out", folder.path ("out.wav") });
        ASSERT_EQ (run.signal, 0) << run.err;
        ASSERT_EQ (run.exitCode, 0) << run.err << run.out;

        // The framework's buffers hold the prepared size only: such a block is not processed.
        const auto out = readWav (folder.path ("out.wav")).samples;
        ASSERT_EQ (out.getNumSamples(), input.getNumSamples());
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

namespace
{
struct Burst
{
    const char* name;
    float value;
    int length;
};

/** A 220 Hz sine at 0.5 for 4 s with a burst at 0.5 s. */
juce::AudioBuffer<float> sineWithBurst (const Burst& burst)
{
    juce::AudioBuffer<float> input (2, 4 * 48000);
    for (int i = 0; i < input.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
    for (int i = 24000; i < 24000 + burst.length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i, i % 2 == 0 ? burst.value : -burst.value);
    return input;
}
} // namespace

TEST_P (EveryBundle, AWildSampleRaisesTheOutputNoMoreThanAVeryLoudRealOne)
{
    // +12 dBFS, about as loud as a real signal gets, against what other plug-ins' glitches send.
    constexpr float loud = 3.9810717f;
    const Burst wild[] { { "one sample of 1e18", 1.0e18f, 1 },
                         { "64 samples of 1e10", 1.0e10f, 64 },
                         { "64 samples of 1e18", 1.0e18f, 64 },
                         { "64 samples of FLT_MAX", FLT_MAX, 64 } };

    const auto info = infoOf (bundle());
    ScratchFolder folder;
    const auto render = [&] (const Burst& burst, const std::vector<std::string>& sets) {
        writeWav (folder.path ("in.wav"), sineWithBurst (burst), 48000.0);
        const auto run = runHost (withSets (
            { "render", bundle(), "--in", folder.path ("in.wav"), "--block", "512", "--out", folder.path ("out.wav") }, sets));
        EXPECT_EQ (run.signal, 0) << run.err;
        EXPECT_EQ (run.exitCode, 0) << run.err << run.out;
        return readWav (folder.path ("out.wav")).samples;
    };

    for (const auto& mode : modeTexts (info))
    {
        auto sets = percentsAtMaximum (info);
        sets.push_back (("mode=" + mode).toStdString());
        // Each reference four times: a mode with random movement differs from run to run by itself
        // (Zanth's "Mushroom" by more than a dB over 0.1 s), which the margin below allows for.
        std::vector<juce::AudioBuffer<float>> loudSample, loudBurst;
        for (int run = 0; run < 4; ++run)
        {
            loudSample.push_back (render ({ "+12 dBFS", loud, 1 }, sets));
            loudBurst.push_back (render ({ "+12 dBFS", loud, 64 }, sets));
        }
        for (const auto& burst : wild)
        {
            SCOPED_TRACE (mode.toStdString() + ", " + burst.name);
            const auto& reference = burst.length == 1 ? loudSample : loudBurst;
            const auto out = render (burst, sets);
            ASSERT_EQ (out.getNumSamples(), reference[0].getNumSamples());

            // 0.5 s and 3 s after the burst, 0.1 s each.
            for (const int start : { 48000, 168000 })
            {
                const auto level = decibels (rmsOf (out, start, 4800));
                auto lowest = 1000.0, highest = -1000.0;
                for (const auto& r : reference)
                {
                    lowest = std::min (lowest, decibels (rmsOf (r, start, 4800)));
                    highest = std::max (highest, decibels (rmsOf (r, start, 4800)));
                }
                EXPECT_LE (level, highest + 0.5 + (highest - lowest)) << "at sample " << start;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Products, EveryBundle,
                          ::testing::ValuesIn (std::vector<std::string> (std::begin (productBundles), std::end (productBundles))),
                          nameOf);
} // namespace korva::test
