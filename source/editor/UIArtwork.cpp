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
    videoFrame = juce::Image (juce::Image::ARGB, 2000, 1100, false);

    int size = 0;
    const auto* data = findEmbeddedResource (ProductData::video.fileName, size);
    if (data == nullptr || size <= 0)
        return;

    if (! videoReader.open (data, (size_t) size, ProductData::video.fileName, getVideoTempFolder()))
        return;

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

    artworkLayer.repaint (videoArea());
}

juce::Rectangle<int> UI::videoArea() const
{
    return { 0, 0, getWidth(), Layout::videoAreaHeight (getHeight()) };
}

juce::Point<int> UI::videoFramePixels (float pixelScale) const
{
    const auto area = videoArea().toFloat() * pixelScale;
    return { juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()) };
}

float UI::artworkPixelScale() const
{
    // Made for the display the editor is on; at scale 1 a window pixel is a device pixel.
    return juce::jmax (0.01f, juce::Component::getApproximateScaleFactorForComponent (this));
}

template <typename MakeImage>
const KorvaMini::ScaledImage& UI::upToDate (CachedArtwork& cached, float pixelScale, MakeImage&& make)
{
    const juce::Point<int> windowSize (getWidth(), getHeight());
    if (cached.windowSize != windowSize || cached.pixelScale != pixelScale)
    {
        cached.image = make();
        cached.windowSize = windowSize;
        cached.pixelScale = pixelScale;
    }
    return cached.image;
}

void UI::paintArtwork (juce::Graphics& g)
{
    const auto pixelScale = artworkPixelScale();
    const auto scale = Layout::canvasScale (getWidth(), getHeight());

    if (videoFrameReady && videoFrame.isValid())
    {
        const auto area = videoArea();
        if (videoFramePixels (pixelScale) == juce::Point<int> (videoFrame.getWidth(), videoFrame.getHeight()))
            g.drawImageTransformed (videoFrame, juce::AffineTransform::scale (1.0f / pixelScale), false);
        else
            g.drawImageWithin (videoFrame, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                               juce::RectanglePlacement::fillDestination);
    }

    upToDate (scaledOverlay, pixelScale, [&] {
        return KorvaMini::ScaledImage::forRectangle (bakedOverlayImage, getLocalBounds().toFloat(), pixelScale);
    }).draw (g);

    const auto mode = juce::jlimit (0, numModes - 1, juce::roundToInt (modeSlider.getValue()));
    if ((size_t) mode < knobPositionImages.size() && knobPositionImages[(size_t) mode].isValid())
    {
        const auto& image = knobPositionImages[(size_t) mode];
        upToDate (scaledKnobPositions[(size_t) mode], pixelScale, [&] {
            return KorvaMini::ScaledImage::forRectangle (image,
                                                         Layout::leftKnobRect (scale, ProductData::leftKnobCentre,
                                                                               ProductData::modeKnobs[(size_t) mode].anchor,
                                                                               image.getWidth(), image.getHeight()),
                                                         pixelScale);
        }).draw (g);
    }

    paintAmountKnob (g);
}

void UI::paintAmountKnob (juce::Graphics& g)
{
    if (rightKnobImage.isNull())
        return;

    const auto pixelScale = artworkPixelScale();
    const auto scale = Layout::canvasScale (getWidth(), getHeight());
    const auto angle = Layout::amountKnobAngle (ProductData::amountKnobTurn, amountSlider.getValue());
    upToDate (scaledRightKnob, pixelScale,
              [&] { return KorvaMini::ScaledImage::forTurning (rightKnobImage, scale.sx, scale.sy, pixelScale); })
        .drawTurned (
            g,
            Layout::amountKnobCentre (scale, ProductData::rightKnobCentre, rightKnobImage.getWidth(), rightKnobImage.getHeight()),
            angle);
}
