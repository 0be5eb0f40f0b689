/*
 * Runs the host executables as child processes and gives the tests helpers for what those
 * processes leave behind. runProgram starts a binary with posix_spawn and reads stdin from
 * /dev/null. It sends stdout and stderr into files of its own ScratchFolder, waits for the process
 * to end, then reads both files into a HostRun before that folder is deleted. parseJson and
 * parameterWithId turn a run's stdout into a report and pick entries from it. writeWav and readWav
 * make input files and inspect output files in each test's own ScratchFolder.
 */
#include "HostProcess.h"

#include "foundation/WavWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

// Passed to posix_spawn so the child runs with the same environment as the test process.
extern char** environ;

namespace korva::test
{
namespace
{
// Binary mode returns the captured bytes unchanged, with no newline translation.
std::string slurp (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

std::vector<std::string> HostRun::toolErrors() const
{
    std::vector<std::string> lines;
    std::istringstream in (err);
    for (std::string line; std::getline (in, line);)
        if (line.rfind ("korva-host: ", 0) == 0)
            lines.push_back (line);
    return lines;
}

namespace
{
HostRun runProgram (const char* executable, const std::vector<std::string>& arguments)
{
    // The captured streams live in this folder, which is deleted when the function returns, after
    // slurp has read them.
    const ScratchFolder streams;
    const auto outPath = streams.path ("stdout"), errPath = streams.path ("stderr");

    std::vector<std::string> all { executable };
    all.insert (all.end(), arguments.begin(), arguments.end());
    // argv points into the strings of `all`, so `all` must stay alive until posix_spawn returns;
    // the trailing null ends the list as exec requires.
    std::vector<char*> argv;
    for (auto& argument : all)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // Standard input comes from /dev/null, so a tool that reads input sees end of file at once
    // instead of waiting.
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen (&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    HostRun run;
    pid_t pid = 0;
    // posix_spawn does no PATH search, so the executable macros must hold a path; it returns an
    // error number rather than setting errno.
    const int spawned = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (spawned != 0)
    {
        ADD_FAILURE() << "cannot start " << argv[0];
        // A run that never started keeps exitCode -1, signal 0 and empty streams.
        return run;
    }

    int status = 0;
    // The wait has no timeout, so a host that hangs stalls the test.
    waitpid (pid, &status, 0);
    if (WIFEXITED (status))
        run.exitCode = WEXITSTATUS (status);
    // At most one of these branches applies: after a signal, exitCode stays -1.
    if (WIFSIGNALED (status))
        run.signal = WTERMSIG (status);
    run.out = slurp (outPath);
    run.err = slurp (errPath);
    return run;
}
} // namespace

HostRun runHost (const std::vector<std::string>& arguments)
{
    return runProgram (KORVA_HOST_EXECUTABLE, arguments);
}

HostRun runCountingHost (const std::vector<std::string>& arguments)
{
    return runProgram (KORVA_HOST_COUNTING_EXECUTABLE, arguments);
}

juce::var parseJson (const HostRun& run)
{
    juce::var result;
    // The whole of stdout must be one JSON document; any other text printed there makes the parse
    // fail.
    const auto parsed = juce::JSON::parse (juce::String (run.out), result);
    EXPECT_TRUE (parsed.wasOk()) << parsed.getErrorMessage() << "\n" << run.out;
    return result;
}

juce::var parameterWithId (const juce::var& report, const juce::String& id)
{
    if (const auto* parameters = report["parameters"].getArray())
        for (const auto& p : *parameters)
            if (p["id"] == juce::var (id))
                return p;
    ADD_FAILURE() << "no parameter '" << id << "'";
    // The void var makes further lookups on the result void as well, so the test continues with
    // this single failure.
    return {};
}

std::string testBundle()
{
    return KORVA_HOST_TEST_BUNDLE;
}

// getNonexistentChildFile picks a name not yet present in the temporary directory, so two folders
// alive at once never share files.
ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("korva-host-test", {}, false))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    // Removes everything the test wrote, including the captured stdout and stderr of runProgram.
    folder.deleteRecursively();
}

std::string ScratchFolder::path (const std::string& name) const
{
    return folder.getChildFile (name).getFullPathName().toStdString();
}

void writeWav (const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    // The stream appends to a file that exists: a test that writes its input again under the
    // same name would otherwise feed the plug-in the first one.
    juce::File (path).deleteFile();
    auto file = std::make_unique<juce::FileOutputStream> (juce::File (path));
    ASSERT_TRUE (file->openedOk());
    std::unique_ptr<juce::OutputStream> stream (std::move (file));
    const auto writer = Vostrel::makeWavWriter (stream, sampleRate, samples.getNumChannels(), bits);
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

WavFile readWav (const std::string& path)
{
    WavFile wav;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << path;
        return wav;
    }
    wav.sampleRate = reader->sampleRate;
    wav.bitsPerSample = reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    // The buffer is sized from the reader's channel count and length, then filled from the first
    // sample of the file.
    wav.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&wav.samples, 0, wav.samples.getNumSamples(), 0, true, true);
    return wav;
}
} // namespace korva::test
