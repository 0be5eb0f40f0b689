// The editor measured on real instances: size from the settings file, child geometry, stacking,
// and what the controls do with the parameters.

#include "support/EditorTestSupport.h"

using namespace korva::test;

namespace
{
// One row: the text written to the settings file as the saved width, and the width and height the
// editor is expected to open at.
struct SavedWidthCase
{
    const char* saved;
    int width, height;
};

// Google Test calls this to name a row in test output and failure messages, so a failing row shows
// its saved text rather than raw bytes.
void PrintTo (const SavedWidthCase& row, std::ostream* os)
{
    *os << "saved \"" << row.saved << "\"";
}

// EditorTest supplies the settings file helpers; the parameter supplies the row, and each test
// opens its own editor after writing the file.
class EditorSavedWidth : public EditorTest, public ::testing::WithParamInterface<SavedWidthCase>
{};

// Expected bounds, in editor coordinates, of the two large sliders and the five dots once the
// editor has been set to the given size.
struct LayoutCase
{
    int width, height;
    juce::Rectangle<int> mode, amount;
    std::array<juce::Rectangle<int>, 5> dots;
};

void PrintTo (const LayoutCase& row, std::ostream* os)
{
    *os << row.width << " x " << row.height;
}

// Builds on OpenedEditorTest, so each row starts from an editor already open at the default size
// with its parts found; the test then resizes it.
class EditorLayoutAtSize : public OpenedEditorTest, public ::testing::WithParamInterface<LayoutCase>
{};

/** Records the "mode" parameter's gestures and values in the order the host would see them. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    // The index and value are ignored; only the order of events is compared.
    void parameterValueChanged (int, float) override { events.add ("value"); }
    // A gesture start records "begin", its end "end", so one dot press should read "begin value
    // end".
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    // Accumulates across calls; the test clears it before each step it checks.
    juce::StringArray events;
};
} // namespace

TEST_P (EditorSavedWidth, OpensAtTheClampedWidthAndWritesTheSizeBack)
{
    // Written before the editor is built, because the saved width is read when the editor opens.
    writeSavedWidth (GetParam().saved);

    OpenEditor open;
    // The width is clamped into 360 to 2200: "300" gives 360 and "5000" gives 2200, and the
    // unreadable "wide" also gives 360, the minimum, not the 500 of a missing file.
    EXPECT_EQ (open.editor->getWidth(), GetParam().width);
    EXPECT_EQ (open.editor->getHeight(), GetParam().height);

    // The first layout already saves the size it settled on; the saved height played no part.
    EXPECT_EQ (savedValue ("width"), juce::String (GetParam().width));
    EXPECT_EQ (savedValue ("height"), juce::String (GetParam().height));
}

// Each height is the width times 1.1 with any fraction dropped: 720 gives 792, and 365 gives 401
// rather than 401.5.
INSTANTIATE_TEST_SUITE_P (Widths, EditorSavedWidth,
                          ::testing::Values (SavedWidthCase { "300", 360, 396 }, SavedWidthCase { "365", 365, 401 },
                                             SavedWidthCase { "720", 720, 792 }, SavedWidthCase { "1000", 1000, 1100 },
                                             SavedWidthCase { "5000", 2200, 2420 }, SavedWidthCase { "wide", 360, 396 }));

TEST_F (EditorTest, OpensAtTheDefaultSizeWithoutASettingsFile)
{
    // The default path is only exercised if the fixture starts with no settings file, so the test
    // stops here otherwise.
    ASSERT_FALSE (settingsFile().exists());

    OpenEditor open;
    // The default size 500 by 550 keeps the same 1 to 1.1 aspect as the clamped sizes.
    EXPECT_EQ (open.editor->getBounds(), juce::Rectangle<int> (0, 0, 500, 550));
    // Opening alone writes the file, with no resize by the test.
    EXPECT_EQ (savedValue ("width"), "500");
    EXPECT_EQ (savedValue ("height"), "550");
}

TEST_F (EditorTest, IsResizableWithinLimitsAtTheCanvasAspect)
{
    OpenEditor open;
    auto& editor = *open.editor;

    EXPECT_TRUE (editor.isResizable());
    // Opaque is only honest if paint covers every pixel, which BackgroundIsFilledOpaque checks.
    EXPECT_TRUE (editor.isOpaque());
    // Only a few hosts get the corner resizer; this test binary is none of them.
    EXPECT_EQ (editor.resizableCorner, nullptr);

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // These limits match the clamping seen in EditorSavedWidth: 360 by 396 up to 2200 by 2420.
    EXPECT_EQ (constrainer->getMinimumWidth(), 360);
    EXPECT_EQ (constrainer->getMinimumHeight(), 396);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2200);
    EXPECT_EQ (constrainer->getMaximumHeight(), 2420);
    // The expected ratio is the float nearest 1/1.1 widened to double, so the comparison is exact
    // only if the ratio was set from a float.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), (double) 0.90909094f);

    // A host that drags the frame gets the size corrected to the limits and the aspect.
    editor.setBoundsConstrained ({ 0, 0, 3000, 3000 });
    // 3000 by 3000 exceeds both maxima, so only the upper limits can be checked here.
    EXPECT_LE (editor.getWidth(), 2200);
    EXPECT_LE (editor.getHeight(), 2420);
    // Integer sizes cannot hit 1/1.1 exactly, hence the tolerance of one thousandth.
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1.0 / 1.1, 1.0e-3);
}

TEST_F (EditorTest, EveryResizeIsWrittenToTheSettingsFileAndReopensThere)
{
    {
        // The inner scope destroys the first editor before the second is opened, so the reopen
        // reads only what was saved.
        OpenEditor open;
        for (const auto& size : { std::pair { 1000, 1100 }, std::pair { 720, 792 } })
        {
            open.editor->setSize (size.first, size.second);
            // Checked right after each setSize, so the size must be written during the resize
            // itself, not later.
            EXPECT_EQ (savedValue ("width"), juce::String (size.first));
            EXPECT_EQ (savedValue ("height"), juce::String (size.second));
        }
    }

    OpenEditor reopened;
    // The last size set, 720, is reopened, not the larger 1000 set before it.
    EXPECT_EQ (reopened.editor->getWidth(), 720);
    EXPECT_EQ (reopened.editor->getHeight(), 792);
}

TEST_F (EditorTest, BackgroundIsFilledOpaque)
{
    OpenEditor open;
    // The image starts cleared to transparent, so any pixel paint leaves untouched fails the
    // opaque colour check.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g (image);
        // paint is called directly, without children, so only the editor's own background is
        // sampled at two corners and the centre.
        open.editor->paint (g);
    }
    for (const auto& point : { juce::Point<int> (0, 0), juce::Point<int> (20, 20), juce::Point<int> (39, 39) })
        EXPECT_EQ (image.getPixelAt (point.x, point.y), juce::Colour (44, 40, 28)) << point.toString();
}

TEST_F (EditorTest, ChildrenStackFromTheArtworkToTheTooltip)
{
    OpenEditor open;
    // The free function is used here, not OpenedEditorTest, because this test opens its own editor
    // on the stack.
    auto parts = findParts (*open.editor);
    ASSERT_TRUE (parts.complete()) << "children out of order";

    // Showing the tooltip brings it to the front, which it already is.
    open.ui().showMiniKnobTooltip (*parts.smallKnob ("Fall"));
    // Resizing after showing the tooltip checks that neither step reorders the children.
    open.editor->setSize (1000, 1100);
    parts = findParts (*open.editor);
    ASSERT_TRUE (parts.complete()) << "children out of order after a resize";

    EXPECT_TRUE (parts.artwork->isVisible());
    // The artwork at the back and the tooltip at the front must both let clicks pass, for
    // themselves and their children, or the controls between them could not be reached.
    for (auto* clickThrough : { static_cast<juce::Component*> (parts.artwork), static_cast<juce::Component*> (parts.tooltip) })
    {
        bool self = true, children = true;
        // Both flags start true, so a call that left them untouched would fail the checks below.
        clickThrough->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
    for (auto* dot : parts.dots)
        EXPECT_TRUE (dot->isVisible());
}

TEST_P (EditorLayoutAtSize, PlacesTheHitAreasAtTheirCanvasFractions)
{
    open->editor->setSize (GetParam().width, GetParam().height);

    // The artwork always fills the whole editor, at any size.
    EXPECT_EQ (parts.artwork->getBounds(), open->editor->getLocalBounds());
    EXPECT_EQ (parts.mode->getBounds(), GetParam().mode);
    EXPECT_EQ (parts.amount->getBounds(), GetParam().amount);
    for (size_t i = 0; i < parts.dots.size(); ++i)
        EXPECT_EQ (parts.dots[i]->getBounds(), GetParam().dots[i]) << "dot " << i;
}

// At 2000 wide the mode slider starts at x 105, not four times the 26 seen at 500, so each size is
// laid out from its own fractions rather than by scaling a smaller layout. Dots are square and all
// one size, 22, 31 or 124, and sit on a symmetric arc: dots 0 and 4 share a y, as do 1 and 3, with
// dot 2 highest.
INSTANTIATE_TEST_SUITE_P (
    Sizes, EditorLayoutAtSize,
    ::testing::Values (
        LayoutCase {
            360,
            396,
            { 19, 198, 171, 153 },
            { 191, 214, 122, 122 },
            { { { 29, 263, 22, 22 }, { 48, 218, 22, 22 }, { 95, 198, 22, 22 }, { 139, 218, 22, 22 }, { 158, 263, 22, 22 } } } },
        LayoutCase {
            500,
            550,
            { 26, 274, 238, 212 },
            { 266, 297, 169, 169 },
            { { { 41, 366, 31, 31 }, { 67, 303, 31, 31 }, { 131, 275, 31, 31 }, { 193, 303, 31, 31 }, { 219, 366, 31, 31 } } } },
        LayoutCase { 2000,
                     2200,
                     { 105, 1098, 950, 850 },
                     { 1062, 1187, 675, 675 },
                     { { { 163, 1462, 124, 124 },
                         { 267, 1211, 124, 124 },
                         { 525, 1100, 124, 124 },
                         { 771, 1211, 124, 124 },
                         { 875, 1462, 124, 124 } } } }));

TEST_F (OpenedEditorTest, SmallKnobsKeepIntegerBoundsAndTheirExactOffsets)
{
    // Each row holds the expected integer bounds and the fractional offset and size the knob keeps
    // in its properties.
    struct Row
    {
        int w, h;
        UI::MiniKnobSlider* knob;
        juce::Rectangle<int> bounds;
        double x, y, size;
    };
    // At 500 wide the exact knob size 36.5 is not whole, so the bounds are 36 and the offsets are
    // a quarter pixel; at 2000 wide the size is exactly 146 and both offsets are zero.
    for (const auto& row : { Row { 500, 550, parts.smallKnob ("Rise"), { 389, 501, 36, 36 }, -0.25, 0.25, 36.5 },
                             Row { 500, 550, parts.smallKnob ("Fall"), { 432, 501, 36, 36 }, -0.25, 0.25, 36.5 },
                             Row { 2000, 2200, parts.smallKnob ("Rise"), { 1555, 2005, 146, 146 }, 0.0, 0.0, 146.0 },
                             Row { 2000, 2200, parts.smallKnob ("Fall"), { 1727, 2005, 146, 146 }, 0.0, 0.0, 146.0 } })
    {
        open->editor->setSize (row.w, row.h);
        const auto& properties = row.knob->getProperties();
        EXPECT_EQ (row.knob->getBounds(), row.bounds) << row.knob->getName() << " at " << row.w;
        // The property values are read back as doubles and compared exactly, as they are stored.
        EXPECT_EQ ((double) properties["floatX"], row.x) << row.knob->getName() << " at " << row.w;
        EXPECT_EQ ((double) properties["floatY"], row.y) << row.knob->getName() << " at " << row.w;
        EXPECT_EQ ((double) properties["floatW"], row.size) << row.knob->getName() << " at " << row.w;
        EXPECT_EQ ((double) properties["floatH"], row.size) << row.knob->getName() << " at " << row.w;
    }

    // At an odd size the offsets stay within half a pixel.
    open->editor->setSize (733, 806);
    for (auto* knob : { parts.smallKnob ("Rise"), parts.smallKnob ("Fall") })
        for (const auto* key : { "floatX", "floatY" })
        {
            // Only the x and y offsets are bounded at this size; the stored width and height are
            // not checked.
            EXPECT_LE (std::abs ((double) knob->getProperties()[key]), 0.5) << key;
        }
}

TEST_F (OpenedEditorTest, SmallKnobsAreNamedDrawnAndDraggedLikeTheirDesign)
{
    struct Row
    {
        UI::MiniKnobSlider* knob;
        const char* name;
        const char* colour;
    };
    // Colours are compared as ARGB hex text; Rise's indicator is the same 44, 40, 28 that fills
    // the background.
    for (const auto& row :
         { Row { parts.smallKnob ("Rise"), "Rise", "ff2c281c" }, Row { parts.smallKnob ("Fall"), "Fall", "ffff40b5" } })
    {
        auto& knob = *row.knob;
        EXPECT_EQ (knob.getTitle(), row.name);
        EXPECT_EQ (knob.getDescription(), row.name);
        EXPECT_EQ (knob.getHelpText(), row.name);
        EXPECT_EQ (knob.getProperties()["indicatorColour"].toString(), row.colour);
        // The small knobs draw with MiniKnobLookAndFeel, while the two large sliders below use
        // LookAndFeel.
        EXPECT_NE (dynamic_cast<KorvaMini::MiniKnobLookAndFeel*> (&knob.getLookAndFeel()), nullptr);
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        // Start at 3π/4 and end at 9π/4 give a sweep of 3π/2, that is 270 degrees, with the gap at
        // the bottom.
        EXPECT_EQ (knob.getRotaryParameters().startAngleRadians, 2.3561945f);
        EXPECT_EQ (knob.getRotaryParameters().endAngleRadians, 7.0685835f);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
        // In JUCE this is the pixels of drag for the full range: 135 for small knobs, 160 for
        // mode, 250 for amount.
        EXPECT_EQ (knob.getMouseDragSensitivity(), 135);
        EXPECT_TRUE (knob.isScrollWheelEnabled());
        EXPECT_EQ (knob.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    for (auto* slider : { parts.mode, parts.amount })
    {
        EXPECT_NE (dynamic_cast<KorvaMini::LookAndFeel*> (&slider->getLookAndFeel()), nullptr);
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (slider->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }
    EXPECT_EQ (parts.mode->getMouseDragSensitivity(), 160);
    EXPECT_EQ (parts.amount->getMouseDragSensitivity(), 250);
    // Only the first dot's cursor is checked.
    EXPECT_EQ (parts.dots[0]->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (OpenedEditorTest, SlidersFollowTheirParametersBothWays)
{
    auto& p = open->processor;

    // Ranges come from the parameters, not from the editor.
    EXPECT_EQ (parts.mode->getRange(), juce::Range<double> (0.0, 4.0));
    EXPECT_EQ (parts.smallKnob ("Rise")->getRange(), juce::Range<double> (0.0, 200.0));

    // Values are set in the parameters' own units and must reach the sliders before the checks,
    // with no message loop running.
    setParameter (p, "amount", 37.5f);
    setParameter (p, "fall", 120.0f);
    EXPECT_DOUBLE_EQ (parts.amount->getValue(), 37.5);
    EXPECT_DOUBLE_EQ (parts.smallKnob ("Fall")->getValue(), 120.0);

    // Synchronous notification pushes the value into the parameter before it is read back.
    parts.smallKnob ("Rise")->setValue (55.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (parameterValue (p, "rise"), 55.0f);
}

TEST_F (OpenedEditorTest, DoubleClickResetsEveryKnobButTheModeKnob)
{
    auto& p = open->processor;

    EXPECT_FALSE (parts.mode->isDoubleClickReturnEnabled());
    EXPECT_TRUE (parts.amount->isDoubleClickReturnEnabled());

    // Every parameter is moved away from its default first, so a reset can be told from no change.
    setParameter (p, "mode", 3.0f);
    setParameter (p, "amount", 80.0f);
    setParameter (p, "rise", 20.0f);
    setParameter (p, "fall", 190.0f);

    for (auto* slider : { parts.mode, parts.amount, static_cast<juce::Slider*> (parts.smallKnob ("Rise")),
                          static_cast<juce::Slider*> (parts.smallKnob ("Fall")) })
        slider->mouseDoubleClick (mouseEventAt (*slider, {}, 2));

    // Mode keeps 3, while the others return to their defaults: amount 0, rise 100, fall 36.
    EXPECT_FLOAT_EQ (parameterValue (p, "mode"), 3.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "amount"), 0.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "rise"), 100.0f);
    EXPECT_FLOAT_EQ (parameterValue (p, "fall"), 36.0f);

    // Alt-click is the framework's single-click reset; the mode knob has none either.
    setParameter (p, "amount", 80.0f);
    for (auto* slider : { parts.mode, parts.amount })
    {
        // The left button is held with Alt, as a real Alt-click would be; both down and up are
        // sent so the click is complete.
        const auto alt =
            mouseEventAt (*slider, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier));
        slider->mouseDown (alt);
        slider->mouseUp (alt);
    }
    EXPECT_FLOAT_EQ (parameterValue (p, "mode"), 3.0f);
    // Amount returns to 0 from 80 on the Alt-click; mode stays at 3.
    EXPECT_FLOAT_EQ (parameterValue (p, "amount"), 0.0f);
}

TEST_F (OpenedEditorTest, ScrollWheelTurnsEveryKnobButTheModeKnob)
{
    auto& p = open->processor;

    setParameter (p, "mode", 2.0f);
    setParameter (p, "amount", 50.0f);
    // Zero-initialised apart from a positive deltaY, which is a turn upward.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;

    EXPECT_FALSE (parts.mode->isScrollWheelEnabled());
    parts.mode->mouseWheelMove (mouseEventAt (*parts.mode), wheel);
    EXPECT_FLOAT_EQ (parameterValue (p, "mode"), 2.0f);

    parts.amount->mouseWheelMove (mouseEventAt (*parts.amount), wheel);
    // Only the direction is checked, not the step size.
    EXPECT_GT (parameterValue (p, "amount"), 50.0f);

    parts.smallKnob ("Rise")->mouseWheelMove (mouseEventAt (*parts.smallKnob ("Rise")), wheel);
    // Rise has not been touched since the editor opened, so it starts from its default 100.
    EXPECT_GT (parameterValue (p, "rise"), 100.0f);
}

TEST_F (OpenedEditorTest, ADotSelectsItsModeOnThePressOfAnyButtonAsOneGesture)
{
    auto& p = open->processor;

    // Listening on the parameter object itself sees the gesture and value calls in the order the
    // host receives them.
    HostView host;
    auto* mode = p.parameters.getParameter ("mode");
    mode->addListener (&host);

    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);
    struct Row
    {
        int dot;
        juce::ModifierKeys mods;
    };
    // Each row picks a dot other than the mode left by the row before (3, 1, 4, 0, 2), so every
    // press is a real change; the last, with no button at all, leaves mode at 2 for the check
    // below.
    for (const auto& row : { Row { 3, right }, Row { 1, shiftLeft }, Row { 4, middle }, Row { 0, right }, Row { 2, {} } })
    {
        host.events.clear();
        parts.dots[(size_t) row.dot]->mouseDown (mouseEventAt (*parts.dots[(size_t) row.dot], row.mods));
        EXPECT_FLOAT_EQ (parameterValue (p, "mode"), (float) row.dot) << "dot " << row.dot;
        // Exactly one value between begin and end means the press is reported as a single gesture.
        EXPECT_EQ (host.events.joinIntoString (" "), "begin value end") << "dot " << row.dot;
    }

    // The dot of the current mode changes nothing and tells the host nothing.
    host.events.clear();
    // Dot 2 is already the current mode from the last row.
    parts.dots[2]->mouseDown (mouseEventAt (*parts.dots[2], right));
    EXPECT_FLOAT_EQ (parameterValue (p, "mode"), 2.0f);
    EXPECT_TRUE (host.events.isEmpty());

    // The listener lives on this stack frame while the parameter outlives it, so it must be
    // removed before returning.
    mode->removeListener (&host);
}

TEST_F (OpenedEditorTest, ClicksReachTheDotsAndKnobsThroughTheArtwork)
{
    open->editor->setSize (1000, 1100);

    auto& editor = *open->editor;
    // JUCE's getComponentAt returns nothing for a component that is not visible, so the lookups
    // below would all fail without this.
    editor.setVisible (true); // as the host's window does
    for (auto* dot : parts.dots)
        EXPECT_EQ (editor.getComponentAt (dot->getBounds().getCentre()), dot);
    EXPECT_EQ (editor.getComponentAt (parts.mode->getBounds().getCentre()), parts.mode);
    EXPECT_EQ (editor.getComponentAt (parts.amount->getBounds().getCentre()), parts.amount);
    EXPECT_EQ (editor.getComponentAt (parts.smallKnob ("Rise")->getBounds().getCentre()), parts.smallKnob ("Rise"));

    // The shown tooltip lets clicks through to whatever lies below it.
    open->ui().showMiniKnobTooltip (*parts.smallKnob ("Rise"));
    // Only that the tooltip is not hit is checked; which component lies below depends on where it
    // was placed.
    EXPECT_NE (editor.getComponentAt (parts.tooltip->getBounds().getCentre()), parts.tooltip);
}

TEST_F (OpenedEditorTest, TooltipNamesTheHoveredKnobAndFollowsItOnResize)
{
    auto& tooltip = *parts.tooltip;

    // The tooltip starts hidden with no knob to follow.
    EXPECT_FALSE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getTarget(), nullptr);

    parts.smallKnob ("Rise")->mouseEnter (mouseEventAt (*parts.smallKnob ("Rise")));
    EXPECT_TRUE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getText(), "Rise");
    EXPECT_EQ (tooltip.getTarget(), parts.smallKnob ("Rise"));
    // Centred above Rise: the knob at 389 with width 36 has its centre at 407, as does 378 plus
    // half of 58, and the bottom at 495 sits 6 pixels above the knob's top at 501.
    EXPECT_EQ (tooltip.getBounds(), juce::Rectangle<int> (378, 469, 58, 26));

    open->editor->setSize (2000, 2200);
    EXPECT_TRUE (tooltip.isVisible());
    // At 2000 wide it stays centred on Rise: 1555 plus 73 and 1513 plus 115 both give 1628.
    EXPECT_EQ (tooltip.getBounds(), juce::Rectangle<int> (1513, 1879, 230, 104));

    // The mouse reaches "Fall" before "Rise" reports its exit: the tooltip stays with "Fall".
    parts.smallKnob ("Fall")->mouseEnter (mouseEventAt (*parts.smallKnob ("Fall")));
    parts.smallKnob ("Rise")->mouseExit (mouseEventAt (*parts.smallKnob ("Rise")));
    EXPECT_TRUE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getText(), "Fall");
    EXPECT_EQ (tooltip.getTarget(), parts.smallKnob ("Fall"));
    // Centred over Fall: 1727 plus 73 and 1685 plus 115 both give 1800.
    EXPECT_EQ (tooltip.getBounds(), juce::Rectangle<int> (1685, 1879, 230, 104));

    parts.smallKnob ("Fall")->mouseExit (mouseEventAt (*parts.smallKnob ("Fall")));
    EXPECT_FALSE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getTarget(), nullptr);

    // Hidden, it no longer follows a knob.
    const auto hiddenBounds = tooltip.getBounds();
    open->editor->setSize (500, 550);
    // Resizing while hidden leaves the tooltip's bounds as they were.
    EXPECT_EQ (tooltip.getBounds(), hiddenBounds);
}
