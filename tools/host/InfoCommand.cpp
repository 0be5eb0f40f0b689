/*
 * Prints a report on one plug-in bundle: its description, MIDI and editor flags, every input and
 * output bus, the mono/stereo main layouts it accepts, its latency and tail at the chosen rate and
 * block size, and its parameters. The layout probe runs while the plug-in is still unprepared. A
 * PluginRunner then prepares it only inside a scope, for reading latency and tail, after which the
 * parameters are described and the report is printed as text or JSON.
 */
#include "Commands.h"

#include "CommandLine.h"
#include "PluginReport.h"
#include "PluginRunner.h"
#include "PluginSession.h"

#include <vector>

namespace korva::host
{
namespace
{
// Returns one object per bus in the given direction, holding its name, layout description, channel
// count and enabled flag; a direction with no buses gives an empty array.
juce::var describeBuses (juce::AudioPluginInstance& plugin, bool isInput)
{
    juce::Array<juce::var> buses;
    for (int i = 0; i < plugin.getBusCount (isInput); ++i)
    {
        auto* bus = plugin.getBus (isInput, i);
        auto* b = new juce::DynamicObject();
        b->setProperty ("name", bus->getName());
        b->setProperty ("layout", bus->getCurrentLayout().getDescription());
        b->setProperty ("channels", bus->getNumberOfChannels());
        b->setProperty ("enabled", bus->isEnabled());
        buses.add (juce::var (b));
    }
    return buses;
}

/** The main-bus layouts, among mono/stereo in ("none" without an input bus) and mono/stereo
    out, that the plug-in accepts. Asks the plug-in itself, so it must not be prepared yet. */
juce::var supportedMainLayouts (juce::AudioPluginInstance& plugin)
{
    using Candidate = std::pair<const char*, juce::AudioChannelSet>;
    const std::vector<Candidate> outputs { { "mono", juce::AudioChannelSet::mono() },
                                           { "stereo", juce::AudioChannelSet::stereo() } };
    const bool hasInput = plugin.getBusCount (true) > 0;
    // With an input bus the input candidates are the same mono/stereo pair as the outputs, so four
    // combinations are tried; without one there is a single "none" entry and only the two output
    // layouts are tried.
    const auto inputs = hasInput ? outputs : std::vector<Candidate> { { "none", {} } };

    juce::Array<juce::var> supported;
    // Without an output bus there is nothing to probe, so the result stays empty.
    if (plugin.getBusCount (false) == 0)
        return supported;

    for (const auto& [inputName, input] : inputs)
        for (const auto& [outputName, output] : outputs)
        {
            // Starts from the current layout on every try, so any further buses keep their present
            // sets and only bus 0 of each direction is replaced.
            auto layout = plugin.getBusesLayout();
            if (hasInput)
                layout.getChannelSet (true, 0) = input;
            layout.getChannelSet (false, 0) = output;
            // Only asks whether the layout would be accepted; the plug-in's own layout is not
            // changed by the probe.
            if (plugin.checkBusesLayoutSupported (layout))
            {
                auto* l = new juce::DynamicObject();
                l->setProperty ("input", inputName);
                l->setProperty ("output", outputName);
                supported.add (juce::var (l));
            }
        }
    return supported;
}
} // namespace

int Commands::info (const juce::StringArray& arguments)
{
    // rate and block are read as values below and json only through has; the single positional
    // argument is the bundle.
    const CommandLine args (arguments, { { "rate", "block" }, { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    // Defaults to 48 kHz and 512 samples, with the limits passed here of 8000 to 768000 Hz and 1
    // to 65536 samples.
    const double rate = args.doubleValue ("rate", 48000.0, 8000.0, 768000.0);
    const int block = args.intValue ("block", 512, 1, 65536);

    PluginSession session (bundle, rate, block);
    auto& plugin = session.getPlugin();
    const auto& description = session.getDescription();

    // The var takes the DynamicObject over at once, so the object lives as long as result does.
    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("name", description.name);
    report->setProperty ("manufacturer", description.manufacturerName);
    report->setProperty ("version", description.version);
    report->setProperty ("category", description.category);
    report->setProperty ("format", description.pluginFormatName);
    report->setProperty ("identifier", description.createIdentifierString());
    report->setProperty ("isInstrument", description.isInstrument);
    report->setProperty ("acceptsMidi", plugin.acceptsMidi());
    report->setProperty ("producesMidi", plugin.producesMidi());
    report->setProperty ("hasEditor", plugin.hasEditor());
    report->setProperty ("inputBuses", describeBuses (plugin, true));
    report->setProperty ("outputBuses", describeBuses (plugin, false));
    // Comes before the runner below, because the probe has to run on a plug-in that is not yet
    // prepared.
    report->setProperty ("supportedLayouts", supportedMainLayouts (plugin));

    {
        // Latency is only known once the plug-in is prepared.
        const PluginRunner prepared (plugin, 0, rate, block, true);
        // The enclosing braces confine the prepared state to these reads: the runner ends at the
        // closing brace, before the parameters are described.
        report->setProperty ("sampleRate", rate);
        report->setProperty ("blockSize", block);
        report->setProperty ("latencySamples", prepared.getLatencySamples());
        report->setProperty ("tailSeconds", plugin.getTailLengthSeconds());
    }

    report->setProperty ("parameters", PluginReport::describeParameters (session.getParameters().describe()));
    PluginReport::print (result, args.has ("json"));
    return 0;
}
} // namespace korva::host
