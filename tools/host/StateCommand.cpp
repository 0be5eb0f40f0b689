#include "Commands.h"

#include "CommandLine.h"
#include "HostError.h"
#include "PluginReport.h"
#include "PluginRunner.h"
#include "PluginSession.h"
#include "PluginState.h"

namespace korva::host
{
int Commands::state (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "save", "load", "set", "raw" }, { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    if (! args.has ("save") && ! args.has ("load"))
        throw UsageError ("state needs --save <file> and/or --load <file>");

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PluginSession session (bundle, sampleRate, blockSize);
    // Several --load files are restored in order, as a host restores one project after another.
    const auto loads = args.values ("load");
    for (int i = 0; i + 1 < loads.size(); ++i)
        session.restore (loads[i], {});
    session.restore (loads.isEmpty() ? juce::String() : loads[loads.size() - 1], args.values ("set"));

    // A plug-in whose processor and controller are separate learns new values only with the next
    // processed block: one block of silence passes them on.
    const auto passValuesOn = [&] {
        PluginRunner runner (session.getPlugin(), 0, sampleRate, blockSize, true);
        runner.render (juce::AudioBuffer<float> (0, blockSize));
    };

    if (args.has ("raw"))
    {
        // The --set values reach the processor first, as values a host sent earlier.
        passValuesOn();
        for (const auto& assignment : args.values ("raw"))
            session.getParameters().applyRaw (assignment);
    }

    if (args.has ("save"))
    {
        if (args.has ("set") || args.has ("raw"))
            passValuesOn();
        PluginState::save (session.getPlugin(), args.value ("save"));
    }

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("parameters", PluginReport::describeParameters (session.getParameters().describe()));
    PluginReport::print (result, args.has ("json"));
    return 0;
}
} // namespace korva::host
