// The editor's drawing and video playback.

#include "editor/UI.h"

#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"

namespace Layout = KorvaMini::EditorLayout;

UI::ArtworkLayer::ArtworkLayer (UI& ownerToUse) : owner (ownerToUse)
{
    // Clicks go to the controls above and the editor below.
    setInterceptsMouseClicks (false, false);
}

UI::ArtworkLayer::~ArtworkLayer() = default;

void UI::ArtworkLayer::paint (juce::Graphics& g)
{
    // The layer covers the editor's whole bounds, so its coordinates are the editor's.
    owner.paintArtwork (g);
}

UI::VisualizerTimer::VisualizerTimer (UI& ownerToUse) noexcept : owner (ownerToUse) {}

UI::VisualizerTimer::~VisualizerTimer() = default;

void UI::VisualizerTimer::timerCallback()
{
    owner.advanceVideoFrame();
}

void UI::setUpVideo()
{
    // The first frame is decoded at 2000 x 1100; later ticks replace it with frames at the drawn
    // size.
    videoFrame = juce::Image (juce::Image::ARGB, 2000, 1100, false);

    int size = 0;
    const auto* data = findEmbeddedResource (ProductData::video.fileName, size);
    if (data == nullptr || size <= 0)
        return;

    if (! videoReader.open (data, (size_t) size, ProductData::video.fileName, getVideoTempFolder()))
        return;

    // videoFrameReady stays false if this read fails, and paint then skips the video.
    videoFrameReady = videoReader.readNextFrame (videoFrame);
    visualizerTimer.startTimer (Layout::videoTimerIntervalMs (videoReader.getFrameRate()));
}

void UI::advanceVideoFrame()
{
    // The picture moves only while the host is processing audio.
    if (! videoReader.isOpen() || ! processorRef.isAudioActive())
        return;

    // The frame is decoded straight to the size it is drawn at; a resize makes one new image,
    // which takes the place of the old only once a frame has filled it.
    const auto pixels = videoFramePixels (artworkPixelScale());
    // A failed read into the new image leaves the old frame in place and still shown; a zero-sized
    // area keeps decoding into the current image.
    if (pixels.x > 0 && pixels.y > 0 && (videoFrame.getWidth() != pixels.x || videoFrame.getHeight() != pixels.y))
    {
        juce::Image resized (juce::Image::ARGB, pixels.x, pixels.y, false);
        if (videoReader.readNextFrame (resized))
        {
            videoFrame = resized;
            videoFrameReady = true;
        }
    }
    else if (videoReader.readNextFrame (videoFrame))
    {
        videoFrameReady = true;
    }

    // Only the video strip is repainted, not the overlay or knobs below it.
    artworkLayer.repaint (videoArea());
}

juce::Rectangle<int> UI::videoArea() const
{
    return { 0, 0, getWidth(), Layout::videoAreaHeight (getHeight()) };
}

juce::Point<int> UI::videoFramePixels (float pixelScale) const
{
    // For example a 1000 x 550 area at a pixel scale of 2 gives a 2000 x 1100 frame.
    const auto area = videoArea().toFloat() * pixelScale;
    return { juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

float UI::artworkPixelScale() const
{
    // Made for the display the editor is on; at scale 1 a window pixel is a device pixel.
    return juce::jmax (0.01f, juce::Component::getApproximateScaleFactorForComponent (this));
}

KorvaMini::ScaledImage UI::makeOverlay (juce::Point<int> windowSize, float pixelScale) const
{
    // The overlay is stretched over the whole window from its top-left corner.
    return KorvaMini::ScaledImage::forRectangle (bakedOverlayImage, juce::Rectangle<int> ({}, windowSize).toFloat(), pixelScale);
}

KorvaMini::ScaledImage UI::makeRightKnob (juce::Point<int> windowSize, float pixelScale) const
{
    const auto scale = Layout::canvasScale (windowSize.x, windowSize.y);
    // The right knob is resampled unrotated; the angle is applied only when it is drawn.
    return KorvaMini::ScaledImage::forTurning (rightKnobImage, scale.sx, scale.sy, pixelScale);
}

KorvaMini::ScaledImage UI::makeKnobPosition (int mode, juce::Point<int> windowSize, float pixelScale) const
{
    // A negative mode becomes huge when cast to size_t, so it also yields an empty ScaledImage.
    if ((size_t) mode >= knobPositionImages.size())
        return {};

    const auto& image = knobPositionImages[(size_t) mode];
    const auto scale = Layout::canvasScale (windowSize.x, windowSize.y);
    return KorvaMini::ScaledImage::forRectangle (image,
                                                 Layout::leftKnobRect (scale, ProductData::leftKnobCentre,
                                                                       ProductData::modeKnobs[(size_t) mode].anchor,
                                                                       image.getWidth(), image.getHeight()),
                                                 pixelScale);
}

template <typename MakeImage, typename DrawImage>
void UI::drawCached (juce::Graphics& g, CachedArtwork& cached, float pixelScale, MakeImage&& make, DrawImage&& draw)
{
    const juce::Point<int> windowSize (getWidth(), getHeight());
    // The first draw makes its cache at once on the message thread, so there is always something
    // to draw.
    if (cached.pixelScale == 0.0f)
        cached = { make (windowSize, pixelScale), windowSize, pixelScale };

    if (cached.windowSize == windowSize && cached.pixelScale == pixelScale)
    {
        draw (g, cached.image, windowSize);
        return;
    }

    // A cache for another size or scale starts a background rebuild and is meanwhile stretched.
    artworkRebuild.request (windowSize, pixelScale);
    // A zero cached size would make the stretch below divide by zero.
    if (cached.windowSize.x <= 0 || cached.windowSize.y <= 0)
        return;

    // Everything is placed in proportion to the window, so the older picture only stretches.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // For example, a cache made at 1000 x 1100 drawn in a 1200 x 1320 window is scaled by 1.2 both
    // ways.
    g.addTransform (juce::AffineTransform::scale ((float) windowSize.x / (float) cached.windowSize.x,
                                                  (float) windowSize.y / (float) cached.windowSize.y));
    draw (g, cached.image, cached.windowSize);
}

void UI::installRebuilt (const RebuiltArtwork& rebuilt)
{
    // This is cleared even for a dropped result, so the next request can start a new rebuild.
    artworkRebuild.finished();
    if (rebuilt.windowSize != juce::Point<int> (getWidth(), getHeight()) || rebuilt.pixelScale != artworkPixelScale())
    {
        // Made for a size the window has left: the next paint asks again.
        artworkLayer.repaint();
        return;
    }

    scaledOverlay = { rebuilt.overlay, rebuilt.windowSize, rebuilt.pixelScale };
    scaledRightKnob = { rebuilt.rightKnob, rebuilt.windowSize, rebuilt.pixelScale };
    // Only the mode current when the rebuild started gets a new knob cache; other modes remake
    // theirs when they are next drawn at a mismatched size.
    if ((size_t) rebuilt.mode < scaledKnobPositions.size())
        scaledKnobPositions[(size_t) rebuilt.mode] = { rebuilt.knob, rebuilt.windowSize, rebuilt.pixelScale };
    artworkLayer.repaint();
}

UI::ArtworkRebuild::ArtworkRebuild (UI& ownerToUse) : owner (ownerToUse) {}

UI::ArtworkRebuild::~ArtworkRebuild()
{
    // With the timer stopped no new worker can start, and joining waits for one that is still
    // reading the editor's images.
    stopTimer();
    if (worker.joinable())
        worker.join();
}

void UI::ArtworkRebuild::request (juce::Point<int> windowSize, float pixelScale)
{
    // Repeats are ignored: the size already being built, or the size already waiting on the timer.
    if ((running && windowSize == startedSize && pixelScale == startedScale)
        || (isTimerRunning() && windowSize == wantedSize && pixelScale == wantedScale))
        return;

    // Each new size waits again, so that a drag makes caches only where it stops.
    wantedSize = windowSize;
    wantedScale = pixelScale;
    // Restarting a running JUCE timer resets its countdown, so each new size pushes the start back
    // 150 ms.
    startTimer (150);
}

void UI::ArtworkRebuild::timerCallback()
{
    stopTimer();
    if (running)
    {
        // One remake at a time; the next request after it comes back starts the next.
        startTimer (50);
        return;
    }

    running = true;
    startedSize = wantedSize;
    startedScale = wantedScale;
    // The slider is read here on the message thread; the worker gets only the copied mode.
    const auto mode = juce::jlimit (0, numModes - 1, juce::roundToInt (owner.modeSlider.getValue()));
    // The SafePointer lets the posted result be dropped if the editor has gone before it arrives.
    const juce::Component::SafePointer<UI> editor (&owner);
    const auto* ui = &owner;
    const auto size = startedSize;
    const auto scale = startedScale;
    // The previous worker has finished its work by now, but it must be joined, because assigning
    // over a joinable std::thread calls std::terminate.
    if (worker.joinable())
        worker.join();
    worker = std::thread ([editor, ui, size, scale, mode] {
        RebuiltArtwork rebuilt {
            size, scale, ui->makeOverlay (size, scale), ui->makeRightKnob (size, scale), ui->makeKnobPosition (mode, size, scale),
            mode
        };
        // The images go back to the message thread, where installRebuilt checks they still fit the
        // window.
        juce::MessageManager::callAsync ([editor, rebuilt] {
            if (editor != nullptr)
                editor->installRebuilt (rebuilt);
        });
    });
}

void UI::paintArtwork (juce::Graphics& g)
{
    const auto pixelScale = artworkPixelScale();

    if (videoFrameReady && videoFrame.isValid())
    {
        const auto area = videoArea();
        // A frame at exactly the device size is drawn at 1 / pixelScale, one frame pixel per
        // device pixel.
        if (videoFramePixels (pixelScale) == juce::Point<int> (videoFrame.getWidth(), videoFrame.getHeight()))
            g.drawImageTransformed (videoFrame, juce::AffineTransform::scale (1.0f / pixelScale), false);
        else
        {
            // While the size changes, and the artwork caches still wait for it to settle, the
            // frame of an earlier size is stretched fast too; afterwards, until a frame comes at
            // the new size, it is drawn as before.
            const juce::Graphics::ScopedSaveState saved (g);
            // The overlay cache being for another size means a resize is under way, so the
            // stretched frame is drawn with fast resampling too.
            if (scaledOverlay.pixelScale != 0.0f && scaledOverlay.windowSize != juce::Point<int> (getWidth(), getHeight()))
                g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.drawImageWithin (videoFrame, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               juce::RectanglePlacement::fillDestination);
        }
    }

    // A ScaledImage knows its own placement, so the size argument goes unused here.
    auto drawPlaced = [] (juce::Graphics& context, const KorvaMini::ScaledImage& image, juce::Point<int>) {
        image.draw (context);
    };
    drawCached (
        g, scaledOverlay, pixelScale, [this] (juce::Point<int> size, float scale) { return makeOverlay (size, scale); },
        drawPlaced);

    // The value is rounded and clamped, so 2.4 picks mode 2.
    const auto mode = juce::jlimit (0, numModes - 1, juce::roundToInt (modeSlider.getValue()));
    // Modes whose image failed to load have a null entry and draw nothing.
    if ((size_t) mode < knobPositionImages.size() && knobPositionImages[(size_t) mode].isValid())
        drawCached (
            g, scaledKnobPositions[(size_t) mode], pixelScale,
            [this, mode] (juce::Point<int> size, float scale) { return makeKnobPosition (mode, size, scale); }, drawPlaced);

    paintAmountKnob (g);
}

void UI::paintAmountKnob (juce::Graphics& g)
{
    // Without the image there is neither a cache nor a centre to compute.
    if (rightKnobImage.isNull())
        return;

    const auto angle = Layout::amountKnobAngle (ProductData::amountKnobTurn, amountSlider.getValue());
    drawCached (
        g, scaledRightKnob, artworkPixelScale(),
        [this] (juce::Point<int> size, float scale) { return makeRightKnob (size, scale); },
        [this, angle] (juce::Graphics& context, const KorvaMini::ScaledImage& image, juce::Point<int> size) {
            // The centre is computed at the cache's size, because drawCached's transform already
            // scales that size to the window.
            const auto scale = Layout::canvasScale (size.x, size.y);
            image.drawTurned (context,
                              Layout::amountKnobCentre (scale, ProductData::rightKnobCentre, rightKnobImage.getWidth(),
                                                        rightKnobImage.getHeight()),
                              angle);
        });
}
