/*
 * Builds the audio clip a rendering command feeds to the plug-in. The source is exactly one of
 * two: a WAV file at its own rate, or a named test signal at --rate with --channels. The length
 * then comes from --seconds, or from the file itself when --seconds is absent.
 */
#include "RenderInput.h"

#include "HostError.h"
#include "TestSignal.h"

#include <cmath>
#include <limits>

namespace korva::host
{
AudioClip RenderInput::make (const CommandLine& args, const juce::String& command)
{
    const bool fromFile = args.has ("in"), fromSignal = args.has ("signal");
    if (fromFile == fromSignal)
        throw UsageError (command.toStdString() + " needs exactly one of --in <file.wav> and --signal <name>");

    AudioClip clip;
    if (fromFile)
    {
        clip = AudioFiles::read (args.value ("in"));
        // --rate with a file is accepted only when it equals the file's own rate.
        if (args.has ("rate") && args.doubleValue ("rate", 0.0, 1.0, 1.0e7) != clip.sampleRate)
            throw UsageError ("the input is at " + juce::String (clip.sampleRate).toStdString()
                              + " Hz; the host does not resample, leave out --rate");
        if (args.has ("channels"))
            throw UsageError ("--channels is for test signals; the input file sets its own");
    }
    else
    {
        clip.sampleRate = args.doubleValue ("rate", 48000.0, 8000.0, 768000.0);
    }

    // The default of 0 for files is never used: without --seconds a file keeps its own length.
    const double seconds = args.doubleValue ("seconds", fromFile ? 0.0 : 2.0, 0.001, 3600.0);
    const double samples =
        fromFile && ! args.has ("seconds") ? clip.samples.getNumSamples() : std::round (seconds * clip.sampleRate);
    // Checked as a double, before the cast to int could overflow.
    if (samples > (double) std::numeric_limits<int>::max())
        throw UsageError ("--seconds asks for more samples than the host can hold");
    const auto length = (int) samples;
    if (fromSignal)
        clip.samples = TestSignal::make (args.value ("signal"), clip.sampleRate, length, args.intValue ("channels", 2, 1, 2));
    else
        clip.samples.setSize (clip.samples.getNumChannels(), length, true, true);
    return clip;
}
} // namespace korva::host
