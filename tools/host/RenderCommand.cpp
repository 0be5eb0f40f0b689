#include "Commands.h"

#include "AudioFiles.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginRunner.h"
#include "PluginSession.h"
#include "PluginState.h"
#include "SignalLevels.h"
#include "TestSignal.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace korva::host
{
namespace
{
juce::String levelsText (const SignalLevels& levels)
{
    return "peak " + SignalLevels::toDbfs (levels.peak) + " dBFS, rms " + SignalLevels::toDbfs (levels.rms) + " dBFS";
}

/** The input clip: a file at its own rate, or a test signal; --seconds cuts or pads either. */
AudioClip makeInput (const CommandLine& args)
{
    const bool fromFile = args.has ("in"), fromSignal = args.has ("signal");
    if (fromFile == fromSignal)
        throw UsageError ("render needs exactly one of --in <file.wav> and --signal <name>");

    AudioClip clip;
    if (fromFile)
    {
        clip = AudioFiles::read (args.value ("in"));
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

    const double seconds = args.doubleValue ("seconds", fromFile ? 0.0 : 2.0, 0.001, 3600.0);
    const double samples = fromFile && ! args.has ("seconds") ? clip.samples.getNumSamples()
                                                              : std::round (seconds * clip.sampleRate);
    if (samples > (double) std::numeric_limits<int>::max())
        throw UsageError ("--seconds asks for more samples than the host can hold");
    const auto length = (int) samples;
    if (fromSignal)
        clip.samples = TestSignal::make (args.value ("signal"), clip.sampleRate, length, args.intValue ("channels", 2, 1, 2));
    else
        clip.samples.setSize (clip.samples.getNumChannels(), length, true, true);
    return clip;
}
} // namespace

int Commands::render (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "in", "signal", "out", "rate", "block", "set", "state-in", "state-out",
                                           "seconds", "channels", "bits", "reference" },
                                         {} });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("out"))
        throw UsageError ("render needs --out <file.wav>");
    const int bits = args.intValue ("bits", 32, 24, 32);
    if (bits != 24 && bits != 32)
        throw UsageError ("--bits is 32 (float) or 24");
    const int block = args.intValue ("block", 512, 1, 65536);

    const auto input = makeInput (args);
    PluginSession session (bundle, input.sampleRate, block);
    session.restore (args.value ("state-in"), args.values ("set"));

    juce::AudioBuffer<float> output;
    {
        PluginRunner runner (session.getPlugin(), input.samples.getNumChannels(), input.sampleRate, block, true);
        output = runner.render (input.samples);
    }

    if (args.has ("state-out"))
        PluginState::save (session.getPlugin(), args.value ("state-out"));
    AudioFiles::writeWav (args.value ("out"), output, input.sampleRate, bits);

    const auto inputLevels = SignalLevels::of (input.samples);
    const auto outputLevels = SignalLevels::of (output);
    std::cout << "input: " << levelsText (inputLevels) << "; output: " << levelsText (outputLevels) << "; "
              << output.getNumSamples() << " samples at " << juce::String (input.sampleRate) << " Hz, "
              << input.samples.getNumChannels() << " -> " << output.getNumChannels() << " channels" << std::endl;

    if (args.has ("reference"))
    {
        // What the plug-in added on top of another render of the same input, e.g. a dry pass.
        const auto reference = AudioFiles::read (args.value ("reference"));
        if (reference.samples.getNumChannels() != output.getNumChannels()
            || reference.samples.getNumSamples() != output.getNumSamples())
            throw HostError ("the reference file does not have the output's length and channels");

        juce::AudioBuffer<float> difference (output);
        for (int ch = 0; ch < difference.getNumChannels(); ++ch)
            difference.addFrom (ch, 0, reference.samples, ch, 0, difference.getNumSamples(), -1.0f);
        std::cout << "difference from reference: " << levelsText (SignalLevels::of (difference)) << std::endl;
    }

    if (outputLevels.nonFinite > 0)
    {
        std::cerr << "korva-host: the output holds " << outputLevels.nonFinite << " NaN or infinite samples" << std::endl;
        return 3;
    }
    return 0;
}
} // namespace korva::host
