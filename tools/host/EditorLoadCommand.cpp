// korva-host editor-load: what an open editor costs while audio plays, and how long a resize
// holds up the message thread. Figures to read by hand on an otherwise quiet machine.

#include "Commands.h"

#include "AudioFeeder.h"
#include "CommandLine.h"
#include "EditorWindow.h"
#include "HostError.h"
#include "MessageLoop.h"
#include "PluginSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <optional>
#include <vector>

namespace korva::host
{
namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + 1.0e-6 * (double) t.tv_usec; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** The process's share of one core, in per cent, while the message loop runs for that long. */
double cpuShareWhileRunning (double seconds)
{
    const auto cpuStart = processCpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    settleMessages (juce::roundToInt (seconds * 1000.0));
    const auto wall = 0.001 * (juce::Time::getMillisecondCounterHiRes() - wallStart);
    return 100.0 * (processCpuSeconds() - cpuStart) / wall;
}

/** CPU time of the calling thread in milliseconds: what a stall cost the message thread itself,
    apart from the time other processes on a busy machine took its core. */
double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/** While started, ticks on the message thread every millisecond and keeps the longest gap
    between ticks: how long something else held the thread (a resize, the paint it causes), in
    wall time and in the thread's own CPU time. It runs only over the spans it measures, since a
    thousand wake-ups a second would otherwise count as the editor's cost. */
class StallMeter : private juce::Timer
{
public:
    ~StallMeter() override { stopTimer(); }

    void start()
    {
        last = juce::Time::getMillisecondCounterHiRes();
        lastCpu = threadCpuMs();
        longest = longestCpu = 0.0;
        startTimer (1);
    }

    /** Stops ticking, counting the time since the last tick as a gap too. */
    void stop()
    {
        timerCallback();
        stopTimer();
    }

    double longestMs() const { return longest; }
    double longestCpuMs() const { return longestCpu; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = threadCpuMs();
        longest = std::max (longest, now - last);
        longestCpu = std::max (longestCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    }

    double last = 0.0, lastCpu = 0.0;
    double longest = 0.0, longestCpu = 0.0;
};

int heightForWidth (int width)
{
    // The editors' own aspect rule.
    return juce::roundToInt ((float) width / 0.90909094f);
}

struct CallTime
{
    double wallMs, cpuMs;
};

CallTime timedSetSize (juce::Component& editor, int width)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto startCpu = threadCpuMs();
    editor.setSize (width, heightForWidth (width));
    return { juce::Time::getMillisecondCounterHiRes() - start, threadCpuMs() - startCpu };
}

void printShare (const juce::String& what, const std::vector<double>& rounds)
{
    std::cout << what << ": cpu " << median (rounds) << " % of a core (median of";
    for (const auto share : rounds)
        std::cout << " " << share;
    std::cout << ")" << std::endl;
}
} // namespace

int Commands::editorLoad (const juce::StringArray& arguments)
{
    const CommandLine args (arguments,
                            { { "width", "seconds", "rounds", "set", "state-in", "settle-ms", "drag-steps" }, { "no-closed" } });
    const auto bundle = args.getOnlyPositional ("plug-in bundle");
    const double seconds = args.doubleValue ("seconds", 10.0, 0.1, 3600.0);
    const int rounds = args.intValue ("rounds", 3, 1, 100);
    const int settleMs = args.intValue ("settle-ms", 1000, 0, 60000);
    const int dragSteps = args.intValue ("drag-steps", 20, 0, 1000);

    std::vector<int> widths;
    for (const auto& width : args.values ("width"))
        if (width.containsOnly ("0123456789") && width.isNotEmpty())
            widths.push_back (width.getIntValue());
        else
            throw UsageError ("--width takes a whole number of pixels");
    if (widths.empty())
        widths = { 500, 1000, 2200 };

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    PluginSession session (bundle, sampleRate, blockSize);
    session.restore (args.value ("state-in"), args.values ("set"));
    AudioFeeder feeder (session.getPlugin(), sampleRate, blockSize);

    std::cout << std::fixed << std::setprecision (1);
    std::cout << "audio: " << sampleRate << " Hz in blocks of " << blockSize << " at real-time pace; " << rounds << " rounds of "
              << seconds << " s each" << std::endl;
    settleMessages (settleMs);

    if (! args.has ("no-closed"))
    {
        std::vector<double> shares;
        for (int i = 0; i < rounds; ++i)
            shares.push_back (cpuShareWhileRunning (seconds));
        printShare ("editor closed", shares);
    }

    EditorWindow window (session.getPlugin());
    auto& editor = window.get();
    StallMeter stalls;

    for (const auto width : widths)
    {
        const auto from = editor.getBounds();
        settleMessages (settleMs);
        // The same span without a resize: a video frame's decode and paint stall the thread too.
        stalls.start();
        settleMessages (500);
        stalls.stop();
        const auto quietStall = stalls.longestMs(), quietStallCpu = stalls.longestCpuMs();
        stalls.start();
        const auto call = timedSetSize (editor, width);
        // The paint that the resize asks for comes from the message loop.
        settleMessages (500);
        stalls.stop();
        std::cout << "resize " << from.getWidth() << " x " << from.getHeight() << " -> " << editor.getWidth() << " x "
                  << editor.getHeight() << ": setSize " << call.wallMs << " ms, longest message-thread stall "
                  << stalls.longestMs() << " ms; thread cpu: setSize " << call.cpuMs << " ms, stall " << stalls.longestCpuMs()
                  << " ms; with no resize: stall " << quietStall << " ms, thread cpu " << quietStallCpu << " ms" << std::endl;

        settleMessages (settleMs);
        std::vector<double> shares;
        for (int i = 0; i < rounds; ++i)
            shares.push_back (cpuShareWhileRunning (seconds));
        printShare ("editor open at " + juce::String (editor.getWidth()) + " x " + juce::String (editor.getHeight()), shares);
    }

    if (dragSteps > 0 && ! widths.empty())
    {
        // A live drag: a step every 16 ms, as a window manager sends them, from the last size to
        // the first and back.
        const auto lastWidth = editor.getWidth();
        const auto firstWidth = widths.front() == lastWidth ? juce::jmax (360, lastWidth / 2) : widths.front();
        std::vector<double> calls, callsCpu, stallTimes, stallsCpu;
        for (int pass = 0; pass < 2; ++pass)
            for (int step = 1; step <= dragSteps; ++step)
            {
                const auto t = (double) step / dragSteps;
                const auto target =
                    pass == 0 ? lastWidth + (firstWidth - lastWidth) * t : firstWidth + (lastWidth - firstWidth) * t;
                stalls.start();
                const auto call = timedSetSize (editor, juce::roundToInt (target));
                calls.push_back (call.wallMs);
                callsCpu.push_back (call.cpuMs);
                settleMessages (16);
                stalls.stop();
                stallTimes.push_back (stalls.longestMs());
                stallsCpu.push_back (stalls.longestCpuMs());
            }
        std::cout << "drag " << lastWidth << " <-> " << firstWidth << " in " << dragSteps << " steps each way: setSize median "
                  << median (calls) << " ms, longest " << *std::max_element (calls.begin(), calls.end())
                  << " ms (thread cpu median " << median (callsCpu) << ", longest "
                  << *std::max_element (callsCpu.begin(), callsCpu.end()) << "); message-thread stall median "
                  << median (stallTimes) << " ms, longest " << *std::max_element (stallTimes.begin(), stallTimes.end())
                  << " ms (thread cpu median " << median (stallsCpu) << ", longest "
                  << *std::max_element (stallsCpu.begin(), stallsCpu.end()) << ")" << std::endl;
    }
    return 0;
}
} // namespace korva::host
