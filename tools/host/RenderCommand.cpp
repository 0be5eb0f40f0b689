/*
 * Implements the render command. It takes the two-value --at changes out of the arguments, parses
 * the rest, builds the input clip and opens a plug-in session restored from --state-in and --set.
 * A PluginRunner then runs the input through the plug-in block by block, and each timed change is
 * applied at the first block start that reaches its time. Afterwards the command can save the
 * state, writes the WAV, prints input and output levels (and, with --reference, the levels of
 * output minus that file) and returns 3 when the output holds non-finite samples. The --at pairs
 * must be removed before CommandLine sees the list.
 */
#include "Commands.h"

#include "AudioFiles.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginRunner.h"
#include "PluginSession.h"
#include "PluginState.h"
#include "RenderInput.h"
#include "SignalLevels.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

namespace korva::host
{
namespace
{
// Formats both levels for the printed summary; a peak of 0.5 reads "peak -6.02 dBFS".
juce::String levelsText (const SignalLevels& levels)
{
    return "peak " + SignalLevels::toDbfs (levels.peak) + " dBFS, rms " + SignalLevels::toDbfs (levels.rms) + " dBFS";
}

/** One `--at SECONDS id=value`: a parameter change during the render. */
struct TimedChange
{
    // Compared against each block's start sample after multiplying by the sample rate.
    double seconds;
    // Left as typed and handed to the parameter apply call when its time comes.
    juce::String assignment;
};

/** Takes every `--at SECONDS id=value` (two values, which CommandLine cannot hold) out of the
    arguments. */
std::vector<TimedChange> takeTimedChanges (juce::StringArray& arguments)
{
    std::vector<TimedChange> changes;
    // The index advances only past arguments that are not --at. After a triple is removed, the
    // next argument slides into the same index: ["--at","0.5","Gain=3","--out","x.wav"] leaves i
    // at 0, now looking at "--out".
    for (int i = 0; i < arguments.size();)
    {
        if (arguments[i] != "--at")
        {
            ++i;
            continue;
        }
        // Both following arguments must exist, and the second must hold '='.
        if (i + 2 >= arguments.size() || ! arguments[i + 2].containsChar ('='))
            throw UsageError ("--at takes a time in seconds and an assignment id=value");
        const auto seconds = arguments[i + 1].trim();
        // Only digits and dots pass, so negative times and exponent notation are refused.
        if (seconds.isEmpty() || ! seconds.containsOnly ("0123456789."))
            throw UsageError ("--at '" + seconds.toStdString() + "': expected a time in seconds");
        changes.push_back ({ seconds.getDoubleValue(), arguments[i + 2] });
        arguments.removeRange (i, 3);
    }
    // A stable sort keeps command-line order among equal times, so of two changes at 1.0 the later
    // one typed is applied last.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.seconds < b.seconds; });
    return changes;
}
} // namespace

int Commands::render (const juce::StringArray& commandArguments)
{
    // A copy, because takeTimedChanges removes entries in place while the parameter is const.
    auto arguments = commandArguments;
    const auto changes = takeTimedChanges (arguments);
    const CommandLine args (arguments, { { "in", "signal", "out", "rate", "block", "set", "state-in", "state-out", "seconds",
                                           "channels", "bits", "reference", "prepare-block", "seed", "input-bus" },
                                         { "overlong-blocks" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("out"))
        throw UsageError ("render needs --out <file.wav>");
    // Any value from 24 to 32 gets through this call, so the check below narrows it to the two
    // widths.
    const int bits = args.intValue ("bits", 32, 24, 32);
    if (bits != 24 && bits != 32)
        throw UsageError ("--bits is 32 (float) or 24");
    const bool randomBlocks = args.value ("block") == "random";
    // With random blocks, block is 0, so the longer-than-prepared check below can never fire.
    const int block = randomBlocks ? 0 : args.intValue ("block", 512, 1, 65536);
    // Without --prepare-block the plug-in is prepared for exactly --block, or 512 for random
    // blocks.
    const int prepared = args.intValue ("prepare-block", randomBlocks ? 512 : block, 1, 65536);
    // E.g. --block 1024 with --prepare-block 512 is refused unless --overlong-blocks is given.
    if (block > prepared && ! args.has ("overlong-blocks"))
        throw UsageError ("--block is longer than --prepare-block; a host delivers no block longer than it prepared for"
                          " (unless it is broken: --overlong-blocks)");
    // A given seed is read as a 64-bit number and cast, so it wraps modulo 2^32. Without one, the
    // seed comes from random_device and is printed, so the run can be repeated.
    const auto seed = args.has ("seed") ? (std::uint32_t) args.value ("seed").getLargeIntValue() : std::random_device {}();
    const auto inputBus = args.value ("input-bus", "on");
    if (inputBus != "on" && inputBus != "off")
        throw UsageError ("--input-bus is on or off");

    const auto input = RenderInput::make (args, "render");
    // The plug-in is prepared for the prepared size, and the state and --set values are applied
    // before any audio passes.
    PluginSession session (bundle, input.sampleRate, prepared);
    session.restore (args.value ("state-in"), args.values ("set"));

    juce::AudioBuffer<float> output;
    {
        // The DisabledInput tag gives the plug-in no input bus. Otherwise the runner gets as many
        // input channels as the clip.
        auto runner = inputBus == "off" ? std::make_unique<PluginRunner> (session.getPlugin(), PluginRunner::DisabledInput::tag,
                                                                          input.sampleRate, prepared, true)
                                        : std::make_unique<PluginRunner> (session.getPlugin(), input.samples.getNumChannels(),
                                                                          input.sampleRate, prepared, true);
        // The larger of the two is the limit, so an overlong block of 1024 against a preparation
        // of 512 reaches the plug-in only when --overlong-blocks let it through.
        runner->allowBlocksUpTo (std::max (block, prepared));
        auto sizes = randomBlocks ? BlockSizes::random (prepared, seed) : BlockSizes::fixed (block);
        // Persists across callbacks so each change is applied once, in sorted order.
        size_t nextChange = 0;
        // Called with each block's start sample. At 48000 Hz, --at 0.5 means sample 24000. With
        // blocks of 512, 24000/512 = 46.875, so the change lands on the block starting at 47 × 512
        // = 24064.
        output = runner->render (input.samples, sizes, [&] (int startSample) {
            for (; nextChange < changes.size() && changes[nextChange].seconds * input.sampleRate <= (double) startSample;
                 ++nextChange)
                session.getParameters().apply (changes[nextChange].assignment);
        });
    }

    // Saved after the render, so any timed changes have already been applied.
    if (args.has ("state-out"))
        PluginState::save (session.getPlugin(), args.value ("state-out"));
    AudioFiles::writeWav (args.value ("out"), output, input.sampleRate, bits);

    const auto inputLevels = SignalLevels::of (input.samples);
    const auto outputLevels = SignalLevels::of (output);
    std::cout << "input: " << levelsText (inputLevels) << "; output: " << levelsText (outputLevels) << "; "
              << output.getNumSamples() << " samples at " << juce::String (input.sampleRate) << " Hz, "
              << input.samples.getNumChannels() << " -> " << output.getNumChannels() << " channels"
              << (randomBlocks ? "; random blocks, seed " + std::to_string (seed) : std::string()) << std::endl;

    if (args.has ("reference"))
    {
        // What the plug-in added on top of another render of the same input, e.g. a dry pass.
        const auto reference = AudioFiles::read (args.value ("reference"));
        // Lengths and channel counts must match exactly; nothing is trimmed or padded.
        if (reference.samples.getNumChannels() != output.getNumChannels()
            || reference.samples.getNumSamples() != output.getNumSamples())
            throw HostError ("the reference file does not have the output's length and channels");

        // addFrom with gain -1 subtracts the reference channel by channel, leaving output minus
        // reference.
        juce::AudioBuffer<float> difference (output);
        for (int ch = 0; ch < difference.getNumChannels(); ++ch)
            difference.addFrom (ch, 0, reference.samples, ch, 0, difference.getNumSamples(), -1.0f);
        std::cout << "difference from reference: " << levelsText (SignalLevels::of (difference)) << std::endl;
    }

    // Checked only after the file is written and the levels printed, so a NaN-bearing render is
    // still on disk for inspection.
    if (outputLevels.nonFinite > 0)
    {
        std::cerr << "korva-host: the output holds " << outputLevels.nonFinite << " NaN or infinite samples" << std::endl;
        return 3;
    }
    return 0;
}
} // namespace korva::host
