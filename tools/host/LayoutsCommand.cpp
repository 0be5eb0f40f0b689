/*
 * Renders one input through a plug-in once per --layout, each with its own pattern of block sizes,
 * and reports how every output differs from the first. Each run gets a fresh instance restored
 * from the same state and --set values and prepared for the same maximum block, so that runs
 * differ only in block sizes and length. Every output is written as a 32-bit WAV into the chosen
 * folder. Random layouts draw their sizes from one seeded generator, and the command exits with 3
 * when any output holds NaN or infinite samples.
 */
#include "Commands.h"

#include "AudioFiles.h"
#include "BlockSizes.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginRunner.h"
#include "PluginSession.h"
#include "RenderInput.h"
#include "SignalLevels.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

namespace korva::host
{
namespace
{
/** One --layout: "N" (blocks of N samples) or "random", optionally ":S" for the first S samples
    of the input only. */
struct Layout
{
    // The argument exactly as given, echoed in both the report and the printed line.
    juce::String text;
    int blockSize = 0; // 0 for random sizes
    int samples = -1; // -1 for the whole input
};

// Splits at the first ':'; the part before it must be "random" or a block size from 1 to
// `prepared`, and the part after it a sample count. For example "256:48000" gives blockSize 256
// and samples 48000, while "random" gives 0 and -1.
Layout parseLayout (const juce::String& text, int prepared)
{
    Layout layout { text };
    const auto size = text.upToFirstOccurrenceOf (":", false, false).trim();
    const auto bad = [&text] (const std::string& why) { return UsageError ("--layout '" + text.toStdString() + "': " + why); };

    if (size != "random")
    {
        // Allowing only digits and at most six of them keeps getIntValue within int; the range
        // check then rejects 0 and anything above the prepared block, so with 2048 prepared "4096"
        // is refused.
        if (! size.containsOnly ("0123456789") || size.isEmpty() || size.length() > 6)
            throw bad ("expected a block size or 'random'");
        layout.blockSize = size.getIntValue();
        if (layout.blockSize < 1 || layout.blockSize > prepared)
            throw bad ("the block size must lie from 1 to the prepared " + std::to_string (prepared));
    }

    if (text.containsChar (':'))
    {
        const auto samples = text.fromFirstOccurrenceOf (":", false, false).trim();
        // At most nine digits keeps the count within int; an empty suffix such as "512:" is
        // rejected, while 0 is accepted.
        if (! samples.containsOnly ("0123456789") || samples.isEmpty() || samples.length() > 9)
            throw bad ("expected a number of samples after ':'");
        layout.samples = samples.getIntValue();
    }
    return layout;
}

/** Where `output` differs from `reference` over the samples and channels both hold. */
struct Comparison
{
    // differingSamples counts frames where any channel differs; firstDifference stays -1 when none
    // does; largestDifference is the biggest absolute gap on any channel.
    int differingSamples = 0;
    int firstDifference = -1;
    double largestDifference = 0.0;
};

// Compares exactly, frame by frame, and counts a frame once however many of its channels differ.
// Only the shorter length and the smaller channel count are compared, so a 1000-sample run against
// a full-length first run checks 1000 frames. A NaN on either side counts as a difference but
// leaves largestDifference unchanged, since std::max keeps its first argument when the comparison
// is false.
Comparison compare (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& reference)
{
    Comparison result;
    const int length = std::min (output.getNumSamples(), reference.getNumSamples());
    const int channels = std::min (output.getNumChannels(), reference.getNumChannels());
    for (int i = 0; i < length; ++i)
    {
        bool differs = false;
        for (int ch = 0; ch < channels; ++ch)
        {
            const float a = output.getSample (ch, i), b = reference.getSample (ch, i);
            if (a != b)
            {
                differs = true;
                result.largestDifference = std::max (result.largestDifference, std::abs ((double) a - (double) b));
            }
        }
        if (differs)
        {
            ++result.differingSamples;
            if (result.firstDifference < 0)
                result.firstDifference = i;
        }
    }
    return result;
}
} // namespace

int Commands::layouts (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "in", "signal", "rate", "seconds", "channels", "prepare-block", "layout", "seed",
                                           "out-dir", "set", "state-in" },
                                         { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    // The required options are checked before anything is loaded.
    if (! args.has ("out-dir"))
        throw UsageError ("layouts needs --out-dir <folder>");
    if (! args.has ("layout"))
        throw UsageError ("layouts needs at least one --layout");
    // Every run is prepared for this maximum block, 2048 by default; fixed layouts above it are
    // refused by parseLayout.
    const int prepared = args.intValue ("prepare-block", 2048, 1, 65536);

    std::vector<Layout> layouts;
    for (const auto& text : args.values ("layout"))
        layouts.push_back (parseLayout (text, prepared));
    const bool anyRandom = std::any_of (layouts.begin(), layouts.end(), [] (const auto& l) { return l.blockSize == 0; });
    // A given --seed is cut to 32 bits, so 4294967297 becomes 1; without one the seed comes from
    // std::random_device and is reported so that the run can be repeated.
    const auto seed = args.has ("seed") ? (std::uint32_t) args.value ("seed").getLargeIntValue() : std::random_device {}();

    auto input = RenderInput::make (args, "layouts");
    // Checked before any rendering, so a too-long ":S" fails the whole command before any file is
    // written.
    for (const auto& layout : layouts)
        if (layout.samples > input.samples.getNumSamples())
            throw UsageError ("--layout '" + layout.text.toStdString() + "' asks for more samples than the input's "
                              + std::to_string (input.samples.getNumSamples()));

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (args.value ("out-dir")));
    if (! folder.createDirectory())
        throw HostError ("cannot create the folder " + folder.getFullPathName().toStdString());

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("preparedBlock", prepared);
    report->setProperty ("sampleRate", input.sampleRate);
    if (anyRandom)
        report->setProperty ("seed", (juce::int64) seed);

    // In text mode this header is printed before the runs so that each layout's line follows it;
    // in JSON mode nothing is printed until the whole report is built.
    if (! args.has ("json"))
        std::cout << "prepared for " << prepared << " samples at " << juce::String (input.sampleRate) << " Hz"
                  << (anyRandom ? "; seed " + std::to_string (seed) : std::string()) << std::endl;

    // One generator for every random layout, so that the seed alone gives all of their sizes.
    std::mt19937 seeds (seed);
    // One session, set up for the input's rate and the maximum block, serves every layout.
    PluginSession session (bundle, input.sampleRate, prepared);
    juce::AudioBuffer<float> first;
    juce::Array<juce::var> rows;
    int nonFinite = 0;

    for (size_t i = 0; i < layouts.size(); ++i)
    {
        const auto& layout = layouts[i];
        // Each layout gets an instance of its own, so that none inherits what another left behind.
        if (i > 0)
            session.startAfresh();
        // Restored for every layout, including the first, with the same --state-in and --set
        // values, so that each run starts from the same settings.
        session.restore (args.value ("state-in"), args.values ("set"));

        const int length = layout.samples < 0 ? input.samples.getNumSamples() : layout.samples;
        // Wraps the first `length` samples of the input's channels in place, without copying them.
        const juce::AudioBuffer<float> part (input.samples.getArrayOfWritePointers(), input.samples.getNumChannels(), length);
        // Each random layout takes the next number from `seeds`, so the first random layout gets
        // the generator's first output and the second its second; reordering the layouts changes
        // which sizes each one gets.
        auto sizes = layout.blockSize == 0 ? BlockSizes::random (prepared, seeds()) : BlockSizes::fixed (layout.blockSize);

        juce::AudioBuffer<float> output;
        int blocks = 0;
        {
            // Scoped so that the runner ends once rendering is done; the block count is read
            // before it goes.
            PluginRunner runner (session.getPlugin(), input.samples.getNumChannels(), input.sampleRate, prepared, true);
            output = runner.render (part, sizes);
            blocks = runner.getBlockCount();
        }

        // Files are numbered from 1 in the order given on the command line: layout-1.wav,
        // layout-2.wav and so on.
        const auto file = folder.getChildFile ("layout-" + juce::String ((int) i + 1) + ".wav").getFullPathName();
        AudioFiles::writeWav (file, output, input.sampleRate, 32);
        // NaN and infinite samples are summed over all outputs, and the total decides exit code 3
        // only after every file and the report are done.
        nonFinite += SignalLevels::of (output).nonFinite;

        auto* row = new juce::DynamicObject();
        row->setProperty ("layout", layout.text);
        row->setProperty ("file", file);
        row->setProperty ("samples", length);
        row->setProperty ("blocks", blocks);
        juce::String text;
        text << "layout " << (int) i + 1 << " (" << layout.text << "): " << length << " samples in " << blocks << " blocks -> "
             << file;

        if (i == 0)
        {
            // The first layout is the reference for all the others, and its row has no comparison
            // fields.
            first = output;
        }
        else
        {
            // For example, with layout 1 over the whole input and layout 2 given as "random:1000",
            // only the first 1000 frames are compared.
            const auto c = compare (output, first);
            row->setProperty ("differingSamples", c.differingSamples);
            row->setProperty ("firstDifference", c.firstDifference);
            row->setProperty ("largestDifference", c.largestDifference);
            if (c.differingSamples == 0)
                text << "; the same as layout 1";
            else
                text << "; differs from layout 1 at " << c.differingSamples << " samples, first at sample " << c.firstDifference
                     << ", by at most " << juce::String (c.largestDifference);
        }
        rows.add (juce::var (row));
        if (! args.has ("json"))
            std::cout << text << std::endl;
    }
    report->setProperty ("layouts", rows);

    if (args.has ("json"))
        std::cout << juce::JSON::toString (result).toStdString() << std::endl;

    // Exit code 3 sets this outcome apart from errors (1) and usage errors (2); the outputs and
    // the report have already been written.
    if (nonFinite > 0)
    {
        std::cerr << "korva-host: the outputs hold " << nonFinite << " NaN or infinite samples" << std::endl;
        return 3;
    }
    return 0;
}
} // namespace korva::host
