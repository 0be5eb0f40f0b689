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
