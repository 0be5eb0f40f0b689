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
