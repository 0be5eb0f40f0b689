// The built "KORVA Quib" bundle as a host sees it: loaded by korva-host through the framework's
// VST3 hosting, never by linking our classes.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <sstream>

#include <random>

namespace korva::test
{
namespace
{
const std::string bundle = KORVA_QUIB_BUNDLE;

juce::var stateAfter (const std::vector<std::string>& arguments)
{
    std::vector<std::string> all { "state", bundle, "--json" };
    all.insert (all.end(), arguments.begin(), arguments.end());
    const auto run = runHost (all);
    EXPECT_EQ (run.exitCode, 0) << run.err;
    return parseJson (run);
}

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Varnow Audio/KORVA Quib/Settings/KORVA Quib.settings");
}

std::string line (const std::string& text, const std::string& prefix)
{
    std::istringstream in (text);
    for (std::string l; std::getline (in, l);)
        if (l.rfind (prefix, 0) == 0)
            return l;
    return {};
}
} // namespace

TEST (QuibBundle, ReportsItsIdentityAndFourParameters)
{
    const auto run = runHost ({ "info", bundle, "--json", "--rate", "44100" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);

    EXPECT_EQ (report["name"].toString(), "KORVA Quib");
    EXPECT_EQ (report["manufacturer"].toString(), "Varnow Audio");
    EXPECT_EQ (report["version"].toString(), "1.0.0");
    EXPECT_EQ (report["category"].toString(), "Fx|Modulation");
    EXPECT_FALSE ((bool) report["acceptsMidi"]);
    EXPECT_FALSE ((bool) report["producesMidi"]);
    EXPECT_TRUE ((bool) report["hasEditor"]);
    EXPECT_EQ ((int) report["latencySamples"], 0);

    struct Row { const char* id; const char* name; const char* defaultText; };
    for (auto row : { Row { "mode", "Mode", "Egg" }, Row { "amount", "Quib", "0 %" },
                      Row { "rise", "Rise", "100 %" }, Row { "fall", "Fall", "36 %" } })
    {
        const auto p = parameterWithId (report, row.id);
        EXPECT_EQ (p["name"].toString(), row.name) << row.id;
        EXPECT_EQ ((p["defaultText"].toString() + " " + p["label"].toString()).trim(), row.defaultText) << row.id;
    }

    juce::StringArray modes;
    for (const auto& text : *parameterWithId (report, "mode")["valueTexts"].getArray())
        modes.add (text.toString());
    EXPECT_EQ (modes, juce::StringArray ({ "Egg", "Chicken", "Fish", "Mushroom", "Pizza" }));
}

TEST (QuibBundle, StateSavedFromOneInstanceRestoresEveryParameterInAnother)
{
    ScratchFolder folder;
    const auto blob = folder.path ("quib.state");
    const auto saved = stateAfter ({ "--set", "mode=Mushroom", "--set", "amount=42.5", "--set", "rise=150",
                                     "--set", "fall=7.25", "--save", blob });
    const auto restored = stateAfter ({ "--load", blob });

    for (auto* id : { "mode", "amount", "rise", "fall" })
        EXPECT_EQ (parameterWithId (restored, id)["value"], parameterWithId (saved, id)["value"]) << id;
    EXPECT_EQ (parameterWithId (restored, "mode")["valueText"].toString(), "Mushroom");
    EXPECT_EQ (parameterWithId (restored, "fall")["valueText"].toString(), "7");
}

TEST (QuibBundle, RandomBlobsChangeNothing)
{
    // A host keeps the plug-in's blob inside its own state record; random bytes take the place of
    // the blob in a record saved by the host, so they reach the plug-in through the VST3 wrapper.
    ScratchFolder folder;
    const auto record = folder.path ("saved.state");
    const auto saved = stateAfter ({ "--set", "mode=Fish", "--set", "amount=61", "--set", "rise=12", "--save", record });

    juce::MemoryBlock recordBytes;
    ASSERT_TRUE (juce::File (record).loadFileAsData (recordBytes));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (recordBytes.getData(), (int) recordBytes.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("IComponent"), nullptr);

    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);

    // One host run loads the saved record and then every random blob: each blob that changed a
    // value would leave it changed, since the blobs after it change nothing. Only on a failure
    // is every blob loaded on its own, to name the one that changed something.
    std::vector<std::string> paths;
    std::vector<std::string> arguments { "--load", record };

    for (int blob = 0; blob < 20; ++blob)
    {
        juce::MemoryBlock bytes ((size_t) std::uniform_int_distribution<int> (1, 600) (rng));
        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) std::uniform_int_distribution<int> (0, 255) (rng);

        juce::XmlElement tampered (*xml);
        tampered.getChildByName ("IComponent")->deleteAllTextElements();
        tampered.getChildByName ("IComponent")->addTextElement (bytes.toBase64Encoding());
        juce::MemoryBlock tamperedBytes;
        juce::AudioProcessor::copyXmlToBinary (tampered, tamperedBytes);
        paths.push_back (folder.path ("random-" + std::to_string (blob)));
        ASSERT_TRUE (juce::File (paths.back()).replaceWithData (tamperedBytes.getData(), tamperedBytes.getSize()));
        arguments.insert (arguments.end(), { "--load", paths.back() });
    }

    const auto keepsSavedValues = [&saved] (const juce::var& after)
    {
        for (auto* id : { "mode", "amount", "rise", "fall" })
            if (parameterWithId (after, id)["value"] != parameterWithId (saved, id)["value"])
                return false;
        return true;
    };

    if (keepsSavedValues (stateAfter (arguments)))
        return;

    for (size_t blob = 0; blob < paths.size(); ++blob)
        EXPECT_TRUE (keepsSavedValues (stateAfter ({ "--load", record, "--load", paths[blob] }))) << "blob " << blob;
    ADD_FAILURE() << "the saved values did not survive the random blobs";
}

TEST (QuibBundle, SilenceInGivesSilenceOutAndMusicGetsItsTexture)
{
    ScratchFolder folder;
    const auto silent = runHost ({ "render", bundle, "--signal", "silence", "--seconds", "1", "--set", "amount=100",
                                   "--set", "rise=200", "--out", folder.path ("silent.wav") });
    ASSERT_EQ (silent.exitCode, 0) << silent.err;
    EXPECT_EQ (readWav (folder.path ("silent.wav")).samples.getMagnitude (0, 48000), 0.0f);

    const auto dry = runHost ({ "render", bundle, "--signal", "music", "--seconds", "2", "--set", "amount=0",
                                "--out", folder.path ("dry.wav") });
    ASSERT_EQ (dry.exitCode, 0) << dry.err;
    for (const char* mode : { "Egg", "Fish", "Pizza" })
    {
        const auto wet = runHost ({ "render", bundle, "--signal", "music", "--seconds", "2", "--set",
                                    std::string ("mode=") + mode, "--set", "amount=100", "--out", folder.path ("wet.wav"),
                                    "--reference", folder.path ("dry.wav") });
        ASSERT_EQ (wet.exitCode, 0) << wet.err;
        const auto difference = line (wet.out, "difference from reference:");
        ASSERT_FALSE (difference.empty()) << wet.out;
        const auto added = std::stod (difference.substr (difference.find ("rms ") + 4));
        // The texture sits well under the programme, but is there.
        EXPECT_LT (added, -26.0) << mode;
        EXPECT_GT (added, -60.0) << mode;
    }
}

TEST (QuibBundle, EditorOpensAtTheSavedSizeAndKeepsItsAspect)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    settingsFile().deleteFile();
    ScratchFolder folder;
    const auto png = folder.path ("editor.png");

    auto fresh = runHost ({ "editor", bundle, "--snapshot", png });
    ASSERT_EQ (fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ (line (fresh.out, "editor size:"), "editor size: 500 x 550");

    auto resized = runHost ({ "editor", bundle, "--snapshot", png, "--width", "720", "--height", "1000" });
    ASSERT_EQ (resized.exitCode, 0) << resized.err;
    EXPECT_EQ (line (resized.out, "resized to:"), "resized to: 720 x 792");

    auto reopened = runHost ({ "editor", bundle, "--snapshot", png });
    ASSERT_EQ (reopened.exitCode, 0) << reopened.err;
    EXPECT_EQ (line (reopened.out, "editor size:"), "editor size: 720 x 792");

    const auto image = juce::ImageFileFormat::loadFrom (juce::File (png));
    EXPECT_EQ (image.getWidth(), 720);
    EXPECT_EQ (image.getHeight(), 792);
    settingsFile().deleteFile();
}
} // namespace korva::test
