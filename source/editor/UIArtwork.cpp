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

    if (videoReader.readNextFrame (videoFrame))
        videoFrameReady = true;

    artworkLayer.repaint (0, 0, getWidth(), Layout::videoAreaHeight (getHeight()));
}

void UI::rebuildScaledArtwork()
{
    // Made for the display the editor is on; at scale 1 a window pixel is a device pixel.
    const auto pixelScale = juce::jmax (0.01f, juce::Component::getApproximateScaleFactorForComponent (this));
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scale = Layout::canvasScale (width, height);

    scaledOverlay = KorvaMini::ScaledImage::forRectangle (bakedOverlayImage, getLocalBounds().toFloat(), pixelScale);
    scaledRightKnob = KorvaMini::ScaledImage::forTurning (rightKnobImage, scale.sx, scale.sy, pixelScale);

    scaledKnobPositions.clear();
    for (size_t mode = 0; mode < knobPositionImages.size(); ++mode)
    {
        const auto& image = knobPositionImages[mode];
        scaledKnobPositions.push_back (
            image.isNull() ? KorvaMini::ScaledImage()
                           : KorvaMini::ScaledImage::forRectangle (image,
                                                                   Layout::leftKnobRect (scale, ProductData::leftKnobCentre,
                                                                                         ProductData::modeKnobs[mode].anchor,
                                                                                         image.getWidth(), image.getHeight()),
                                                                   pixelScale));
    }
}

void UI::paintArtwork (juce::Graphics& g)
{
    if (videoFrameReady && videoFrame.isValid())
        g.drawImageWithin (videoFrame, 0, 0, getWidth(), Layout::videoAreaHeight (getHeight()),
                           juce::RectanglePlacement::fillDestination);

    scaledOverlay.draw (g);

    const auto mode = juce::jlimit (0, numModes - 1, juce::roundToInt (modeSlider.getValue()));
    if ((size_t) mode < scaledKnobPositions.size())
        scaledKnobPositions[(size_t) mode].draw (g);

    paintAmountKnob (g);
}

void UI::paintAmountKnob (juce::Graphics& g)
{
    if (rightKnobImage.isNull())
        return;

    const auto angle = Layout::amountKnobAngle (ProductData::amountKnobTurn, amountSlider.getValue());
    scaledRightKnob.drawTurned (g,
                                Layout::amountKnobCentre (Layout::canvasScale (getWidth(), getHeight()),
                                                          ProductData::rightKnobCentre, rightKnobImage.getWidth(),
                                                          rightKnobImage.getHeight()),
                                angle);
}
