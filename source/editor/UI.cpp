/*
 * Builds and lays out the editor for the product's data: it loads the embedded artwork, opens the
 * video, sets up the mode, amount and mini knobs and the mode dots, and binds each control to its
 * processor parameter. The controls mostly serve as hit areas and value holders, since the artwork
 * layer draws the knob images from their values and is repainted on each change. Each resize
 * places everything as fractions of the window, writes the size back to the processor and restores
 * the stacking order. Hovering a mini knob routes through its enter and exit callbacks to one
 * shared tooltip that follows that knob.
 */
#include "editor/UI.h"

#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"

namespace Layout = KorvaMini::EditorLayout;

// The processor knows its editor only through this definition, compiled into the same product.
juce::AudioProcessorEditor* KorvaMini::ProductProcessor::createEditor()
{
    // The returned editor belongs to the caller, as JUCE's createEditor requires.
    return new UI (static_cast<P&> (*this));
}

UI::UI (P& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      Vostrel::EditorBase (processorToUse),
      processorRef (processorToUse)
{
    bakedOverlayImage = loadEmbeddedImage (ProductData::overlayImage);
    rightKnobImage = loadEmbeddedImage (ProductData::rightKnobImage);
    // A missing image stays as a null entry, so the index is always the mode.
    for (const auto& knob : ProductData::modeKnobs)
        knobPositionImages.push_back (loadEmbeddedImage (knob.fileName));
    // One cache per mode image, each starting with a pixel scale of 0, which marks it as never
    // made.
    scaledKnobPositions.resize (knobPositionImages.size());

    // If the embedded video is missing or will not open, the visualizer timer never starts and the
    // video area shows only the background.
    setUpVideo();

    addAndMakeVisible (artworkLayer);

    for (auto* slider : { &modeSlider, &amountSlider })
    {
        slider->setLookAndFeel (&lookAndFeel);
        slider->setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // The knob images are drawn by the artwork layer from the slider values, so every change
        // repaints that layer.
        slider->onValueChange = [this] { artworkLayer.repaint(); };
        addAndMakeVisible (*slider);
    }

    modeSlider.setScrollWheelEnabled (false);
    modeSlider.setMouseDragSensitivity (160);
    // Whole steps only: with four modes the values are 0, 1, 2 and 3, which paintArtwork rounds
    // and clamps to pick the knob image.
    modeSlider.setRange (0.0, (double) (numModes - 1), 1.0);
    amountSlider.setRange (0.0, 100.0, 0.01);

    for (int i = 0; i < KorvaMini::numModeDots; ++i)
    {
        auto& dot = modeDots[(size_t) i];
        dot.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        dot.onClick = [this, i] { selectMode (i); };
        addAndMakeVisible (dot);
    }

    // miniKnobs has exactly as many entries as ProductData::miniKnobs, so index i pairs each knob
    // with its data entry.
    for (size_t i = 0; i < miniKnobs.size(); ++i)
        setUpMiniKnob (miniKnobs[i], ProductData::miniKnobs[i].name, juce::Colour (ProductData::miniKnobs[i].indicatorArgb));

    // The tooltip becomes a child only in products with mini knobs, and it takes no mouse events,
    // so the pointer over it still reaches what lies beneath.
    if constexpr (numMiniKnobs > 0)
    {
        miniKnobTooltip.setInterceptsMouseClicks (false, false);
        addChildComponent (miniKnobTooltip);
    }

    modeAttachment = processorRef.createSliderAttachment (KorvaMini::ParameterIds::mode, modeSlider);
    // The attachment turns on a reset to the default; the mode knob has none.
    modeSlider.setDoubleClickReturnValue (false, 0.0);
    amountAttachment = processorRef.createSliderAttachment (KorvaMini::ParameterIds::amount, amountSlider);
    for (size_t i = 0; i < miniKnobs.size(); ++i)
        miniKnobAttachments[i] = processorRef.createSliderAttachment (ProductData::miniKnobs[i].parameterID, miniKnobs[i]);

    // paint fills the whole area with the background colour, so nothing behind the editor needs
    // drawing.
    setOpaque (true);
    // This comes last because its setSize triggers resized, which places children that must
    // already exist.
    restoreEditorSize();
}

UI::~UI()
{
    // Stops video ticks as teardown begins, so none runs against members that are being destroyed.
    visualizerTimer.stopTimer();

    // A JUCE look-and-feel must not still be in use by a component when it is deleted, so the
    // sliders drop theirs here.
    modeSlider.setLookAndFeel (nullptr);
    amountSlider.setLookAndFeel (nullptr);
    for (auto& knob : miniKnobs)
        knob.setLookAndFeel (nullptr);
}

void UI::restoreEditorSize()
{
    const auto width = Layout::clampWidth (processorRef.getSavedEditorSize().first);
    setSize (width, Layout::heightForWidth (width));

    const juce::PluginHostType host;
    // These hosts get the editor's own corner resizer; elsewhere the editor is resizable without
    // it.
    const auto useCornerResizer = host.isGarageBand() || host.isLogic() || host.isMainStage() || host.isProTools();
    setResizable (true, useCornerResizer);
    setResizeLimits (Layout::minimumWidth, Layout::minimumHeight, Layout::maximumWidth, Layout::maximumHeight);

    // The constrainer then holds the width-to-height ratio while the user drags.
    if (auto* sizeConstrainer = getConstrainer())
        sizeConstrainer->setFixedAspectRatio ((double) Layout::aspectRatio);
}

void UI::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour());
}

void UI::resized()
{
    // Every resize, including the one in restoreEditorSize, is saved, so the next editor opens at
    // this size.
    processorRef.saveEditorSize ({ getWidth(), getHeight() });

    const auto bounds = getLocalBounds();
    artworkLayer.setBounds (bounds);
    modeSlider.setBounds (Layout::placeFraction (bounds, ProductData::modeSlider));
    amountSlider.setBounds (Layout::placeFraction (bounds, ProductData::amountSlider));

    // Dots beyond the product's mode count stay hidden; each shown dot takes its place from the
    // shared fraction table via its dotPosition.
    for (size_t i = 0; i < modeDots.size(); ++i)
    {
        const auto shown = i < ProductData::modeKnobs.size();
        modeDots[i].setVisible (shown);
        if (shown)
            modeDots[i].setBounds (Layout::placeFraction (
                bounds, KorvaMini::ModeDotPositions::fractions[(size_t) ProductData::modeKnobs[i].dotPosition]));
    }

    for (size_t i = 0; i < miniKnobs.size(); ++i)
    {
        const auto& rect = ProductData::miniKnobs[i].designRect;
        setMiniKnobBounds (miniKnobs[i], { rect.x, rect.y, rect.width, rect.height });
    }

    // A visible tooltip moves with its knob's new bounds.
    placeMiniKnobTooltip();

    // Reasserts the stacking order without taking keyboard focus: artwork at the back, then the
    // controls and tooltip, and the resize corner on top so it stays reachable.
    artworkLayer.toFront (false);
    modeSlider.toFront (false);
    for (auto& dot : modeDots)
        dot.toFront (false);
    amountSlider.toFront (false);
    for (auto& knob : miniKnobs)
        knob.toFront (false);
    if constexpr (numMiniKnobs > 0)
        miniKnobTooltip.toFront (false);
    if (resizableCorner != nullptr)
        resizableCorner->toFront (false);
}

void UI::selectMode (int mode)
{
    // A mode past the last one, or the mode already selected, does nothing, so a click on the
    // current dot writes no automation.
    if (mode > numModes - 1 || juce::roundToInt (modeSlider.getValue()) == mode)
        return;

    // One complete gesture, so that hosts record the click as a single automation change.
    auto* parameter = processorRef.parameters.getParameter (KorvaMini::ParameterIds::mode);
    if (parameter != nullptr)
        parameter->beginChangeGesture();

    // Synchronous notification lets the attachment write the parameter before the gesture ends.
    modeSlider.setValue (mode, juce::sendNotificationSync);

    if (parameter != nullptr)
        parameter->endChangeGesture();
}

void UI::setUpMiniKnob (MiniKnobSlider& knob, const juce::String& name, juce::Colour indicatorColour)
{
    knob.setName (name);
    knob.setTitle (name);
    knob.setDescription (name);
    knob.setHelpText (name);
    knob.getProperties().set ("indicatorColour", indicatorColour.toString());
    knob.setLookAndFeel (&miniKnobLookAndFeel);

    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRotaryParameters (2.3561945f, 7.0685835f, true);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Unlike the mode knob, the mini knobs do follow the mouse wheel.
    knob.setScrollWheelEnabled (true);
    knob.setMouseDragSensitivity (135);

    // Each callback passes back the knob itself, so one show and hide pair serves every mini knob.
    knob.onMouseEnter = [this] (MiniKnobSlider& k) { showMiniKnobTooltip (k); };
    knob.onMouseExit = [this] (MiniKnobSlider& k) { hideMiniKnobTooltip (k); };
    addAndMakeVisible (knob);
}

void UI::setMiniKnobBounds (MiniKnobSlider& knob, juce::Rectangle<float> designRect)
{
    // The exact rectangle is rounded for the component bounds; for example an exact x of 103.4
    // gives bounds at 103 and a stored floatX of 0.4.
    const auto exact = Layout::miniKnobRect (
        getWidth(), getHeight(), { designRect.getX(), designRect.getY(), designRect.getWidth(), designRect.getHeight() });
    const juce::Rectangle<int> rounded (juce::roundToInt (exact.getX()), juce::roundToInt (exact.getY()),
                                        juce::roundToInt (exact.getWidth()), juce::roundToInt (exact.getHeight()));
    knob.setBounds (rounded);

    // The look-and-feel draws at the exact rectangle, offset from the rounded bounds.
    auto& knobProperties = knob.getProperties();
    knobProperties.set ("floatX", (double) exact.getX() - rounded.getX());
    knobProperties.set ("floatY", (double) exact.getY() - rounded.getY());
    knobProperties.set ("floatW", (double) exact.getWidth());
    knobProperties.set ("floatH", (double) exact.getHeight());
}

void UI::showMiniKnobTooltip (MiniKnobSlider& knob)
{
    // The target is set before placing, because placeMiniKnobTooltip does nothing while it is
    // null.
    miniKnobTooltip.target = &knob;
    miniKnobTooltip.text = knob.getName();
    miniKnobTooltip.repaint();
    placeMiniKnobTooltip();
    miniKnobTooltip.setVisible (true);
    miniKnobTooltip.toFront (false);
}

void UI::hideMiniKnobTooltip (MiniKnobSlider& knob)
{
    // Leaving a knob whose tooltip has already passed to the other knob changes nothing.
    if (miniKnobTooltip.target != &knob)
        return;

    miniKnobTooltip.target = nullptr;
    miniKnobTooltip.setVisible (false);
}

void UI::placeMiniKnobTooltip()
{
    // Without a target the tooltip keeps its old bounds; it is hidden then anyway.
    if (miniKnobTooltip.target != nullptr)
        miniKnobTooltip.setBounds (Layout::tooltipBounds (getWidth(), getHeight(), miniKnobTooltip.target->getBounds()));
}
