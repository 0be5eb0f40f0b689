// The built "KORVA Quib" bundle as a host sees it: loaded by korva-host through the framework's
// VST3 hosting, never by linking our classes.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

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

/** The host's state record for a saved set of values, to carry other plug-in blobs in. */
std::unique_ptr<juce::XmlElement> readRecord (const std::string& path)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (juce::File (path).loadFileAsData (bytes));
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    EXPECT_TRUE (xml != nullptr && xml->getChildByName ("IComponent") != nullptr);
    return xml;
}

/** A copy of the record with blob in place of the plug-in's own, written to path. */
void writeRecordWithBlob (const juce::XmlElement& record, const juce::MemoryBlock& blob, const std::string& path)
{
    juce::XmlElement tampered (record);
    tampered.getChildByName ("IComponent")->deleteAllTextElements();
    tampered.getChildByName ("IComponent")->addTextElement (blob.toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (tampered, bytes);
    ASSERT_TRUE (juce::File (path).replaceWithData (bytes.getData(), bytes.getSize()));
}

/** Text in the framework's binary XML wrapper, as our processor writes its state. */
juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return juce::String (result);
}

/** The plug-in blob inside a saved host record. */
std::unique_ptr<juce::XmlElement> pluginXmlOf (const std::string& recordPath)
{
    const auto record = readRecord (recordPath);
    juce::MemoryBlock blob;
    if (record == nullptr || ! blob.fromBase64Encoding (record->getChildByName ("IComponent")->getAllSubText().trim()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

/** A stereo sine at -12 dBFS, with the given samples from 0.5 s on replaced. */
juce::AudioBuffer<float> sineWith (const std::vector<float>& event)
{
    juce::AudioBuffer<float> buffer (2, 2 * 48000);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));
    for (size_t k = 0; k < event.size(); ++k)
        for (int ch = 0; ch < 2; ++ch)
            buffer.setSample (ch, 24000 + (int) k, ch == 0 ? event[k] : -event[k]);
    return buffer;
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

TEST (QuibBundle, HostileBlobsAreRefusedAndChangeNothing)
{
    // A project is untrusted input. Each of these once overflowed the stack in the framework's
    // XML reader or would have been read: nesting 50,000 levels deep, nesting that reads as
    // self-closing tags to a naive tag matcher (the reader takes "&e"/>;" as an entity), an entity
    // that expands into itself, and a blob far larger than any state.
    ScratchFolder folder;
    const auto record = folder.path ("saved.state");
    const auto saved = stateAfter ({ "--set", "mode=Pizza", "--set", "amount=33", "--set", "fall=150", "--save", record });
    const auto savedRecord = readRecord (record);
    ASSERT_NE (savedRecord, nullptr);

    const juce::String param ("<PARAM id=\"amount\" value=\"5.0\"/>");
    struct Case { const char* name; juce::String text; };
    const Case cases[] = {
        { "nested 50000 deep", "<Parameters>" + param + repeated ("<x>", 50000) + repeated ("</x>", 50000) + "</Parameters>" },
        { "nesting hidden in attributes", "<Parameters>" + param + repeated ("<x a=\"&e\"/>;\">", 50000) + "</Parameters>" },
        { "self-expanding entity", "<!DOCTYPE Parameters [<!ENTITY e \"<x>&e;\">]><Parameters>" + param + "&e;</Parameters>" },
        { "two megabytes", "<Parameters><PARAM id=\"amount\" value=\"5.0\" pad=\"" + repeated ("x", 2 << 20) + "\"/></Parameters>" },
    };

    for (const auto& c : cases)
    {
        const auto path = folder.path ("hostile.state");
        writeRecordWithBlob (*savedRecord, binaryXml (c.text), path);
        const auto run = runHost ({ "state", bundle, "--json", "--load", record, "--load", path });
        ASSERT_EQ (run.signal, 0) << c.name;
        ASSERT_EQ (run.exitCode, 0) << c.name << ": " << run.err;
        const auto after = parseJson (run);
        for (auto* id : { "mode", "amount", "rise", "fall" })
            EXPECT_EQ (parameterWithId (after, id)["value"], parameterWithId (saved, id)["value"]) << c.name << ", " << id;
    }

    // The same small state without the hostile parts is read.
    const auto path = folder.path ("plain.state");
    writeRecordWithBlob (*savedRecord, binaryXml ("<Parameters>" + param + "</Parameters>"), path);
    EXPECT_EQ (parameterWithId (stateAfter ({ "--load", record, "--load", path }), "amount")["valueText"].toString(), "5");
}

TEST (QuibBundle, UnusableStoredValuesTakeTheirDefaultsAndAreNotSavedAgain)
{
    ScratchFolder folder;
    const auto record = folder.path ("saved.state");
    stateAfter ({ "--set", "mode=Fish", "--set", "amount=61", "--set", "rise=12", "--set", "fall=9", "--save", record });
    const auto savedRecord = readRecord (record);
    ASSERT_NE (savedRecord, nullptr);

    struct Value { const char* id; const char* text; bool kept; };
    const std::vector<std::vector<Value>> blobs {
        { { "mode", "nan", false }, { "amount", "inf", false }, { "rise", "-inf", false }, { "fall", "1e39", false } },
        { { "mode", "7", false }, { "amount", "-5", false }, { "rise", "250", false }, { "fall", "42.5", true } },
    };
    for (const auto& values : blobs)
    {
        juce::String text ("<Parameters>");
        for (const auto& v : values)
            text << "<PARAM id=\"" << v.id << "\" value=\"" << v.text << "\"/>";
        text << "</Parameters>";
        const auto path = folder.path ("damaged.state"), resaved = folder.path ("resaved.state");
        writeRecordWithBlob (*savedRecord, binaryXml (text), path);

        const auto after = stateAfter ({ "--load", path, "--save", resaved });
        for (const auto& v : values)
        {
            const auto p = parameterWithId (after, v.id);
            EXPECT_TRUE (std::isfinite ((double) p["value"])) << v.id << "=" << v.text;
            if (v.kept)
                EXPECT_NEAR ((double) p["value"], 42.5 / 200.0, 1e-6) << v.id << "=" << v.text;
            else
                EXPECT_EQ (p["value"], p["default"]) << v.id << "=" << v.text;
        }

        const auto resavedXml = pluginXmlOf (resaved);
        ASSERT_NE (resavedXml, nullptr);
        int children = 0;
        for (auto* child : resavedXml->getChildIterator())
        {
            ++children;
            EXPECT_TRUE (std::isfinite (child->getDoubleAttribute ("value", std::nan ("")))) << child->toString();
        }
        EXPECT_EQ (children, 4);
    }
}

TEST (QuibBundle, HugeInputSamplesLeaveTheOutputFiniteAndPassWithinASecond)
{
    // One sample of 1e18 once turned every later output sample into NaN through the detector, and
    // one near the float maximum through the filter chain, at any "Quib" setting.
    ScratchFolder folder;
    writeWav (folder.path ("clean.wav"), sineWith ({}), 48000.0);
    const std::vector<float> largest (64, std::numeric_limits<float>::max());
    struct Case { const char* name; std::vector<float> event; };
    const Case cases[] = { { "one sample of 1e18", { 1.0e18f } }, { "64 samples at the float maximum", largest } };

    for (const char* amount : { "amount=0", "amount=100" })
    {
        const auto clean = runHost ({ "render", bundle, "--in", folder.path ("clean.wav"), "--set", amount, "--out", folder.path ("clean-out.wav") });
        ASSERT_EQ (clean.exitCode, 0) << clean.err;
        const auto reference = readWav (folder.path ("clean-out.wav")).samples;

        for (const auto& c : cases)
        {
            writeWav (folder.path ("event.wav"), sineWith (c.event), 48000.0);
            const auto run = runHost ({ "render", bundle, "--in", folder.path ("event.wav"), "--set", amount, "--out", folder.path ("event-out.wav") });
            // Exit code 3 reports NaN or infinite output.
            ASSERT_EQ (run.exitCode, 0) << c.name << ", " << amount << ": " << run.err;
            if (std::string (amount) != "amount=0")
                continue; // the noise follows the envelope of the spike for a while longer

            const auto output = readWav (folder.path ("event-out.wav")).samples;
            ASSERT_EQ (output.getNumSamples(), reference.getNumSamples());
            float difference = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 24000 + 48000; i < output.getNumSamples(); ++i)
                    difference = std::max (difference, std::abs (output.getSample (ch, i) - reference.getSample (ch, i)));
            EXPECT_LT (difference, 1e-4f) << c.name << ": a second later the output still differs from the clean render";
        }
    }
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
