// What the look-and-feels, the tooltip and the artwork layer put on screen, read back from
// rendered pixels.

#include "support/EditorTestSupport.h"

#include "editor/EmbeddedResources.h"

#include <cmath>

using namespace korva::test;

namespace
{
using Knob = KorvaMini::MiniKnobLookAndFeel;

// Angles in radians, with y growing downwards as in along(). 2.3561945 points to the lower left,
// and the sweep to 7.0685835 is 4.712389 (three quarters of a turn). Its midpoint, 4.712389, is
// the same direction as -π/2, which is straight up.
constexpr float startAngle = 2.3561945f, endAngle = 7.0685835f;

// True only when every pixel has alpha 0, so any drawn pixel, however faint, fails the test. An
// image with no pixels counts as clear.
bool isClear (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Compares all four channels, alpha included, each within the tolerance. Used where the artwork
// may be partly transparent, so alpha must match as well.
bool sameColour (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
           && std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

// Compares only red, green and blue within the tolerance, and also requires the pixel to be almost
// opaque: with the default 8, alpha must be at least 247. A faint edge pixel of the right hue
// therefore does not count.
bool near (juce::Colour actual, juce::Colour expected, int tolerance = 8)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance && actual.getAlpha() >= 255 - tolerance;
}

/** Draws a small knob into a transparent image of the given size. */
juce::Image drawKnob (juce::Slider& slider, int width, int height, float sliderPos)
{
    // A new look-and-feel each time, so no state carries over between drawings. The image starts
    // fully transparent, so anything not drawn reads as alpha 0.
    Knob lookAndFeel;
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // The slider is passed only so the look-and-feel can read its properties. Its own bounds are
    // not set here; the drawing area is the whole image.
    lookAndFeel.drawRotarySlider (g, 0, 0, width, height, sliderPos, startAngle, endAngle, slider);
    return image;
}

juce::Colour pixelAt (const juce::Image& image, float x, float y)
{
    // Rounds to the nearest pixel, so (72.6, 73.4) reads pixel (73, 73).
    return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
}

/** A point at this distance from the centre, in the screen direction of the angle. */
juce::Point<float> along (juce::Point<float> centre, float angle, float distance)
{
    // A positive angle turns clockwise on screen because y grows downwards; -π/2 points straight
    // up.
    return centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance;
}
} // namespace

TEST (EditorLookAndFeel, LargeKnobsDrawNothing)
{
    // Declared outside the loop so that it outlives each slider that uses it.
    KorvaMini::LookAndFeel lookAndFeel;
    for (auto style : { juce::Slider::RotaryVerticalDrag, juce::Slider::LinearHorizontal })
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, 120, 120);
        slider.setValue (0.5);
        // The snapshot includes child components, so a thumb or text box drawn by a child would
        // also fail the test. The style is printed to show which case failed.
        EXPECT_TRUE (isClear (slider.createComponentSnapshot (slider.getLocalBounds(), true, 1.0f))) << (int) style;
        slider.setLookAndFeel (nullptr);
    }
}

TEST (EditorLookAndFeel, SmallKnobIndicatorSweepsClockwiseFromLowerLeftOverTheTop)
{
    juce::Slider slider;
    const auto geometry = Knob::geometryFor ({ 0.0f, 0.0f, 146.0f, 146.0f });
    const juce::Point<float> centre (geometry.centreX, geometry.centreY);
    // Samples at 0.8 of the indicator length, well inside the line and away from its end.
    const auto onIndicator = 0.8f * geometry.indicatorLength;

    struct Row
    {
        float pos, angle;
    };
    for (const auto& row :
         { Row { 0.0f, startAngle }, Row { 0.5f, -0.5f * juce::MathConstants<float>::pi }, Row { 1.0f, endAngle } })
    {
        // Positions 0, 0.5 and 1 should point to the start angle, straight up, and the end angle.
        const auto image = drawKnob (slider, 146, 146, row.pos);
        const auto tip = along (centre, row.angle, onIndicator);
        EXPECT_TRUE (near (pixelAt (image, tip.x, tip.y), Knob::defaultIndicatorColour())) << "pos " << row.pos;

        // A quarter turn away the body shows.
        const auto aside = along (centre, row.angle + 1.5707964f, onIndicator);
        // The aside point is a clockwise quarter turn from the tip at the same distance. Finding
        // face colour there shows the indicator is a narrow line, not a filled sector.
        EXPECT_TRUE (near (pixelAt (image, aside.x, aside.y), Knob::faceColour())) << "pos " << row.pos;
    }
}

TEST (EditorLookAndFeel, SmallKnobHasNineTickDotsOpenAtTheBottom)
{
    juce::Slider slider;
    const auto geometry = Knob::geometryFor ({ 0.0f, 0.0f, 146.0f, 146.0f });
    const juce::Point<float> centre (geometry.centreX, geometry.centreY);
    const auto image = drawKnob (slider, 146, 146, 0.3f);

    // Each step of 0.5235988 is one clock hour, and position 0 sits at -1.5707964, straight up, so
    // position 3 is at three o'clock. Positions 5 to 7 are the open gap at the bottom.
    for (int position = 0; position < Knob::numTickPositions; ++position)
    {
        const auto dot = along (centre, 0.5235988f * (float) position - 1.5707964f, geometry.ringRadius);
        const auto colour = pixelAt (image, dot.x, dot.y);
        // Labels position 0 as 12 so the failure message reads as a clock position.
        if (position >= 5 && position <= 7)
            EXPECT_EQ (colour.getAlpha(), 0) << "clock position " << (position == 0 ? 12 : position);
        else
            EXPECT_TRUE (near (colour, Knob::faceColour())) << "clock position " << (position == 0 ? 12 : position);
    }

    // Between two dots the ring is empty.
    const auto between = along (centre, -1.5707964f + 0.2617994f, geometry.ringRadius);
    // 0.2617994 is half an hour step, so this point lies midway between the 12 and 1 o'clock dots.
    EXPECT_EQ (pixelAt (image, between.x, between.y).getAlpha(), 0);
}

TEST (EditorLookAndFeel, SmallKnobIsDrawnAtItsExactRectangleOnlyWhenBothSizesAreGiven)
{
    // The slider's integer area is 200 x 200; its exact rectangle a 100 x 100 square at (20, 30).
    juce::Slider slider;
    // All four properties together define the exact rectangle. Its centre is (70, 80), while the
    // centre of the 200 x 200 integer area is (100, 100).
    slider.getProperties().set ("floatX", 20.0);
    slider.getProperties().set ("floatY", 30.0);
    slider.getProperties().set ("floatW", 100.0);
    slider.getProperties().set ("floatH", 100.0);

    const auto exact = drawKnob (slider, 200, 200, 0.0f);
    // At position 0 the indicator covers the knob centre, so the exact centre shows indicator
    // colour.
    EXPECT_TRUE (near (pixelAt (exact, 70.0f, 80.0f), Knob::defaultIndicatorColour()));
    // Both points would be on a knob centred on (100, 100), so finding them clear shows the knob
    // was not drawn there.
    EXPECT_EQ (pixelAt (exact, 100.0f, 100.0f).getAlpha(), 0);
    EXPECT_EQ (pixelAt (exact, 100.0f, 140.0f).getAlpha(), 0);

    // Removing only the height is enough to fall back to the integer area.
    slider.getProperties().remove ("floatH");
    const auto integer = drawKnob (slider, 200, 200, 0.0f);
    EXPECT_TRUE (near (pixelAt (integer, 100.0f, 100.0f), Knob::defaultIndicatorColour()));
    // (70, 80) now lies on the larger knob's opaque body.
    EXPECT_EQ (pixelAt (integer, 70.0f, 80.0f).getAlpha(), 255);
}

TEST (EditorLookAndFeel, SmallKnobTakesItsIndicatorColourFromItsProperty)
{
    juce::Slider slider;
    // Read as an ARGB hex string: alpha ff, red ff (255), green 40 (64) and blue b5 (181).
    slider.getProperties().set ("indicatorColour", "ffff40b5");
    const auto geometry = Knob::geometryFor ({ 0.0f, 0.0f, 146.0f, 146.0f });
    const auto image = drawKnob (slider, 146, 146, 0.5f);
    // At position 0.5 the indicator points straight up.
    const auto tip = along ({ geometry.centreX, geometry.centreY }, -1.5707964f, 0.8f * geometry.indicatorLength);
    EXPECT_TRUE (near (pixelAt (image, tip.x, tip.y), juce::Colour (255, 64, 181)));
}

TEST_F (OpenedEditorTest, TooltipDrawsItsTextCentredInARoundedBox)
{
    // At this size tooltipBounds gives a 230 x 104 box, so its centre is at (115, 52).
    open->editor->setSize (2000, 2200);
    open->ui().showMiniKnobTooltip (*parts.smallKnob ("Fall"));

    const auto image = parts.tooltip->createComponentSnapshot (parts.tooltip->getLocalBounds(), true, 1.0f);
    // With rounded corners, the corner pixel is left transparent.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "the corners are rounded";
    EXPECT_TRUE (near (image.getPixelAt (6, 52), UI::MiniKnobTooltip::boxColour()));

    // The sentinels start inverted, so the bounding box stays empty until a pixel matches the text
    // colour.
    int textLeft = image.getWidth(), textRight = -1, textTop = image.getHeight(), textBottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), UI::MiniKnobTooltip::textColour(), 24))
            {
                textLeft = std::min (textLeft, x);
                textRight = std::max (textRight, x);
                textTop = std::min (textTop, y);
                textBottom = std::max (textBottom, y);
            }

    // Stops here if nothing matched, because averaging the sentinels would give meaningless
    // numbers.
    ASSERT_GE (textRight, 0) << "no text drawn";
    // The tolerance of 24 on matching also accepts antialiased edges of the glyphs, which widens
    // the box by a pixel or so.
    EXPECT_NEAR ((textLeft + textRight) * 0.5, 115.0, 4.0);
    EXPECT_NEAR ((textTop + textBottom) * 0.5, 52.0, 6.0);
    // Bold text of 0.62 of the box height: capitals well over a third of the box.
    EXPECT_GT (textBottom - textTop, 35);
}

bool productEmbedsArtwork()
{
    // Both images must exist and decode; the artwork tests below assert this before they measure
    // anything.
    return loadEmbeddedImage (ProductData::overlayImage).isValid() && loadEmbeddedImage (ProductData::rightKnobImage).isValid();
}

int countDifferences (const juce::Image& a, const juce::Image& b)
{
    int differing = 0;
    // Samples every fourth pixel in each direction. A 500 x 500 area gives 125 x 125 = 15625
    // samples. Both images must be at least the size of a.
    for (int y = 0; y < a.getHeight(); y += 4)
        for (int x = 0; x < a.getWidth(); x += 4)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return differing;
}

struct EditorArtwork : OpenedEditorTest
{
    // Renders one area of the artwork component, children included, at scale 1.
    juce::Image render (juce::Rectangle<int> area) { return parts.artwork->createComponentSnapshot (area, true, 1.0f); }
};

TEST_F (EditorArtwork, OverlayAndKnobsFollowTheParameters)
{
    ASSERT_TRUE (productEmbedsArtwork());

    // At the design size the overlay lands one pixel per design unit; here, away from the knobs.
    open->editor->setSize (2000, 2200);
    const auto overlay = loadEmbeddedImage (ProductData::overlayImage);
    // Pixel (10, 10) of the 20 x 20 render at (990, 2140) is window pixel (1000, 2150). It should
    // match the overlay's pixel at the same place within 2 on each channel.
    EXPECT_TRUE (sameColour (render ({ 990, 2140, 20, 20 }).getPixelAt (10, 10), overlay.getPixelAt (1000, 2150), 2));

    const juce::Rectangle<int> rightKnob (1150, 1275, 500, 500);
    setParameter (open->processor, "amount", 0.0f);
    const auto atRest = render (rightKnob);
    setParameter (open->processor, "amount", 100.0f);
    // More than 100 of the 15625 samples must change between amount 0 and amount 100.
    EXPECT_GT (countDifferences (atRest, render (rightKnob)), 100) << "the amount knob did not turn";

    // An 800 x 800 area gives 40000 samples. Changing mode from 0 to 2 should swap the knob image
    // for a different one.
    const juce::Rectangle<int> leftKnob (180, 1100, 800, 800);
    setParameter (open->processor, "mode", 0.0f);
    const auto egg = render (leftKnob);
    setParameter (open->processor, "mode", 2.0f);
    EXPECT_GT (countDifferences (egg, render (leftKnob)), 100) << "the mode knob image did not change";
}
