#include "Commands.h"

#include "AudioFiles.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginRunner.h"
#include "PluginSession.h"
#include "PluginState.h"
#include "RenderInput.h"
#include "SignalLevels.h"

#include <iostream>
#include <memory>

namespace korva::host
{
namespace
{
juce::String levelsText (const SignalLevels& levels)
{
    return "peak " + SignalLevels::toDbfs (levels.peak) + " dBFS, rms " + SignalLevels::toDbfs (levels.rms) + " dBFS";
}
} // namespace

int Commands::render (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "in", "signal", "out", "rate", "block", "set", "state-in", "state-out", "seconds",
                                           "channels", "bits", "reference", "prepare-block", "input-bus" },
                                         { "overlong-blocks" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("out"))
        throw UsageError ("render needs --out <file.wav>");
    const int bits = args.intValue ("bits", 32, 24, 32);
    if (bits != 24 && bits != 32)
        throw UsageError ("--bits is 32 (float) or 24");
    const int block = args.intValue ("block", 512, 1, 65536);
    const int prepared = args.intValue ("prepare-block", block, 1, 65536);
    if (block > prepared && ! args.has ("overlong-blocks"))
        throw UsageError ("--block is longer than --prepare-block; a host delivers no block longer than it prepared for"
                          " (unless it is broken: --overlong-blocks)");
    const auto inputBus = args.value ("input-bus", "on");
    if (inputBus != "on" && inputBus != "off")
        throw UsageError ("--input-bus is on or off");

    const auto input = RenderInput::make (args, "render");
    PluginSession session (bundle, input.sampleRate, prepared);
    session.restore (args.value ("state-in"), args.values ("set"));

    juce::AudioBuffer<float> output;
    {
        auto runner = inputBus == "off" ? std::make_unique<PluginRunner> (session.getPlugin(), PluginRunner::DisabledInput::tag,
                                                                          input.sampleRate, prepared, true)
                                        : std::make_unique<PluginRunner> (session.getPlugin(), input.samples.getNumChannels(),
                                                                          input.sampleRate, prepared, true);
        runner->allowBlocksUpTo (block);
        auto sizes = BlockSizes::fixed (block);
        output = runner->render (input.samples, sizes);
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
