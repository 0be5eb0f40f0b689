// KORVA Plov's editor on real instances: what differs from the shared editor's first product
// (three modes, the "Input" and "Output" knobs on the gains, its own geometry and artwork).

#include "support/EditorTestSupport.h"

#include "editor/EmbeddedResources.h"

#include <array>

using namespace korva::test;

namespace
{
/** An opened editor with its two gain knobs by name. */
class PlovEditor : public OpenedEditorTest
{
protected:
    // The base setup must run first, since the knobs are looked up by name in the parts it fills
    // in.
    void SetUp() override
    {
        OpenedEditorTest::SetUp();
        input = parts.smallKnob ("Input");
        output = parts.smallKnob ("Output");
    }

    // Snapshots the given area of the artwork component at scale 1, clipped to its bounds, for
    // pixel comparisons between states.
    juce::Image render (juce::Rectangle<int> area) { return parts.artwork->createComponentSnapshot (area, true, 1.0f); }

    UI::MiniKnobSlider* input = nullptr;
    UI::MiniKnobSlider* output = nullptr;
};

// Compares every fourth pixel along each axis. An 850 x 900 area gives 213 x 225 = 47925 samples,
// so the thresholds of 100 below are a small share of them.
int countDifferences (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    for (int y = 0; y < a.getHeight(); y += 4)
        for (int x = 0; x < a.getWidth(); x += 4)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}
} // namespace

// At the design size the hit areas cover their design rectangles up to rounding: three dots at
// the lower left, top and lower right of the mode knob, the other two hidden.
TEST_F (PlovEditor, ThreeDotsAndTheKnobsSitOnTheirDesignRectangles)
{
    // The design size, at which the bounds below are expected in design pixels.
    open->editor->setSize (2000, 2200);

    EXPECT_EQ (parts.mode->getBounds(), juce::Rectangle<int> (101, 1088, 950, 850));
    EXPECT_EQ (parts.amount->getBounds(), juce::Rectangle<int> (1062, 1188, 675, 675));

    // Dots 0 and 2 share a row at y 1462; dot 1 sits above them at y 1100.
    const std::array<juce::Rectangle<int>, 3> dots { juce::Rectangle<int> (163, 1462, 124, 124),
                                                     juce::Rectangle<int> (525, 1100, 124, 124),
                                                     juce::Rectangle<int> (875, 1462, 124, 124) };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (parts.dots[i]->isVisible()) << "dot " << i;
        EXPECT_EQ (parts.dots[i]->getBounds(), dots[i]) << "dot " << i;
    }
    EXPECT_FALSE (parts.dots[3]->isVisible());
    EXPECT_FALSE (parts.dots[4]->isVisible());

    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    // The two gain knobs share a row, with Input on the left.
    EXPECT_LT (input->getX(), output->getX());
    EXPECT_EQ (input->getY(), output->getY());
}

TEST_F (PlovEditor, DotsSelectModesZeroToTwoAndTheModeKnobSpansThem)
{
    auto& p = open->processor;
    EXPECT_EQ (parts.mode->getMinimum(), 0.0);
    EXPECT_EQ (parts.mode->getMaximum(), 2.0);

    // Clicks visit the dots out of order and finish on dot 1, which the hidden-dot check below
    // expects to persist.
    for (int dot : { 0, 2, 1 })
    {
        parts.dots[(size_t) dot]->mouseDown (mouseEventAt (*parts.dots[(size_t) dot]));
        EXPECT_FLOAT_EQ (parameterValue (p, "mode"), (float) dot) << "dot " << dot;
        EXPECT_EQ (parts.mode->getValue(), (double) dot) << "dot " << dot;
    }

    // The two hidden dots would select nothing.
    parts.dots[3]->mouseDown (mouseEventAt (*parts.dots[3]));
    parts.dots[4]->mouseDown (mouseEventAt (*parts.dots[4]));
    // Still 1 from the last visible dot.
    EXPECT_FLOAT_EQ (parameterValue (p, "mode"), 1.0f);
}

TEST_F (PlovEditor, SmallKnobsFollowTheGainsAndResetToZeroDecibels)
{
    auto& p = open->processor;
    struct Row
    {
        UI::MiniKnobSlider* knob;
        const char* id;
    };
    for (const auto& row : { Row { input, "inputGain" }, Row { output, "outputGain" } })
    {
        EXPECT_EQ (row.knob->getMinimum(), -15.0) << row.id;
        EXPECT_EQ (row.knob->getMaximum(), 15.0) << row.id;
        EXPECT_EQ (row.knob->getValue(), 0.0) << row.id;

        // Parameter to knob first, then knob to parameter with a synchronous notification, so the
        // parameter has changed before the next check reads it.
        setParameter (p, row.id, -9.5f);
        EXPECT_NEAR (row.knob->getValue(), -9.5, 1e-4) << row.id;
        row.knob->setValue (12.25, juce::sendNotificationSync);
        EXPECT_NEAR (parameterValue (p, row.id), 12.25f, 1e-4f) << row.id;

        // A double click (click count 2) resets the gain to 0 dB, the knob's starting value.
        row.knob->mouseDoubleClick (mouseEventAt (*row.knob, {}, 2));
        EXPECT_EQ (parameterValue (p, row.id), 0.0f) << row.id;
    }
}

TEST_F (PlovEditor, TooltipNamesTheHoveredGainKnob)
{
    input->mouseEnter (mouseEventAt (*input));
    EXPECT_TRUE (parts.tooltip->isVisible());
    EXPECT_EQ (parts.tooltip->getText(), "Input");

    // Output is entered before Input is left, so Input's exit must not hide the tooltip that now
    // belongs to Output.
    output->mouseEnter (mouseEventAt (*output));
    input->mouseExit (mouseEventAt (*input));
    EXPECT_EQ (parts.tooltip->getText(), "Output");
    EXPECT_EQ (parts.tooltip->getTarget(), output);

    output->mouseExit (mouseEventAt (*output));
    EXPECT_FALSE (parts.tooltip->isVisible());
}

// Each mode shows its own knob image; amount 100 turns the right knob image.
TEST_F (PlovEditor, ArtworkShowsTheImageOfEachModeAndTurnsTheAmountKnob)
{
    // ASSERT stops the test if a mode image fails to load, before any rendering is compared.
    for (const auto& knob : ProductData::modeKnobs)
        ASSERT_TRUE (loadEmbeddedImage (knob.fileName).isValid()) << knob.fileName;

    open->editor->setSize (2000, 2200);
    // Covers the mode knob at the design size, where each mode draws its own image.
    const juce::Rectangle<int> leftKnob (150, 1000, 850, 900);

    std::array<juce::Image, 3> shown;
    for (int mode = 0; mode < 3; ++mode)
    {
        setParameter (open->processor, "mode", (float) mode);
        shown[(size_t) mode] = render (leftKnob);
    }
    EXPECT_GT (countDifferences (shown[0], shown[1]), 100);
    EXPECT_GT (countDifferences (shown[1], shown[2]), 100);
    EXPECT_GT (countDifferences (shown[0], shown[2]), 100);

    // Area around the amount knob; moving amount from 0 to 100 must change more than 100 sampled
    // pixels.
    const juce::Rectangle<int> rightKnob (1150, 1275, 500, 500);
    setParameter (open->processor, "amount", 0.0f);
    const auto atRest = render (rightKnob);
    setParameter (open->processor, "amount", 100.0f);
    EXPECT_GT (countDifferences (atRest, render (rightKnob)), 100) << "the amount knob did not turn";
}
