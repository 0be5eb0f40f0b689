// Every built product bundle as a host sees it: loaded by korva-host through the framework's
// VST3 hosting, never by linking our classes. One table row per product.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <random>
#include <sstream>

namespace korva::test
{
namespace
{
struct ParameterRow
{
    const char* id;
    const char* name;
    const char* defaultText; // value text and label
};

struct ProductBundle
{
    const char* name;
    std::string bundle;
    int latencyAt44100;
    /** Samples an impulse may come out after the latency: a mode that holds samples at a lower
        rate (Zanth's Mushroom reducer at 22 kHz) starts within one sample. */
    int onsetSlack;
    std::vector<ParameterRow> parameters;
    std::vector<juce::String> modes;
    /** --set arguments that move every parameter away from its default. */
    std::vector<std::string> settings;
    /** The value text one of those settings leaves, as (id, text). */
    std::pair<const char*, const char*> settingText;
    /** --set arguments for the most the product can add to its input. */
    std::vector<std::string> loudest;
};

void PrintTo (const ProductBundle& product, std::ostream* os)
{
    *os << product.name;
}

std::vector<std::string> withSettings (std::vector<std::string> arguments, const std::vector<std::string>& settings)
{
    for (const auto& s : settings)
    {
        arguments.push_back ("--set");
        arguments.push_back (s);
    }
    return arguments;
}

// A product's row is there when the build made its bundle.
std::vector<ProductBundle> products()
{
    std::vector<ProductBundle> rows;
#ifdef KORVA_QUIB_BUNDLE
    rows.push_back (
        { "KORVA Quib",
          KORVA_QUIB_BUNDLE,
          0,
          0,
          { { "mode", "Mode", "Egg" }, { "amount", "Quib", "0 %" }, { "rise", "Rise", "100 %" }, { "fall", "Fall", "36 %" } },
          { "Egg", "Chicken", "Fish", "Mushroom", "Pizza" },
          { "mode=Mushroom", "amount=42.5", "rise=150", "fall=7.25" },
          { "fall", "7" },
          { "amount=100", "rise=200" } });
#endif
#ifdef KORVA_PLOV_BUNDLE
    rows.push_back ({ "KORVA Plov",
                      KORVA_PLOV_BUNDLE,
                      168,
                      0,
                      { { "mode", "Mode", "Pizza" },
                        { "amount", "Plov", "0 %" },
                        { "inputGain", "Input Gain", "0.0 dB" },
                        { "outputGain", "Output Gain", "0.0 dB" } },
                      { "Egg", "Chicken", "Pizza" },
                      { "mode=Chicken", "amount=42.5", "inputGain=-7.26", "outputGain=3.5" },
                      { "inputGain", "-7.3" },
                      { "amount=100", "inputGain=15", "outputGain=15" } });
#endif
#ifdef KORVA_ZANTH_BUNDLE
    rows.push_back ({ "KORVA Zanth",
                      KORVA_ZANTH_BUNDLE,
                      0,
                      1,
                      { { "mode", "Mode", "Chicken" }, { "amount", "Zanth", "0 %" } },
                      { "Chicken", "Mushroom", "Pizza" },
                      { "mode=Pizza", "amount=42.5" },
                      { "amount", "42" },
                      { "mode=Mushroom", "amount=100" } });
#endif
    return rows;
}

class ProductBundleTest : public ::testing::TestWithParam<ProductBundle>
{
protected:
    const ProductBundle& product() const { return GetParam(); }

    juce::var stateAfter (const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> all { "state", product().bundle, "--json" };
        all.insert (all.end(), arguments.begin(), arguments.end());
        const auto run = runHost (all);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return parseJson (run);
    }

    juce::File settingsFile() const
    {
        const juce::String name (product().name);
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Varnow Audio/" + name + "/Settings/" + name + ".settings");
    }
};

std::string line (const std::string& text, const std::string& prefix)
{
    std::istringstream in (text);
    for (std::string l; std::getline (in, l);)
        if (l.rfind (prefix, 0) == 0)
            return l;
    return {};
}
} // namespace

TEST_P (ProductBundleTest, ReportsItsIdentityParametersAndLatency)
{
    const auto run = runHost ({ "info", product().bundle, "--json", "--rate", "44100" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);

    EXPECT_EQ (report["name"].toString(), product().name);
    EXPECT_EQ (report["manufacturer"].toString(), "Varnow Audio");
    EXPECT_EQ (report["version"].toString(), "1.0.0");
    EXPECT_EQ (report["category"].toString(), "Fx|Modulation");
    EXPECT_FALSE ((bool) report["acceptsMidi"]);
    EXPECT_FALSE ((bool) report["producesMidi"]);
    EXPECT_TRUE ((bool) report["hasEditor"]);
    EXPECT_EQ ((int) report["latencySamples"], product().latencyAt44100);

    // The product's parameters in order, then the bypass switch that the VST3 wrapper adds.
    const auto* parameters = report["parameters"].getArray();
    ASSERT_NE (parameters, nullptr);
    ASSERT_EQ (parameters->size(), (int) product().parameters.size() + 1);
    EXPECT_EQ (parameters->getLast()["name"].toString(), "Bypass");
    for (size_t i = 0; i < product().parameters.size(); ++i)
    {
        const auto& row = product().parameters[i];
        const auto& p = parameters->getReference ((int) i);
        EXPECT_EQ (p["id"].toString(), row.id) << "parameter " << i;
        EXPECT_EQ (p["name"].toString(), row.name) << row.id;
        EXPECT_EQ ((p["defaultText"].toString() + " " + p["label"].toString()).trim(), row.defaultText) << row.id;
    }

    juce::StringArray modes;
    for (const auto& text : *parameterWithId (report, "mode")["valueTexts"].getArray())
        modes.add (text.toString());
    EXPECT_EQ (modes, juce::StringArray (product().modes.data(), (int) product().modes.size()));
}

TEST_P (ProductBundleTest, StateSavedFromOneInstanceRestoresEveryParameterInAnother)
{
    ScratchFolder folder;
    const auto blob = folder.path ("saved.state");
    const auto saved = stateAfter (withSettings ({ "--save", blob }, product().settings));
    const auto restored = stateAfter ({ "--load", blob });

    for (const auto& row : product().parameters)
    {
        EXPECT_EQ (parameterWithId (restored, row.id)["value"], parameterWithId (saved, row.id)["value"]) << row.id;
        EXPECT_NE (parameterWithId (restored, row.id)["valueText"], parameterWithId (restored, row.id)["defaultText"]) << row.id;
    }
    const auto [id, text] = product().settingText;
    EXPECT_EQ (parameterWithId (restored, id)["valueText"].toString(), text);
}

TEST_P (ProductBundleTest, RandomBlobsChangeNothing)
{
    // A host keeps the plug-in's blob inside its own state record; random bytes take the place of
    // the blob in a record saved by the host, so they reach the plug-in through the VST3 wrapper.
    ScratchFolder folder;
    const auto record = folder.path ("saved.state");
    const auto saved = stateAfter (withSettings ({ "--save", record }, product().settings));

    juce::MemoryBlock recordBytes;
    ASSERT_TRUE (juce::File (record).loadFileAsData (recordBytes));
    const auto xml = juce::AudioProcessor::getXmlFromBinary (recordBytes.getData(), (int) recordBytes.getSize());
    ASSERT_NE (xml, nullptr);
    ASSERT_NE (xml->getChildByName ("IComponent"), nullptr);

    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);

    // The saved values first, then twenty random blobs in one run: none may change them (a change
    // made by one blob would stay, as no later blob can bring the saved values back).
    std::vector<std::string> loads { "--load", record };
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
        const auto path = folder.path ("random-" + std::to_string (blob));
        ASSERT_TRUE (juce::File (path).replaceWithData (tamperedBytes.getData(), tamperedBytes.getSize()));
        loads.insert (loads.end(), { "--load", path });
    }

    const auto after = stateAfter (loads);
    for (const auto& row : product().parameters)
        EXPECT_EQ (parameterWithId (after, row.id)["value"], parameterWithId (saved, row.id)["value"]) << row.id;
}

TEST_P (ProductBundleTest, SilenceInGivesSilenceOut)
{
    ScratchFolder folder;
    const auto silent = runHost (withSettings (
        { "render", product().bundle, "--signal", "silence", "--seconds", "1", "--out", folder.path ("silent.wav") },
        product().loudest));
    ASSERT_EQ (silent.signal, 0) << silent.err;
    ASSERT_EQ (silent.exitCode, 0) << silent.err;
    EXPECT_EQ (readWav (folder.path ("silent.wav")).samples.getMagnitude (0, 48000), 0.0f);
}

// The host moves the other tracks by the reported latency: an impulse (half a second in, so the
// plug-in runs in its settled state) must begin exactly that many samples later, in every mode
// and with the wrapper's bypass switched on.
TEST_P (ProductBundleTest, ReportedLatencyIsWhereAnImpulseComesOutProcessedOrBypassed)
{
    const auto info = runHost ({ "info", product().bundle, "--json", "--rate", "48000", "--block", "512" });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    const auto report = parseJson (info);
    const int latency = (int) report["latencySamples"];
    const auto bypass = report["parameters"].getArray()->getLast()["vst3Id"].toString().toStdString();

    ScratchFolder folder;
    juce::AudioBuffer<float> impulse (2, 48000);
    impulse.clear();
    impulse.setSample (0, 24000, 0.25f);
    impulse.setSample (1, 24000, 0.25f);
    writeWav (folder.path ("in.wav"), impulse, 48000.0);

    std::vector<std::vector<std::string>> settings;
    for (const auto& mode : product().modes)
        settings.push_back ({ "mode=" + mode.toStdString() });
    settings.push_back ({ bypass + "=On" });

    for (const auto& setting : settings)
    {
        const auto run = runHost (withSettings ({ "render", product().bundle, "--in", folder.path ("in.wav"), "--rate", "48000",
                                                  "--block", "512", "--out", folder.path ("out.wav") },
                                                setting));
        ASSERT_EQ (run.exitCode, 0) << run.err;
        const auto out = readWav (folder.path ("out.wav")).samples;

        int onset = -1;
        for (int i = 20000; i < out.getNumSamples() && onset < 0; ++i)
            if (std::abs (out.getSample (0, i)) > 1.0e-6f)
                onset = i;
        EXPECT_GE (onset - 24000, latency) << setting.front();
        EXPECT_LE (onset - 24000, latency + product().onsetSlack) << setting.front();
    }
}

TEST_P (ProductBundleTest, EditorOpensAtTheSavedSizeAndKeepsItsAspect)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display (xvfb-run)";

    settingsFile().deleteFile();
    ScratchFolder folder;
    const auto png = folder.path ("editor.png");

    auto fresh = runHost ({ "editor", product().bundle, "--snapshot", png });
    ASSERT_EQ (fresh.exitCode, 0) << fresh.err;
    EXPECT_EQ (line (fresh.out, "editor size:"), "editor size: 500 x 550");

    auto resized = runHost ({ "editor", product().bundle, "--snapshot", png, "--width", "720", "--height", "1000" });
    ASSERT_EQ (resized.exitCode, 0) << resized.err;
    EXPECT_EQ (line (resized.out, "resized to:"), "resized to: 720 x 792");

    auto reopened = runHost ({ "editor", product().bundle, "--snapshot", png });
    ASSERT_EQ (reopened.exitCode, 0) << reopened.err;
    EXPECT_EQ (line (reopened.out, "editor size:"), "editor size: 720 x 792");

    const auto image = juce::ImageFileFormat::loadFrom (juce::File (png));
    EXPECT_EQ (image.getWidth(), 720);
    EXPECT_EQ (image.getHeight(), 792);
    settingsFile().deleteFile();
}

INSTANTIATE_TEST_SUITE_P (Products, ProductBundleTest, ::testing::ValuesIn (products()),
                          [] (const auto& row) { return juce::String (row.param.name).removeCharacters (" ").toStdString(); });
} // namespace korva::test
