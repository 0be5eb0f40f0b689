// The shared editor as "KORVA Zanth" builds it: three modes, no small knobs, its own artwork and
// an amount knob that sweeps into its drawn position. Needs a display (xvfb-run).

#include "support/EditorTestSupport.h"

#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"

#include <array>
#include <cmath>

using namespace korva::test;

namespace
{
// The canvas area of both knobs, and each knob within it.
const juce::Rectangle<int> knobsArea { 120, 1150, 1560, 700 };
const juce::Rectangle<int> leftKnobArea { 30, 0, 700, 700 };
const juce::Rectangle<int> rightKnobArea { 1000, 90, 560, 560 };

class ZanthEditor : public OpenedEditorTest
{
protected:
    juce::Image renderKnobs() { return parts.artwork->createComponentSnapshot (knobsArea, true, 1.0f); }
};

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto apart = std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                               + std::abs (p.getBlue() - q.getBlue()) + std::abs (p.getAlpha() - q.getAlpha());
            differing += apart > 8 ? 1 : 0;
        }
    return differing;
}

/** What the artwork should show at 2000 x 2200 within the knobs' area: the overlay, the left knob
    image of a mode at its anchor and the right knob turned by an angle. */

juce::Image expectedKnobs (int mode, float angle)
{
    static const auto overlay = loadEmbeddedImage (ProductData::overlayImage);
    static const auto right = loadEmbeddedImage (ProductData::rightKnobImage);
    static const std::array<juce::Image, 3> left { loadEmbeddedImage (ProductData::modeKnobs[0].fileName),
                                                   loadEmbeddedImage (ProductData::modeKnobs[1].fileName),
                                                   loadEmbeddedImage (ProductData::modeKnobs[2].fileName) };

    juce::Image image (juce::Image::ARGB, knobsArea.getWidth(), knobsArea.getHeight(), true);
    juce::Graphics g (image);
    g.setOrigin (-knobsArea.getPosition());
    g.drawImage (overlay, { 0.0f, 0.0f, 2000.0f, 2200.0f }, juce::RectanglePlacement::stretchToFit);

    const auto& knob = ProductData::modeKnobs[(size_t) mode];
    const auto& leftImage = left[(size_t) mode];
    g.drawImage (leftImage,
                 { ProductData::leftKnobCentre.x - knob.anchor.x, ProductData::leftKnobCentre.y - knob.anchor.y,
                   (float) leftImage.getWidth(), (float) leftImage.getHeight() },
                 juce::RectanglePlacement::stretchToFit);

    g.drawImageTransformed (
        right,
        juce::AffineTransform::translation (-0.5f * (float) right.getWidth(), -0.5f * (float) right.getHeight())
            .rotated (angle)
            .translated (ProductData::rightKnobCentre.x, ProductData::rightKnobCentre.y),
        false);
    return image;
}
} // namespace

TEST (ZanthEditorLayout, AmountKnobSweepsFromMinus184DegreesIntoItsDrawnPosition)
{
    using KorvaMini::EditorLayout::amountKnobAngle;
    constexpr auto turn = ProductData::amountKnobTurn;
    EXPECT_EQ (amountKnobAngle (turn, 0.0), -3.2114058f);
    EXPECT_EQ (amountKnobAngle (turn, 50.0), -1.6057029f);
    EXPECT_EQ (amountKnobAngle (turn, 100.0), 0.0f);
    // Outside the range the knob rests at its ends.
    EXPECT_EQ (amountKnobAngle (turn, -5.0), -3.2114058f);
    EXPECT_EQ (amountKnobAngle (turn, 130.0), 0.0f);
    // One fused multiply-add in single precision.
    EXPECT_EQ (amountKnobAngle (turn, 12.34), std::fma ((float) (12.34 * 0.01), 3.2114058f, -3.2114058f));
}

TEST_F (ZanthEditor, OpensAt500By550WithThreeDotsAndNoSmallKnobsOrTooltip)
{
    EXPECT_EQ (open->editor->getWidth(), 500);
    EXPECT_EQ (open->editor->getHeight(), 550);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (parts.dots[(size_t) i]->isVisible(), i < 3) << "dot " << i;

    // Nothing of the small knobs: no knob, no tooltip, and nobody drawn by their look-and-feel.
    for (auto* child : open->editor->getChildren())
    {
        EXPECT_EQ (dynamic_cast<UI::MiniKnobSlider*> (child), nullptr);
        EXPECT_EQ (dynamic_cast<UI::MiniKnobTooltip*> (child), nullptr);
        EXPECT_EQ (dynamic_cast<KorvaMini::MiniKnobLookAndFeel*> (&child->getLookAndFeel()), nullptr);
    }
    EXPECT_NE (dynamic_cast<KorvaMini::LookAndFeel*> (&parts.mode->getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<KorvaMini::LookAndFeel*> (&parts.amount->getLookAndFeel()), nullptr);

    EXPECT_EQ (parts.mode->getMinimum(), 0.0);
    EXPECT_EQ (parts.mode->getMaximum(), 2.0);
    EXPECT_EQ (parts.amount->getMaximum(), 100.0);
}

TEST_F (ZanthEditor, DotsSetTheirModesAndTheHiddenOnesDoNothing)
{
    for (int i : { 2, 0, 1 })
    {
        parts.dots[(size_t) i]->mouseDown (mouseEventAt (*parts.dots[(size_t) i], juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (parameterValue (open->processor, "mode"), (float) i);
        EXPECT_EQ (parts.mode->getValue(), (double) i);
    }
    for (int i : { 3, 4 })
    {
        parts.dots[(size_t) i]->onClick();
        EXPECT_EQ (parameterValue (open->processor, "mode"), 1.0f) << "dot " << i;
    }
}

TEST_F (ZanthEditor, ChildrenCoverTheirDesignRectanglesAtTheDesignSize)
{
    open->editor->setSize (2000, 2200);

    auto expectCovers = [] (juce::Component& child, juce::Rectangle<float> design, const char* what) {
        const auto b = child.getBounds().toFloat();
        EXPECT_LE (std::abs (b.getX() - design.getX()), 0.5f) << what;
        EXPECT_LE (std::abs (b.getY() - design.getY()), 0.5f) << what;
        EXPECT_LE (std::abs (b.getRight() - design.getRight()), 1.0f) << what;
        EXPECT_LE (std::abs (b.getBottom() - design.getBottom()), 1.0f) << what;
    };
    expectCovers (*parts.mode, { 106.25f, 1084.25f, 950.0f, 850.0f }, "mode slider");
    expectCovers (*parts.amount, { 1058.75f, 1181.25f, 675.0f, 675.0f }, "amount slider");
    expectCovers (*parts.dots[0], { 162.5f, 1462.5f, 124.0f, 124.0f }, "dot 0, lower left");
    expectCovers (*parts.dots[1], { 525.0f, 1100.0f, 124.0f, 124.0f }, "dot 1, top");
    expectCovers (*parts.dots[2], { 875.0f, 1462.5f, 124.0f, 124.0f }, "dot 2, lower right");

    // Each knob's hit area is centred on its artwork.
    EXPECT_NEAR (parts.mode->getBounds().toFloat().getCentreX(), ProductData::leftKnobCentre.x, 1.0f);
    EXPECT_NEAR (parts.mode->getBounds().toFloat().getCentreY(), ProductData::leftKnobCentre.y, 1.0f);
    EXPECT_NEAR (parts.amount->getBounds().toFloat().getCentreX(), ProductData::rightKnobCentre.x, 1.0f);
    EXPECT_NEAR (parts.amount->getBounds().toFloat().getCentreY(), ProductData::rightKnobCentre.y, 1.0f);
}

// Read back from pixels: the knob images of each mode and the amount knob's turn at 0, 50 and 100.
// A turn a little off (0.02 rad) is told apart, so the angles are the ones drawn.
TEST_F (ZanthEditor, DrawsTheModesKnobImageAndTheAmountKnobAtItsAngle)
{
    ASSERT_TRUE (loadEmbeddedImage (ProductData::overlayImage).isValid());
    open->editor->setSize (2000, 2200);

    struct Row
    {
        float mode, amount, angle;
    };
    for (auto row : { Row { 0.0f, 0.0f, -3.2114058f }, Row { 1.0f, 50.0f, -1.6057029f }, Row { 2.0f, 100.0f, 0.0f } })
    {
        SCOPED_TRACE ("mode " + std::to_string (row.mode) + ", amount " + std::to_string (row.amount));
        setParameter (open->processor, "mode", row.mode);
        setParameter (open->processor, "amount", row.amount);
        const auto shown = renderKnobs();

        const auto expected = expectedKnobs ((int) row.mode, row.angle);
        EXPECT_LT (differingPixels (shown, expected, leftKnobArea), 20);
        EXPECT_LT (differingPixels (shown, expected, rightKnobArea), 20);

        EXPECT_GT (differingPixels (shown, expectedKnobs ((int) row.mode, row.angle + 0.02f), rightKnobArea), 200);
        EXPECT_GT (differingPixels (shown, expectedKnobs (((int) row.mode + 1) % 3, row.angle), leftKnobArea), 200);
    }
}
