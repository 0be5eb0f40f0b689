// What every product's built bundle must do in any host, checked on each bundle in turn by
// korva-host: a real-time audio thread that never reaches the allocator, and state restores that
// never call back into the host while it is still inside the restoring call.

#include "HostProcess.h"
#include "ProductBundles.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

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

INSTANTIATE_TEST_SUITE_P (Products, EveryBundle,
                          ::testing::ValuesIn (std::vector<std::string> (std::begin (productBundles), std::end (productBundles))),
                          nameOf);
} // namespace korva::test
