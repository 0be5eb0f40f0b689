#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <string>
#include <vector>

namespace korva::test
{
/** One run of the korva-host executable. The framework's ChildProcess merges the two streams
    and reports a crash as exit code 0, so this keeps stdout and stderr apart and tells a
    signal from an exit. */
struct HostRun
{
    int exitCode = -1; // -1 when the process did not exit normally
    int signal = 0;
    std::string out, err;

    /** The lines of stderr that the tool itself wrote (debug builds of the framework add their own). */
    std::vector<std::string> toolErrors() const;
};

HostRun runHost (const std::vector<std::string>& arguments);

/** The same, with korva-host-counting, the host that counts the allocator calls of the plug-in
    it loads. */
HostRun runCountingHost (const std::vector<std::string>& arguments);

/** The JSON that a run printed on stdout; a parse failure is a test failure. */
juce::var parseJson (const HostRun& run);

/** The entry of a report's "parameters" array with that identifier; a missing one is a failure. */
juce::var parameterWithId (const juce::var& report, const juce::String& id);

/** The test plug-in bundle the build made. */
std::string testBundle();

/** A fresh folder for one test's files, deleted with the object. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    std::string path (const std::string& name) const;

private:
    juce::File folder;
};

void writeWav (const std::string& path, const juce::AudioBuffer<float>& samples, double sampleRate, int bits = 32);

struct WavFile
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    bool floatingPoint = false;
};

WavFile readWav (const std::string& path);
} // namespace korva::test
