// korva-host editor: snapshots of the test plug-in's generic editor. Needs an X display.

#include "HostProcess.h"
#include "support/ImageCompare.h"

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <regex>
#include <set>

namespace korva::test
{
namespace
{
class HostEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display; run under xvfb-run -a";
    }

    juce::Image snapshot (std::vector<std::string> arguments, HostRun& run) const
    {
        arguments.insert (arguments.begin(), { "editor", testBundle(), "--snapshot", scratch.path ("editor.png") });
        run = runHost (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return juce::ImageFileFormat::loadFrom (juce::File (scratch.path ("editor.png")));
    }

    ScratchFolder scratch;
};

std::set<juce::uint32> coloursOf (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours;
}

} // namespace

TEST_F (HostEditor, SnapshotShowsThePluginsOwnDrawingAtItsInitialSize)
{
    HostRun run;
    const auto normal = snapshot ({ "--set", "mode=Normal" }, run);
    ASSERT_TRUE (normal.isValid());

    std::smatch size;
    ASSERT_TRUE (std::regex_search (run.out, size, std::regex ("editor size: (\\d+) x (\\d+)"))) << run.out;
    EXPECT_EQ (normal.getWidth(), std::stoi (size[1]));
    EXPECT_EQ (normal.getHeight(), std::stoi (size[2]));
    // Text, slider and frames: far more than a flat background.
    EXPECT_GT (coloursOf (normal).size(), 20u);

    // The picture follows the plug-in's state, so it comes from the plug-in's own window, and
    // the same state draws the same picture.
    const auto swapped = snapshot ({ "--set", "mode=Swap" }, run);
    ASSERT_TRUE (swapped.isValid());
    EXPECT_FALSE (samePixels (normal, swapped));
    EXPECT_TRUE (samePixels (normal, snapshot ({ "--set", "mode=Normal" }, run)));
}

TEST_F (HostEditor, ResizesTheEditorWhileAudioRuns)
{
    HostRun run;
    // Larger than a default virtual screen: the capture does not depend on what the screen shows.
    const auto image = snapshot ({ "--width", "1400", "--height", "1100", "--feed-audio" }, run);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1400);
    EXPECT_EQ (image.getHeight(), 1100);
    EXPECT_NE (run.out.find ("resized to: 1400 x 1100"), std::string::npos) << run.out;
}
} // namespace korva::test

namespace korva::test
{
TEST (HostEditorLoad, PrintsTheCpuShareClosedAndAtEachSizeAndTheResizeTimes)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display; run under xvfb-run -a";

    const auto run = runHost ({ "editor-load", testBundle(), "--seconds", "0.3", "--rounds", "2", "--settle-ms", "50", "--width",
                                "400", "--width", "640", "--drag-steps", "3" });
    ASSERT_EQ (run.exitCode, 0) << run.err;

    // A share of one core: the audio thread keeps it above zero, and one process of this kind
    // cannot use more than the machine's cores.
    const auto maximumShare = 100.0 * juce::SystemStats::getNumCpus();
    auto expectShare = [&] (const std::string& pattern) {
        std::smatch found;
        ASSERT_TRUE (std::regex_search (run.out, found, std::regex (pattern + ": cpu ([0-9.]+) % of a core"))) << run.out;
        const auto share = std::stod (found[1]);
        EXPECT_GT (share, 0.0) << pattern;
        EXPECT_LT (share, maximumShare) << pattern;
    };
    expectShare ("editor closed");
    expectShare ("editor open at 400 x 440");
    expectShare ("editor open at 640 x 704");

    std::smatch resize;
    ASSERT_TRUE (std::regex_search (run.out, resize,
                                    std::regex ("-> 640 x 704: setSize ([0-9.]+) ms, longest message-thread stall ([0-9.]+) ms")))
        << run.out;
    // The stall is measured over a span that holds the setSize call.
    EXPECT_GE (std::stod (resize[2]), std::stod (resize[1]));
    EXPECT_NE (run.out.find ("drag 640 <-> 400 in 3 steps each way"), std::string::npos) << run.out;
}
} // namespace korva::test
