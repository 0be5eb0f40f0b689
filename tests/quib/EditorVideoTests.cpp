// Video playback in the editor and the life of its temporary clip files. Timer ticks are driven
// by calling the tick directly.

#include "support/EditorTestSupport.h"
#include "support/ImageCompare.h"

#include "editor/EmbeddedResources.h"

#include <sys/stat.h>

using namespace korva::test;

namespace
{
bool productEmbedsClip()
{
    int size = 0;
    return findEmbeddedResource (ProductData::video.fileName, size) != nullptr && size > 0;
}

int temporaryClipCount()
{
    return getVideoTempFolder().getNumberOfChildFiles (juce::File::findFiles);
}

class EditorVideo : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE (productEmbedsClip());
    }
};
} // namespace

TEST_F (EditorTest, WithoutAPlayableClipTheEditorRunsWithoutVideo)
{
    // A video folder that others may write to is refused, so the clip cannot be played.
    const auto shared = getVideoTempFolder().getParentDirectory();
    ASSERT_TRUE (shared.createDirectory());
    ASSERT_EQ (chmod (shared.getFullPathName().toRawUTF8(), 0777), 0);
    struct Restore
    {
        juce::File folder;
        ~Restore() { chmod (folder.getFullPathName().toRawUTF8(), 0700); }
    } restore { shared };

    OpenEditor open;
    auto& ui = open.ui();
    EXPECT_FALSE (ui.isVideoFrameReady());
    EXPECT_FALSE (ui.getVisualizerTimer().isTimerRunning());

    open.processor.markAudioActive();
    ui.advanceVideoFrame();
    EXPECT_FALSE (ui.isVideoFrameReady());
    EXPECT_EQ (temporaryClipCount(), 0);
}

TEST_F (EditorVideo, ShowsTheFirstFrameAtOnceAndTicksAtTheClipsFrameRate)
{
    OpenEditor open;
    EXPECT_TRUE (open.ui().isVideoFrameReady());
    ASSERT_TRUE (open.ui().getVisualizerTimer().isTimerRunning());
    EXPECT_EQ (open.ui().getVisualizerTimer().getTimerInterval(), 100);
}

TEST_F (EditorVideo, ThePictureMovesOnlyWhileAudioIsRunning)
{
    OpenEditor open;
    auto& ui = open.ui();
    const juce::Rectangle<int> videoArea (0, 0, ui.getWidth(), ui.getHeight() / 2);
    auto picture = [&] { return ui.createComponentSnapshot (videoArea, true, 1.0f); };

    open.processor.clearAudioActive();
    const auto first = picture();
    for (int tick = 0; tick < 3; ++tick)
        ui.advanceVideoFrame();
    EXPECT_TRUE (samePixels (picture(), first)) << "the video moved without audio";

    open.processor.markAudioActive();
    ui.advanceVideoFrame();
    const auto moved = picture();
    EXPECT_FALSE (samePixels (moved, first)) << "the video stood still while audio was running";

    // When the host stops, the current frame stays.
    open.processor.clearAudioActive();
    ui.advanceVideoFrame();
    EXPECT_TRUE (samePixels (picture(), moved));
}

TEST_F (EditorTest, OpeningAndClosingLeavesNoClipFilesBehind)
{
    const auto before = temporaryClipCount();
    {
        // Editors of two processors open at once each play from a file of their own.
        OpenEditor first, second;
        EXPECT_EQ (temporaryClipCount(), before + 2);
    }
    EXPECT_EQ (temporaryClipCount(), before);

    P processor;
    for (int i = 0; i < 20; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (dynamic_cast<UI*> (editor.get()), nullptr);
    }
    EXPECT_EQ (temporaryClipCount(), before);
}

TEST_F (EditorVideo, FramesAreDecodedAtTheDrawnSizeAndShownPixelForPixel)
{
    OpenEditor open;
    auto& ui = open.ui();
    ui.setSize (500, 550);
    open.processor.markAudioActive();
    ui.advanceVideoFrame();
    ASSERT_EQ (ui.getVideoFrame().getBounds(), juce::Rectangle<int> (0, 0, 500, 275));

    // Window points whose surroundings the overlay leaves clear show the video alone.
    const auto overlay = loadEmbeddedImage (ProductData::overlayImage);
    auto clearAround = [&] (int x, int y, int windowWidth) {
        const int designX = x * 2000 / windowWidth, designY = y * 2000 / windowWidth;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx)
                if (overlay.getPixelAt (juce::jlimit (0, 1999, designX + dx), juce::jlimit (0, 2199, designY + dy)).getAlpha()
                    != 0)
                    return false;
        return true;
    };

    const auto shown = ui.createComponentSnapshot ({ 0, 0, 500, 275 }, true, 1.0f);
    int compared = 0;
    for (int y = 0; y < 275; y += 3)
        for (int x = 0; x < 500; x += 3)
            if (clearAround (x, y, 500))
            {
                ASSERT_EQ (shown.getPixelAt (x, y), ui.getVideoFrame().getPixelAt (x, y)) << x << ", " << y;
                ++compared;
            }
    EXPECT_GT (compared, 1000) << "too little of the video shows through the overlay";

    // After a resize the last frame is stretched over the new area until the next one comes at
    // the new size.
    const auto lastFrame = ui.getVideoFrame();
    ui.setSize (1000, 1100);
    const auto stretched = ui.createComponentSnapshot ({ 0, 0, 1000, 550 }, true, 1.0f);
    compared = 0;
    int matching = 0;
    for (int y = 10; y < 540; y += 17)
        for (int x = 10; x < 990; x += 17)
            if (clearAround (x, y, 1000))
            {
                const auto expected = lastFrame.getPixelAt (x / 2, y / 2);
                const auto actual = stretched.getPixelAt (x, y);
                const auto distance = std::abs (actual.getRed() - expected.getRed())
                                      + std::abs (actual.getGreen() - expected.getGreen())
                                      + std::abs (actual.getBlue() - expected.getBlue());
                matching += distance < 30 ? 1 : 0;
                ++compared;
            }
    // Interpolation moves the colours at the picture's own edges; a frame drawn 1:1 into the
    // corner, or not at all, matches at few of the points.
    ASSERT_GT (compared, 100);
    EXPECT_GT (matching, compared * 9 / 10) << matching << " of " << compared;

    ui.advanceVideoFrame();
    EXPECT_EQ (ui.getVideoFrame().getBounds(), juce::Rectangle<int> (0, 0, 1000, 550));
}
