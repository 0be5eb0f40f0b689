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

void UI::paintArtwork (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (videoFrameReady && videoFrame.isValid())
        g.drawImageWithin (videoFrame, 0, 0, width, Layout::videoAreaHeight (height),
                           juce::RectanglePlacement::fillDestination);

    if (bakedOverlayImage.isValid())
        g.drawImage (bakedOverlayImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto mode = juce::jlimit (0, numModes - 1, juce::roundToInt (modeSlider.getValue()));
    if ((size_t) mode < knobPositionImages.size() && knobPositionImages[(size_t) mode].isValid())
    {
        const auto& image = knobPositionImages[(size_t) mode];
        g.drawImage (image,
                     Layout::leftKnobRect (Layout::canvasScale (width, height), ProductData::leftKnobCentre,
                                           ProductData::modeKnobs[(size_t) mode].anchor, image.getWidth(), image.getHeight()),
                     juce::RectanglePlacement::stretchToFit);
    }

    paintAmountKnob (g);
}

void UI::paintAmountKnob (juce::Graphics& g)
{
    if (rightKnobImage.isNull())
        return;

    const auto angle = Layout::amountKnobAngle (ProductData::amountKnobTurn, amountSlider.getValue());
    const auto transform = Layout::amountKnobTransform (Layout::canvasScale (getWidth(), getHeight()),
                                                        ProductData::rightKnobCentre, rightKnobImage.getWidth(),
                                                        rightKnobImage.getHeight(), angle);
    g.drawImageTransformed (rightKnobImage, transform, false);
}
