/*
 * Runs the blocks command: it loads a plug-in bundle, applies any --set values, then runs a seeded
 * series of random-length blocks of noise through processBlock, changing a random automatable
 * parameter every third block. Around each block it reads the allocation probe. It then prints a
 * report with the seed, the counts and, in a counting build, the allocator totals.
 */
#include "Commands.h"

#include "AllocationProbe.h"
#include "CommandLine.h"
#include "HostError.h"
#include "PluginReport.h"
#include "PluginSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <random>

namespace korva::host
{
int Commands::blocks (const juce::StringArray& arguments)
{
    const CommandLine args (arguments, { { "blocks", "max-block", "rate", "seed", "set" }, { "json" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    const int blockCount = args.intValue ("blocks", 10000, 1, 10000000);
    const int maxBlock = args.intValue ("max-block", 2048, 1, 65536);
    const double sampleRate = args.doubleValue ("rate", 48000.0, 8000.0, 768000.0);
    // Without --seed a random one is drawn; it goes into the report, so the run can be repeated
    // with the same block sizes, samples and parameter moves.
    const auto seed = args.has ("seed") ? (std::uint32_t) args.value ("seed").getLargeIntValue() : std::random_device {}();

    PluginSession session (bundle, sampleRate, maxBlock);
    session.restore ({}, args.values ("set"));
    auto& plugin = session.getPlugin();

    juce::Array<juce::AudioProcessorParameter*> automatable;
    for (auto* parameter : plugin.getParameters())
        if (parameter->isAutomatable())
            automatable.add (parameter);

    plugin.setNonRealtime (false);
    plugin.prepareToPlay (sampleRate, maxBlock);
    // One buffer, with as many channels as the wider side and at least one, serves as both input
    // and output; each block is a view of its first n samples.
    juce::AudioBuffer<float> buffer (
        std::max (1, std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels())), maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    // The framework's hosting side sizes its channel pointer lists in the first block it hosts;
    // that block is processed before counting starts, so that what is counted is the plug-in's.
    midi.clear();
    buffer.clear();
    plugin.processBlock (buffer, midi);

    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> blockSize (1, maxBlock);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f), normalised (0.0f, 1.0f);
    std::size_t calls = 0, worst = 0;
    int allocatingBlocks = 0, firstAllocating = -1, parameterChanges = 0;

    for (int block = 0; block < blockCount; ++block)
    {
        // A host's automation or a user's move: the change reaches the plug-in with the next block.
        if (! automatable.isEmpty() && block % 3 == 0)
        {
            auto* parameter = automatable[std::uniform_int_distribution<int> (0, automatable.size() - 1) (rng)];
            parameter->setValueNotifyingHost (normalised (rng));
            ++parameterChanges;
        }

        const int n = blockSize (rng);
        // The view refers to the buffer's own channel memory rather than copying samples.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
        for (int channel = 0; channel < view.getNumChannels(); ++channel)
            for (int i = 0; i < n; ++i)
                view.setSample (channel, i, sample (rng));
        midi.clear();

        // Only the processBlock call lies between the two reads, so parameter changes and noise
        // generation are not counted.
        const auto before = AllocationProbe::callsOnThisThread();
        plugin.processBlock (view, midi);
        const auto made = AllocationProbe::callsOnThisThread() - before;

        if (made > 0)
        {
            calls += made;
            worst = std::max (worst, made);
            // The post-increment compares the old count, so firstAllocating is set only on the
            // first allocating block.
            if (allocatingBlocks++ == 0)
                firstAllocating = block;
        }
    }
    plugin.releaseResources();

    auto* report = new juce::DynamicObject();
    juce::var result (report);
    report->setProperty ("seed", (juce::int64) seed);
    report->setProperty ("blocks", blockCount);
    report->setProperty ("maxBlock", maxBlock);
    report->setProperty ("parameterChanges", parameterChanges);
    report->setProperty ("allocationsCounted", AllocationProbe::isCounting());
    // In the plain build the probe always reads zero, so the allocator figures are left out rather
    // than reported as zero.
    if (AllocationProbe::isCounting())
    {
        report->setProperty ("allocatorCalls", (juce::int64) calls);
        report->setProperty ("blocksWithAllocations", allocatingBlocks);
        report->setProperty ("mostCallsInOneBlock", (juce::int64) worst);
        report->setProperty ("firstAllocatingBlock", firstAllocating);
    }
    PluginReport::print (result, args.has ("json"));
    return 0;
}
} // namespace korva::host
