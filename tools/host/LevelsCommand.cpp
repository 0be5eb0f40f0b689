/*
 * Reads one WAV file and prints its peak and RMS level, both linear and in dBFS, with its channel
 * count, length and sample rate. The exit code is 3 when the file holds any NaN or infinite sample
 * and 0 otherwise, and it is returned after the report has been printed.
 */
#include "Commands.h"

#include "AudioFiles.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginReport.h"
#include "SignalLevels.h"

namespace korva::host
{
int Commands::levels (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { {}, { "json" } });
    const auto clip = AudioFiles::read (args.getOnlyPositional ("WAV file"));
    const auto levels = SignalLevels::of (clip.samples);

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("peak", levels.peak);
    report->setProperty ("rms", levels.rms);
    report->setProperty ("peakDbfs", SignalLevels::toDbfs (levels.peak));
    report->setProperty ("rmsDbfs", SignalLevels::toDbfs (levels.rms));
    report->setProperty ("channels", clip.samples.getNumChannels());
    report->setProperty ("samples", clip.samples.getNumSamples());
    report->setProperty ("sampleRate", clip.sampleRate);
    PluginReport::print (result, args.has ("json"));
    return levels.nonFinite > 0 ? 3 : 0;
}
} // namespace korva::host
