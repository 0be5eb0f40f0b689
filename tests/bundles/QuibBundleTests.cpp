// What only the built "KORVA Quib" bundle does, as a host sees it (what every product bundle does
// is in ProductBundleTests.cpp): its texture, the same in blocks of any length, and its defences
// against hostile projects and input.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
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

/** Two tones under note envelopes, so that the texture swells and fades, in quadrature between
    the channels so that no sample pair is near silence: after ten blocks of silence the gate
    restarts the engine at a block boundary, which a host with other block lengths places
    elsewhere, so a comparison across layouts needs an input that never falls silent. */
juce::AudioBuffer<float> notes (int length, double rate)
{
    juce::AudioBuffer<float> buffer (2, length);
    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        const auto level = 0.05 + 0.25 * std::exp (-8.0 * std::fmod (t, 0.25));
        const auto phase = juce::MathConstants<double>::twoPi * 220.0 * t, upper = 2.5 * phase;
        buffer.setSample (0, i, (float) (level * (std::sin (phase) + 0.5 * std::sin (upper))));
        buffer.setSample (1, i, (float) (level * (std::cos (phase) + 0.5 * std::cos (upper))));
    }
    return buffer;
}

/** RMS of channel 0 above about 6 kHz from sample `from` on, where the tones have next to
    nothing and the texture plenty. */
double highBandRms (const juce::AudioBuffer<float>& buffer, int from, double rate)
{
    juce::IIRFilter first, second;
    first.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 6000.0));
    second.setCoefficients (juce::IIRCoefficients::makeHighPass (rate, 6000.0));
    double sum = 0.0;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto y = second.processSingleSampleRaw (first.processSingleSampleRaw (buffer.getSample (0, i)));
        if (i >= from)
            sum += (double) y * y;
    }
    return std::sqrt (sum / std::max (1, buffer.getNumSamples() - from));
}
} // namespace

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
    struct Case
    {
        const char* name;
        juce::String text;
    };
    const Case cases[] = {
        { "nested 50000 deep", "<Parameters>" + param + repeated ("<x>", 50000) + repeated ("</x>", 50000) + "</Parameters>" },
        { "nesting hidden in attributes", "<Parameters>" + param + repeated ("<x a=\"&e\"/>;\">", 50000) + "</Parameters>" },
        { "self-expanding entity", "<!DOCTYPE Parameters [<!ENTITY e \"<x>&e;\">]><Parameters>" + param + "&e;</Parameters>" },
        { "two megabytes",
          "<Parameters><PARAM id=\"amount\" value=\"5.0\" pad=\"" + repeated ("x", 2 << 20) + "\"/></Parameters>" },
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

    struct Value
    {
        const char* id;
        const char* text;
        bool kept;
    };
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
    struct Case
    {
        const char* name;
        std::vector<float> event;
    };
    const Case cases[] = { { "one sample of 1e18", { 1.0e18f } }, { "64 samples at the float maximum", largest } };

    for (const char* amount : { "amount=0", "amount=100" })
    {
        const auto clean = runHost (
            { "render", bundle, "--in", folder.path ("clean.wav"), "--set", amount, "--out", folder.path ("clean-out.wav") });
        ASSERT_EQ (clean.exitCode, 0) << clean.err;
        const auto reference = readWav (folder.path ("clean-out.wav")).samples;

        for (const auto& c : cases)
        {
            writeWav (folder.path ("event.wav"), sineWith (c.event), 48000.0);
            const auto run = runHost (
                { "render", bundle, "--in", folder.path ("event.wav"), "--set", amount, "--out", folder.path ("event-out.wav") });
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

TEST (QuibBundle, MusicGetsItsTexture)
{
    ScratchFolder folder;
    const auto dry = runHost (
        { "render", bundle, "--signal", "music", "--seconds", "2", "--set", "amount=0", "--out", folder.path ("dry.wav") });
    ASSERT_EQ (dry.exitCode, 0) << dry.err;
    for (const char* mode : { "Egg", "Fish", "Pizza" })
    {
        const auto wet =
            runHost ({ "render", bundle, "--signal", "music", "--seconds", "2", "--set", std::string ("mode=") + mode, "--set",
                       "amount=100", "--out", folder.path ("wet.wav"), "--reference", folder.path ("dry.wav") });
        ASSERT_EQ (wet.exitCode, 0) << wet.err;
        const auto difference = line (wet.out, "difference from reference:");
        ASSERT_FALSE (difference.empty()) << wet.out;
        const auto added = std::stod (difference.substr (difference.find ("rms ") + 4));
        // The texture sits well under the programme, but is there.
        EXPECT_LT (added, -26.0) << mode;
        EXPECT_GT (added, -60.0) << mode;
    }
}

class QuibLayouts : public ::testing::TestWithParam<const char*>
{};

// A host that prepares for 2048 samples and then delivers blocks of 64, of 1 or of random lengths
// must hear what a host delivering whole blocks hears. One host run renders every layout, each
// through an instance of its own: the texture holds no randomness (every recording starts at its
// first frame whenever the engine starts afresh), so instances fed alike agree sample for sample.
TEST_P (QuibLayouts, HostBlocksShorterThanPreparedGiveThePreparedSizeOutput)
{
    constexpr double rate = 48000.0;
    constexpr int length = 48000, singleSamples = 4 * 2048;
    ScratchFolder folder;
    const auto input = notes (length, rate);
    writeWav (folder.path ("in.wav"), input, rate);
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));

    const auto run = runHost ({ "layouts",
                                bundle,
                                "--in",
                                folder.path ("in.wav"),
                                "--set",
                                std::string ("mode=") + GetParam(),
                                "--set",
                                "amount=100",
                                "--prepare-block",
                                "2048",
                                "--layout",
                                "2048",
                                "--layout",
                                "64",
                                "--layout",
                                "1:" + std::to_string (singleSamples),
                                "--layout",
                                "random",
                                "--seed",
                                std::to_string (seed),
                                "--out-dir",
                                folder.path ("out"),
                                "--json" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);
    const auto* layouts = report["layouts"].getArray();
    ASSERT_NE (layouts, nullptr);
    ASSERT_EQ (layouts->size(), 4);

    const auto whole = readWav (layouts->getReference (0)["file"].toString().toStdString()).samples;
    ASSERT_EQ (whole.getNumSamples(), length);
    const int expectedBlocks[] = { 24, length / 64, singleSamples };
    for (int layout = 1; layout < 4; ++layout)
    {
        const auto& row = layouts->getReference (layout);
        SCOPED_TRACE ("blocks of " + row["layout"].toString().toStdString());
        if (layout < 3)
            EXPECT_EQ ((int) row["blocks"], expectedBlocks[layout]);
        else
            EXPECT_GT ((int) row["blocks"], expectedBlocks[0]);

        const auto split = readWav (row["file"].toString().toStdString()).samples;
        ASSERT_EQ (split.getNumSamples(), layout == 2 ? singleSamples : length);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < split.getNumSamples(); ++i)
                ASSERT_EQ (split.getSample (ch, i), whole.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }

    // Equal outputs prove something only if the texture is in them: well above the tones' own
    // high band once the envelope has risen.
    EXPECT_GT (highBandRms (whole, length / 2, rate), 20.0 * highBandRms (input, length / 2, rate));
}

INSTANTIATE_TEST_SUITE_P (Modes, QuibLayouts, ::testing::Values ("Egg", "Chicken", "Fish", "Mushroom", "Pizza"),
                          [] (const auto& testInfo) { return std::string (testInfo.param); });
} // namespace korva::test
