// korva-host info and state on the test plug-in, and the tool's answers to bad input.

#include "HostProcess.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace korva::test
{
namespace
{
// Turns a JSON array into its values' strings, e.g. a parameter's "valueTexts"; a var that is not
// an array gives an empty list, so a missing field fails the comparison instead of crashing.
juce::StringArray strings (const juce::var& array)
{
    juce::StringArray result;
    if (const auto* items = array.getArray())
        for (const auto& item : *items)
            result.add (item.toString());
    return result;
}
} // namespace

TEST (HostInfo, ReportsThePluginItsBusesLatencyAndParameters)
{
    // With "--json" stdout is a single JSON object for parseJson; the "--rate" given here must
    // come back as "sampleRate" below.
    const auto run = runHost ({ "info", testBundle(), "--json", "--rate", "44100" });
    // ASSERT ends the test here, so parseJson never sees the output of a failed run, and stderr is
    // printed as the reason.
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto report = parseJson (run);

    EXPECT_EQ (report["name"].toString(), "KORVA Host Test");
    EXPECT_EQ (report["manufacturer"].toString(), "Varnow Audio");
    EXPECT_EQ (report["version"].toString(), "1.0.0");
    EXPECT_EQ (report["category"].toString(), "Fx|Tools");
    EXPECT_FALSE ((bool) report["acceptsMidi"]);
    EXPECT_FALSE ((bool) report["producesMidi"]);
    EXPECT_TRUE ((bool) report["hasEditor"]);
    EXPECT_EQ ((double) report["sampleRate"], 44100.0);
    EXPECT_EQ ((int) report["latencySamples"], 16);

    juce::StringArray layouts;
    // Each supported layout becomes "input->output", e.g. "mono->stereo"; comparing whole arrays
    // also fixes their order.
    for (const auto& layout : *report["supportedLayouts"].getArray())
        layouts.add (layout["input"].toString() + "->" + layout["output"].toString());
    EXPECT_EQ (layouts, juce::StringArray ({ "mono->stereo", "stereo->stereo" }));
    EXPECT_EQ (report["inputBuses"][0]["channels"], juce::var (2));
    EXPECT_EQ (report["outputBuses"][0]["name"].toString(), "Output");

    const auto gain = parameterWithId (report, "gain");
    EXPECT_EQ (gain["name"].toString(), "Gain");
    EXPECT_EQ (gain["label"].toString(), "dB");
    EXPECT_EQ (gain["defaultText"].toString(), "0.0");
    // The default is reported normalised: 0 dB in a range from -60 to 12 dB lies 60 of 72 dB above
    // the bottom, about 0.8333.
    EXPECT_NEAR ((double) gain["default"], 60.0 / 72.0, 1.0e-6);
    EXPECT_EQ (gain["minimumText"].toString(), "-60.0");
    EXPECT_EQ (gain["maximumText"].toString(), "12.0");
    // Zero steps marks gain as continuous, unlike the choice parameters below.
    EXPECT_EQ ((int) gain["numSteps"], 0);
    // The VST3 id the plug-in's wrapper derived from "gain".
    EXPECT_EQ (gain["vst3Id"].toString(), "3165055");

    const auto mode = parameterWithId (report, "mode");
    // Four steps go with the four texts on the next line; valueText is the text of the current
    // value, here the first choice.
    EXPECT_EQ ((int) mode["numSteps"], 4);
    EXPECT_EQ (strings (mode["valueTexts"]), juce::StringArray ({ "Normal", "Swap", "Mute", "Blocks" }));
    EXPECT_EQ (mode["valueText"].toString(), "Normal");

    const auto invert = parameterWithId (report, "invert");
    EXPECT_EQ (strings (invert["valueTexts"]), juce::StringArray ({ "Off", "On" }));
}

TEST (HostInfo, ReadableOutputNamesTheSameFacts)
{
    // Without "--json" the same command prints readable lines, searched below for fragments.
    const auto run = runHost ({ "info", testBundle() });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    // Each fragment may sit anywhere in stdout; "[1] mode (vst3 " checks mode's index and that a
    // VST3 id follows it, without fixing its digits.
    for (const auto* expected : { "name: KORVA Host Test", "manufacturer: Varnow Audio", "latency: 16 samples",
                                  "supported main layouts: mono -> stereo, stereo -> stereo", "[1] mode (vst3 ",
                                  "4 steps: Normal | Swap | Mute | Blocks" })
        EXPECT_NE (run.out.find (expected), std::string::npos) << expected << " missing from\n" << run.out;
}

TEST (HostState, SavedStateRestoresIntoAFreshInstance)
{
    const ScratchFolder scratch;
    const auto stateFile = scratch.path ("test.state");

    // "mode=mute" is lowercase, yet the load below reports "Mute", so choice texts are matched
    // without regard to case.
    const auto save = runHost ({ "state", testBundle(), "--save", stateFile, "--set", "gain=-12.5", "--set", "mode=mute", "--set",
                                 "invert=On", "--json" });
    ASSERT_EQ (save.exitCode, 0) << save.err;

    const auto load = runHost ({ "state", testBundle(), "--load", stateFile, "--json" });
    ASSERT_EQ (load.exitCode, 0) << load.err;
    const auto report = parseJson (load);
    EXPECT_EQ (parameterWithId (report, "gain")["valueText"].toString(), "-12.5");
    EXPECT_EQ (parameterWithId (report, "mode")["valueText"].toString(), "Mute");
    EXPECT_EQ (parameterWithId (report, "invert")["valueText"].toString(), "On");
    // Comparing the serialised "parameters" arrays of both reports checks every parameter and
    // field, not only the three values above.
    EXPECT_EQ (juce::JSON::toString (parseJson (save)["parameters"]), juce::JSON::toString (report["parameters"]));

    // With no --set and no --load, a new process reports the defaults, so the values above came
    // from the file and not from anything kept between runs.
    const auto fresh = parseJson (runHost ({ "state", testBundle(), "--save", scratch.path ("default.state"), "--json" }));
    EXPECT_EQ (parameterWithId (fresh, "mode")["valueText"].toString(), "Normal");
}

// One row of the bad-input table: the command line, the exit code expected and a fragment that the
// one error line must contain.
struct BadInput
{
    const char* what;
    std::vector<std::string> arguments; // "@bundle" and "@dir/" are replaced
    // In the rows below, 2 goes with malformed or inconsistent command lines, and 1 with missing
    // or unusable files, parameters and values.
    int exitCode;
    const char* message;
};

// gtest calls this to print a parameter, so a failing row is named by "what" rather than dumped as
// bytes.
void PrintTo (const BadInput& row, std::ostream* out)
{
    *out << row.what;
}

// Every row of the table runs the single TEST_P below.
class HostBadInput : public ::testing::TestWithParam<BadInput>
{};

TEST_P (HostBadInput, FailsWithOneClearLineAndNoCrash)
{
    const ScratchFolder scratch;
    // Files that rows reach through "@dir/": garbage.bin is text that is neither audio, state nor
    // bundle, and empty.vst3 is a bundle folder with nothing inside.
    juce::File (scratch.path ("garbage.bin")).replaceWithText ("not a state, not a sound\n");
    juce::File (scratch.path ("empty.vst3")).createDirectory();

    std::vector<std::string> arguments;
    for (auto argument : GetParam().arguments)
    {
        // The prefix test uses rfind at position 0, and substr(5) drops "@dir/": "@dir/no/out.wav"
        // becomes "no/out.wav" in the scratch folder, whose "no" subfolder never exists.
        if (argument == "@bundle")
            argument = testBundle();
        else if (argument.rfind ("@dir/", 0) == 0)
            argument = scratch.path (argument.substr (5));
        arguments.push_back (argument);
    }

    const auto run = runHost (arguments);
    // A crash shows as a nonzero signal with exitCode left at -1, so this check tells a crash
    // apart from a wrong exit code.
    EXPECT_EQ (run.signal, 0) << "killed by signal " << run.signal << "\n" << run.err;
    EXPECT_EQ (run.exitCode, GetParam().exitCode) << run.err;
    const auto errors = run.toolErrors();
    // toolErrors keeps only lines that start with "korva-host: ", so other stderr text does not
    // count; exactly one such line must appear.
    ASSERT_EQ (errors.size(), 1u) << run.err;
    EXPECT_NE (errors[0].find (GetParam().message), std::string::npos) << errors[0];
    // Checked for every row: no failure may leave an output file behind, and rows without --out
    // pass this trivially.
    EXPECT_FALSE (juce::File (scratch.path ("out.wav")).exists());
}

// Instances are named by "what", which must stay unique and made of letters, digits and
// underscores for gtest; LayoutLongerThanInput relies on 0.01 s of input being 480 samples, so a
// block of 481 cannot fit.
INSTANTIATE_TEST_SUITE_P (
    Cases, HostBadInput,
    ::testing::Values (
        BadInput { "MissingBundle", { "info", "@dir/none.vst3" }, 1, "no such plug-in bundle" },
        BadInput { "BundleWithoutBinary", { "info", "@dir/empty.vst3" }, 1, "no loadable VST3 plug-in" },
        BadInput { "NotABundle", { "info", "@dir/garbage.bin" }, 1, "not a VST3 bundle" },
        BadInput { "UnknownParameter",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--set", "nope=1" },
                   1,
                   "unknown parameter 'nope'" },
        BadInput { "UnknownChoice",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--set", "mode=Fish" },
                   1,
                   "'Fish' is not a value of parameter 'mode' (one of: Normal, Swap, Mute, Blocks)" },
        BadInput { "OutOfRange",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--set", "gain=13" },
                   1,
                   "outside the range of parameter 'gain'" },
        BadInput { "NotANumber",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--set", "gain=loud" },
                   1,
                   "parameter 'gain' takes a number" },
        BadInput { "AssignmentWithoutValue",
                   { "state", "@bundle", "--save", "@dir/s", "--set", "gain" },
                   2,
                   "expected identifier=value" },
        BadInput { "GarbageState", { "state", "@bundle", "--load", "@dir/garbage.bin" }, 1, "not a saved plug-in state" },
        BadInput { "MissingState",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--state-in", "@dir/none" },
                   1,
                   "no such state file" },
        BadInput {
            "MissingInput", { "render", "@bundle", "--in", "@dir/none.wav", "--out", "@dir/out.wav" }, 1, "no such audio file" },
        BadInput { "GarbageInput",
                   { "render", "@bundle", "--in", "@dir/garbage.bin", "--out", "@dir/out.wav" },
                   1,
                   "not a readable audio file" },
        BadInput { "OutputFolderMissing",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/no/out.wav" },
                   1,
                   "no folder for the output file" },
        BadInput { "NoInput", { "render", "@bundle", "--out", "@dir/out.wav" }, 2, "exactly one of --in" },
        BadInput {
            "UnknownSignal", { "render", "@bundle", "--signal", "chirp", "--out", "@dir/out.wav" }, 2, "unknown signal 'chirp'" },
        BadInput { "UnknownOption", { "info", "@bundle", "--colour" }, 2, "unknown option --colour" },
        BadInput { "TimedChangeWithoutAssignment",
                   { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--at", "0.5" },
                   2,
                   "--at takes a time in seconds and an assignment" },
        BadInput { "UnknownCommand", { "play", "@bundle" }, 2, "unknown command 'play'" },
        BadInput { "NoCommand", {}, 2, "no command given" },
        BadInput { "StateWithoutFile", { "state", "@bundle" }, 2, "--save <file> and/or --load <file>" },
        BadInput {
            "BlockLongerThanPrepared",
            { "render", "@bundle", "--signal", "sine", "--out", "@dir/out.wav", "--block", "512", "--prepare-block", "256" },
            2,
            "--block is longer than --prepare-block" },
        BadInput {
            "LayoutLongerThanPrepared",
            { "layouts", "@bundle", "--signal", "sine", "--out-dir", "@dir/l", "--prepare-block", "256", "--layout", "257" },
            2,
            "from 1 to the prepared 256" },
        BadInput { "LayoutNotASize",
                   { "layouts", "@bundle", "--signal", "sine", "--out-dir", "@dir/l", "--layout", "big" },
                   2,
                   "expected a block size or 'random'" },
        BadInput { "LayoutLongerThanInput",
                   { "layouts", "@bundle", "--signal", "sine", "--seconds", "0.01", "--out-dir", "@dir/l", "--layout", "64:481" },
                   2,
                   "more samples than the input's 480" },
        BadInput { "LayoutsWithoutLayout",
                   { "layouts", "@bundle", "--signal", "sine", "--out-dir", "@dir/l" },
                   2,
                   "at least one --layout" }),
    [] (const auto& row) { return std::string (row.param.what); });
} // namespace korva::test
