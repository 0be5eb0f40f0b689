#pragma once

// The processor of the product this library is built for; it brings KorvaMini::ProductData.
#ifndef KORVA_PRODUCT_PROCESSOR_HEADER
#error "compiled per product: define KORVA_PRODUCT_PROCESSOR_HEADER (korva_add_product does)"
#endif
#include KORVA_PRODUCT_PROCESSOR_HEADER

#include "editor/LookAndFeel.h"
#include "editor/MiniKnobLookAndFeel.h"
#include "editor/ScaledImage.h"
#include "foundation/EditorBase.h"
#include "foundation/video/VideoFrameReader.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

/** The editor window of every product: the looping product video, the baked overlay, the mode
    knob as one pre-rendered image per position, the amount knob image turned by the amount,
    invisible dot buttons that pick a mode and, in products that have them, small drawn knobs with
    a tooltip. Everything is laid out on a 2000 x 2200 design canvas scaled to the window, which
    keeps the canvas aspect. What differs by product comes from its data (KorvaMini::ProductData).

    Message thread only. */
class UI : public juce::AudioProcessorEditor, public Vostrel::EditorBase
{
public:
    /** Full-window child behind the controls that draws the video and the artwork. */
    class ArtworkLayer : public juce::Component
    {
    public:
        explicit ArtworkLayer (UI& owner);
        ~ArtworkLayer() override;
        void paint (juce::Graphics&) override;

    private:
        UI& owner;
    };

    /** Advances the video at the clip's frame rate. */
    class VisualizerTimer : public juce::Timer
    {
    public:
        explicit VisualizerTimer (UI& owner) noexcept;
        ~VisualizerTimer() override;
        void timerCallback() override;

    private:
        UI& owner;
    };

    /** Invisible hit area over a mode dot of the artwork; reacts to the press of any button. */
    class ModeDotButton : public juce::Component
    {
    public:
        ModeDotButton() = default;
        ~ModeDotButton() override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void()> onClick;
    };

    /** A small drawn knob that reports the mouse entering and leaving it. */
    class MiniKnobSlider : public juce::Slider
    {
    public:
        MiniKnobSlider() = default;
        ~MiniKnobSlider() override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;

        std::function<void (MiniKnobSlider&)> onMouseEnter;
        std::function<void (MiniKnobSlider&)> onMouseExit;
    };

    /** The box that names a small knob while the mouse is over it. */
    class MiniKnobTooltip : public juce::Component
    {
    public:
        MiniKnobTooltip() = default;
        ~MiniKnobTooltip() override;
        void paint (juce::Graphics&) override;

        const juce::String& getText() const noexcept { return text; }
        /** The knob the tooltip is shown for; null while hidden. */
        const MiniKnobSlider* getTarget() const noexcept { return target; }

        static juce::Colour boxColour() noexcept { return juce::Colour (44, 40, 28); }
        static juce::Colour textColour() noexcept { return juce::Colour (246, 223, 164); }

    private:
        friend class UI;

        juce::String text;
        MiniKnobSlider* target = nullptr;
    };

    explicit UI (P& processorToUse);
    ~UI() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Draws the video, the overlay and both knobs in the editor's coordinates. */
    void paintArtwork (juce::Graphics&);
    void paintAmountKnob (juce::Graphics&);

    /** One video tick: reads the next frame while audio is running and repaints the video area. */
    void advanceVideoFrame();

    void showMiniKnobTooltip (MiniKnobSlider& knob);

    /** Read-only views for tests. */
    bool isVideoFrameReady() const noexcept { return videoFrameReady; }
    const juce::Image& getVideoFrame() const noexcept { return videoFrame; }
    const juce::Timer& getVisualizerTimer() const noexcept { return visualizerTimer; }

    static juce::Colour backgroundColour() noexcept { return juce::Colour (44, 40, 28); }

private:
    using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ProductData = KorvaMini::ProductData;
    static constexpr int numModes = (int) ProductData::modes.size();
    static constexpr int numMiniKnobs = (int) ProductData::miniKnobs.size();

    /** An artwork image resampled for the window size and pixel scale it was made at; a pixel
        scale of 0 marks one never made. */
    struct CachedArtwork
    {
        KorvaMini::ScaledImage image;
        juce::Point<int> windowSize;
        float pixelScale = 0.0f;
    };

    /** Caches remade off the message thread: once the window size has stood still for a moment,
        a thread of its own resamples the artwork for it and hands the images back to the message
        thread. Until then paint draws the older caches scaled, so that a resize or a live drag
        holds up the message thread only for that fast draw. */
    class ArtworkRebuild : private juce::Timer
    {
    public:
        explicit ArtworkRebuild (UI& owner);
        ~ArtworkRebuild() override;

        /** Asks for caches at the editor's present size and pixel scale. */
        void request (juce::Point<int> windowSize, float pixelScale);
        /** The caches for that size arrived (or were dropped); a later request may start again. */
        void finished() noexcept { running = false; }

    private:
        void timerCallback() override;

        UI& owner;
        juce::Point<int> wantedSize, startedSize;
        float wantedScale = 0.0f, startedScale = 0.0f;
        bool running = false;
        // Joined, never abandoned: it reads the editor's images.
        std::thread worker;
    };

    struct RebuiltArtwork
    {
        juce::Point<int> windowSize;
        float pixelScale;
        KorvaMini::ScaledImage overlay, rightKnob, knob;
        int mode;
    };

    void restoreEditorSize();
    float artworkPixelScale() const;
    // The artwork resampled for a window size; they read only images that stay as loaded, so
    // the rebuild thread may call them too.
    KorvaMini::ScaledImage makeOverlay (juce::Point<int> windowSize, float pixelScale) const;
    KorvaMini::ScaledImage makeRightKnob (juce::Point<int> windowSize, float pixelScale) const;
    KorvaMini::ScaledImage makeKnobPosition (int mode, juce::Point<int> windowSize, float pixelScale) const;
    /** Draws a cache made for the present size as it is, and one made for another size scaled
        to this one with fast resampling, asking for new caches; makes the first one at once. */
    template <typename MakeImage, typename DrawImage>
    void drawCached (juce::Graphics&, CachedArtwork& cached, float pixelScale, MakeImage&& make, DrawImage&& draw);
    void installRebuilt (const RebuiltArtwork& rebuilt);
    juce::Rectangle<int> videoArea() const;
    juce::Point<int> videoFramePixels (float pixelScale) const;
    void setUpVideo();
    void selectMode (int mode);
    void setUpMiniKnob (MiniKnobSlider& knob, const juce::String& name, juce::Colour indicatorColour);
    void setMiniKnobBounds (MiniKnobSlider& knob, juce::Rectangle<float> designRect);
    void hideMiniKnobTooltip (MiniKnobSlider& knob);
    void placeMiniKnobTooltip();

    // Construction runs in this order and destruction in reverse: the look-and-feels outlive the
    // sliders that point to them, and the attachments go before the sliders they bind.
    P& processorRef;
    ArtworkLayer artworkLayer { *this };
    VisualizerTimer visualizerTimer { *this };
    MiniKnobTooltip miniKnobTooltip;
    juce::Image bakedOverlayImage;
    juce::Image rightKnobImage;
    std::vector<juce::Image> knobPositionImages;
    // The three above resampled for the window's size, so that a paint only copies them. Each is
    // remade when it is next drawn at another size, so a resize costs only what is on screen.
    CachedArtwork scaledOverlay;
    CachedArtwork scaledRightKnob;
    std::vector<CachedArtwork> scaledKnobPositions;
    VideoFrameReader videoReader;
    // Decoded at the device size of the video area, to be drawn 1:1; until the first frame at a
    // new size, the last one is scaled to fit.
    juce::Image videoFrame;
    bool videoFrameReady = false;
    KorvaMini::LookAndFeel lookAndFeel;
    KorvaMini::MiniKnobLookAndFeel miniKnobLookAndFeel;
    juce::Slider modeSlider;
    juce::Slider amountSlider;
    std::array<ModeDotButton, KorvaMini::numModeDots> modeDots;
    // One per entry of ProductData::miniKnobs, in that order.
    std::array<MiniKnobSlider, numMiniKnobs> miniKnobs;
    std::unique_ptr<Attachment> modeAttachment;
    std::unique_ptr<Attachment> amountAttachment;
    std::array<std::unique_ptr<Attachment>, numMiniKnobs> miniKnobAttachments;
    // Last, so that its thread has stopped before anything it reads goes.
    ArtworkRebuild artworkRebuild { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UI)
};
