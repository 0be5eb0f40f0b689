// The editor's size rule and canvas arithmetic, checked as exact numbers. Every rounding here
// is visible in the window, so the expectations are the integers the editor must produce.

#include "editor/EditorLayout.h"
#include "editor/EmbeddedResources.h"
#include "editor/MiniKnobLookAndFeel.h"
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Layout = KorvaMini::EditorLayout;

namespace
{
// Looks up a mode's dot position and uses it to index the table of dot fractions. The mode must be
// a valid index into modeKnobs.
KorvaMini::LayoutFractions dotFractions (size_t mode)
{
    return KorvaMini::ModeDotPositions::fractions[(size_t) ProductData::modeKnobs[mode].dotPosition];
}
} // namespace

TEST (EditorSizeRule, ClampsTheSavedWidthAndKeepsTheCanvasAspect)
{
    struct Row
    {
        int saved, width, height;
    };
    // Saved widths are clamped to 360..2200, so 0, -40 and 300 all give 360 and 5000 gives 2200.
    // The height is the width divided by the aspect ratio, rounded: 500 / 0.90909094 gives 550.
    for (const auto& row : { Row { 0, 360, 396 }, Row { 300, 360, 396 }, Row { 360, 360, 396 }, Row { 361, 361, 397 },
                             Row { 365, 365, 401 }, Row { 500, 500, 550 }, Row { 720, 720, 792 }, Row { 1000, 1000, 1100 },
                             Row { 2200, 2200, 2420 }, Row { 5000, 2200, 2420 }, Row { -40, 360, 396 } })
    {
        // The clamped width, not the saved one, is passed to heightForWidth.
        const auto width = Layout::clampWidth (row.saved);
        EXPECT_EQ (width, row.width) << "saved " << row.saved;
        EXPECT_EQ (Layout::heightForWidth (width), row.height) << "saved " << row.saved;
    }
}

TEST (EditorSizeRule, HeightUsesTheSinglePrecisionRatioInDouble)
{
    // 365 / 0.90909094 is 401.49999 in double but 401.5 in float, which would round to 402.
    EXPECT_EQ (Layout::heightForWidth (365), 401);
    // Exact comparison, which pins the float value of the ratio.
    EXPECT_EQ (Layout::aspectRatio, 0.90909094f);
}

TEST (EditorCanvas, FractionsRoundEachCoordinateInSinglePrecision)
{
    struct Row
    {
        int w, h;
        KorvaMini::LayoutFractions fractions;
        juce::Rectangle<int> expected;
        const char* what;
    };
    // Each coordinate is the origin plus the fraction times the canvas side, rounded separately.
    // Width and height are therefore not always the difference of the rounded edges.
    const Row rows[] {
        { 360, 396, ProductData::modeSlider, { 19, 198, 171, 153 }, "mode slider" },
        { 360, 396, ProductData::amountSlider, { 191, 214, 122, 122 }, "amount slider" },
        // 360 x 0.26250002 is 94.500008 and rounds up; the exact fraction 0.2625 would give 94.
        { 360, 396, dotFractions (2), { 95, 198, 22, 22 }, "dot 2" },
        { 2000, 2200, ProductData::modeSlider, { 105, 1098, 950, 850 }, "mode slider" },
        // 1062.5 rounds to the even neighbour.
        { 2000, 2200, ProductData::amountSlider, { 1062, 1187, 675, 675 }, "amount slider" },
        { 2000, 2200, dotFractions (0), { 163, 1462, 124, 124 }, "dot 0" },
    };

    // The canvas starts at (0, 0) here, so each result is the scaled fraction alone.
    for (const auto& row : rows)
        EXPECT_EQ (Layout::placeFraction ({ 0, 0, row.w, row.h }, row.fractions), row.expected)
            << row.what << " at " << row.w << " x " << row.h;

    // The editor's origin is added before rounding.
    EXPECT_EQ (Layout::placeFraction ({ 10, 20, 2000, 2200 }, ProductData::modeSlider),
               juce::Rectangle<int> (115, 1118, 950, 850));
}

TEST (EditorCanvas, MiniKnobRectIsExactAndTheTooltipSitsCentredAboveTheRoundedKnob)
{
    const auto& rise = ProductData::miniKnobs[0].designRect;
    // miniKnobRect does not round: at 500 x 550 the scale is 0.25, giving a quarter of (1555,
    // 2005, 146, 146).
    EXPECT_EQ (Layout::miniKnobRect (500, 550, rise), juce::Rectangle<float> (388.75f, 501.25f, 36.5f, 36.5f));
    EXPECT_EQ (Layout::miniKnobRect (2000, 2200, rise), juce::Rectangle<float> (1555.0f, 2005.0f, 146.0f, 146.0f));

    // Box 57.5 -> 58 and gap 5.5 -> 6: both round to the even neighbour.
    EXPECT_EQ (Layout::tooltipBounds (500, 550, { 389, 501, 36, 36 }), juce::Rectangle<int> (378, 469, 58, 26));
    // At full size the box is 230 x 104, centred on the knob's centre, 1555 + 73 - 115 = 1513. It
    // stands 22 above the knob, 2005 - 104 - 22 = 1879.
    EXPECT_EQ (Layout::tooltipBounds (2000, 2200, { 1555, 2005, 146, 146 }), juce::Rectangle<int> (1513, 1879, 230, 104));
    // The second knob, 172 pixels to the right, moves the box by the same 172 pixels.
    EXPECT_EQ (Layout::tooltipBounds (2000, 2200, { 1727, 2005, 146, 146 }), juce::Rectangle<int> (1685, 1879, 230, 104));
    // An odd box height: both halvings drop the remainder, so the box stands one pixel higher.
    EXPECT_EQ (Layout::tooltipBounds (2000, 2221, { 100, 500, 20, 20 }), juce::Rectangle<int> (-5, 374, 230, 105));
    // Never smaller than one pixel.
    EXPECT_EQ (Layout::tooltipBounds (1, 1, { 0, 10, 0, 0 }), juce::Rectangle<int> (0, 9, 1, 1));
}

TEST (EditorCanvas, VideoAreaIsTheUpperHalfRoundedToEven)
{
    // Half the window height. 397 / 2 = 198.5 rounds to 198 and 399 / 2 = 199.5 rounds to 200,
    // each to the even neighbour.
    EXPECT_EQ (Layout::videoAreaHeight (550), 275);
    EXPECT_EQ (Layout::videoAreaHeight (397), 198);
    EXPECT_EQ (Layout::videoAreaHeight (399), 200);
    EXPECT_EQ (Layout::videoAreaHeight (2200), 1100);
}

TEST (EditorArtworkPlacement, LeftKnobImageLandsWithItsAnchorOnTheKnobCentre)
{
    // 500 / 2000 and 550 / 2200 are both exactly 0.25.
    const auto scale = Layout::canvasScale (500, 550);
    EXPECT_EQ (scale.sx, 0.25f);
    EXPECT_EQ (scale.sy, 0.25f);

    // The image is scaled to 165.5 x 125 (662 x 500 times 0.25). It is placed at scale times
    // (centre minus anchor), so the anchor lands on the scaled knob centre.
    EXPECT_EQ (Layout::leftKnobRect (scale, ProductData::leftKnobCentre, ProductData::modeKnobs[0].anchor, 662, 500),
               juce::Rectangle<float> (42.0f, 318.1875f, 165.5f, 125.0f));

    // At the design size each image lies at centre minus anchor, at its own pixel size.
    struct Row
    {
        int mode, w, h;
    };
    for (const auto& row :
         { Row { 0, 662, 500 }, Row { 1, 559, 556 }, Row { 2, 500, 667 }, Row { 3, 558, 558 }, Row { 4, 663, 500 } })
    {
        const auto& anchor = ProductData::modeKnobs[(size_t) row.mode].anchor;
        const auto rect =
            Layout::leftKnobRect (Layout::canvasScale (2000, 2200), ProductData::leftKnobCentre, anchor, row.w, row.h);
        // With a scale of 1, the position is the plain difference of centre and anchor.
        EXPECT_FLOAT_EQ (rect.getX(), ProductData::leftKnobCentre.x - anchor.x) << "mode " << row.mode;
        EXPECT_FLOAT_EQ (rect.getY(), ProductData::leftKnobCentre.y - anchor.y) << "mode " << row.mode;
        EXPECT_NEAR (rect.getWidth(), (float) row.w, 1.0e-3f) << "mode " << row.mode;
        EXPECT_NEAR (rect.getHeight(), (float) row.h, 1.0e-3f) << "mode " << row.mode;
    }
}

TEST (EditorArtworkPlacement, AmountKnobTurnsClockwiseUpToHalfATurnHeldAtTheEnds)
{
    constexpr auto turn = KorvaMini::AmountKnobTurn::halfTurnFromRest;
    // The angle is value / 100 times π after the value is clamped to 0..100, so 50 gives π/2 and
    // both -20 and 250 stay at an end.
    EXPECT_EQ (Layout::amountKnobAngle (turn, 0.0), 0.0f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, 50.0), 0.5f * 3.1415927f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, 100.0), 3.1415927f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, -20.0), 0.0f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, 250.0), 3.1415927f);
}

TEST (EditorArtworkPlacement, SweepIntoRestTurnsFromMinus184DegreesToZero)
{
    constexpr auto turn = KorvaMini::AmountKnobTurn::sweepIntoRest;
    // -3.2114058 rad is the -184 degrees of the test name. Values at or below 0 hold there, and
    // values at or above 100 hold at 0.
    EXPECT_EQ (Layout::amountKnobAngle (turn, 0.0), -3.2114058f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, -5.0), -3.2114058f);
    // A float comparison with tolerance, because the midpoint comes from arithmetic rather than
    // being an end value.
    EXPECT_FLOAT_EQ (Layout::amountKnobAngle (turn, 50.0), -1.6057029f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, 100.0), 0.0f);
    EXPECT_EQ (Layout::amountKnobAngle (turn, 130.0), 0.0f);
}

TEST (EditorArtworkPlacement, AmountKnobIsCentredOnItsCentreAtTheScaledSize)
{
    const auto scale = Layout::canvasScale (500, 550);
    // At scale 0.25 the 500 x 500 image becomes 125 x 125, centred on (350, 381.1875), so its
    // corners are 62.5 away from that centre on each axis.
    const auto unturned = Layout::amountKnobTransform (scale, ProductData::rightKnobCentre, 500, 500, 0.0f);

    // Image corners land on the 125 x 125 square centred on (350, 381.1875).
    auto x = 0.0f, y = 0.0f;
    unturned.transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 287.5f);
    EXPECT_FLOAT_EQ (y, 318.6875f);
    x = 500.0f, y = 500.0f;
    unturned.transformPoint (x, y);
    EXPECT_FLOAT_EQ (x, 412.5f);
    EXPECT_FLOAT_EQ (y, 443.6875f);

    // A quarter turn clockwise takes the image's top centre to the right of the knob centre.
    const auto quarter = Layout::amountKnobTransform (scale, ProductData::rightKnobCentre, 500, 500,
                                                      Layout::amountKnobAngle (ProductData::amountKnobTurn, 50.0));
    // The image's top centre lies 62.5 above the knob centre. After a clockwise quarter turn it
    // lies 62.5 to the right.
    x = 250.0f, y = 0.0f;
    quarter.transformPoint (x, y);
    EXPECT_NEAR (x, 350.0f + 62.5f, 1.0e-3f);
    EXPECT_NEAR (y, 381.1875f, 1.0e-3f);
}

TEST (EditorVideoTimer, IntervalFollowsTheFrameRateUpToSixtyPerSecond)
{
    struct Row
    {
        double fps;
        int ms;
    };
    // The interval is 1000 / fps rounded, so 24 fps gives 41.67, rounded to 42. It is at least 17
    // (60 per second) and at most 1000, so 0.5 fps gives 1000 instead of 2000. Zero, negative and
    // NaN rates give 83, while infinity gives the 17 floor.
    for (const auto& row :
         { Row { 10.0, 100 }, Row { 24.0, 42 }, Row { 25.0, 40 }, Row { 29.97, 33 }, Row { 30.0, 33 }, Row { 60.0, 17 },
           Row { 240.0, 17 }, Row { std::numeric_limits<double>::infinity(), 17 }, Row { 0.0, 83 }, Row { -3.0, 83 },
           Row { std::nan (""), 83 }, Row { 0.5, 1000 }, Row { 1.0, 1000 }, Row { 1.5, 667 } })
        EXPECT_EQ (Layout::videoTimerIntervalMs (row.fps), row.ms) << row.fps << " fps";
}

TEST (EditorMiniKnobGeometry, LengthsScaleWithTheSmallerSideOfTheReducedArea)
{
    using Knob = KorvaMini::MiniKnobLookAndFeel;

    const auto square = Knob::geometryFor ({ 0.0f, 0.0f, 146.0f, 146.0f });
    // The size is 0.88 of the smaller side: 146 x 0.88 = 128.48. The other lengths are fixed
    // fractions of it; for example, the body diameter is 0.68 x 128.48 = 87.3664.
    EXPECT_FLOAT_EQ (square.size, 128.48f);
    EXPECT_NEAR (square.bodyDiameter, 87.3664f, 1.0e-4f);
    EXPECT_NEAR (square.bodyRadius * 2.0f, 87.3664f, 1.0e-4f);
    EXPECT_NEAR (square.dotRadius, 4.7178f, 1.0e-4f);
    EXPECT_NEAR (square.ringRadius, 62.0301f, 1.0e-4f);
    EXPECT_NEAR (square.indicatorLength, 34.0729f, 1.0e-4f);
    EXPECT_NEAR (square.indicatorWidth, 6.1156f, 1.0e-4f);
    EXPECT_FLOAT_EQ (square.centreX, 73.0f);
    EXPECT_FLOAT_EQ (square.centreY, 73.0f);

    // A wide area: the size follows the height, the centre stays in the middle of the area.
    const auto wide = Knob::geometryFor ({ 10.0f, 20.0f, 200.0f, 100.0f });
    // The smaller side is 100, so the size is 88. The centre, (10 + 100, 20 + 50), is the middle
    // of the whole area.
    EXPECT_FLOAT_EQ (wide.size, 88.0f);
    EXPECT_FLOAT_EQ (wide.centreX, 110.0f);
    EXPECT_FLOAT_EQ (wide.centreY, 70.0f);

    // Small knobs keep one-pixel dots and lines: dots below s = 27.233, lines below s = 21.008.
    const auto small = Knob::geometryFor ({ 0.0f, 0.0f, 20.0f, 20.0f });
    // A 20 x 20 area gives a size of 17.6, below both thresholds, so both the dot radius and the
    // line width stay at 1.
    EXPECT_EQ (small.dotRadius, 1.0f);
    EXPECT_EQ (small.indicatorWidth, 1.0f);
    // A 27 x 27 area gives a size of 23.76: below the dot threshold of 27.233 but above the line
    // threshold of 21.008.
    const auto mid = Knob::geometryFor ({ 0.0f, 0.0f, 27.0f, 27.0f });
    EXPECT_EQ (mid.dotRadius, 1.0f);
    EXPECT_GT (mid.indicatorWidth, 1.0f);

    // A negative width gives a size of 0 rather than a negative size.
    EXPECT_EQ (Knob::geometryFor ({ 0.0f, 0.0f, -5.0f, 10.0f }).size, 0.0f);
}

TEST (EditorEmbeddedResources, LookupIsExactAndFailuresGiveNothing)
{
    // The size starts at -1 so that each lookup is shown to write it.
    int size = -1;
    const auto* data = findEmbeddedResource ("Vinyl Noise.wav", size);
    ASSERT_NE (data, nullptr);
    EXPECT_GT (size, 0);

    size = -1;
    // The lookup is case sensitive. A failed lookup returns nullptr and sets the size to 0.
    EXPECT_EQ (findEmbeddedResource ("vinyl noise.wav", size), nullptr);
    EXPECT_EQ (size, 0);
    size = -1;
    EXPECT_EQ (findEmbeddedResource ("", size), nullptr);
    EXPECT_EQ (size, 0);

    // Missing, and present but not an image: both load as a null image.
    EXPECT_TRUE (loadEmbeddedImage ("No-Such-Image.png").isNull());
    EXPECT_TRUE (loadEmbeddedImage ("Vinyl Noise.wav").isNull());

    // The video temp folder is a fixed two-level path under the system temp directory.
    EXPECT_TRUE (getVideoTempFolder().isAChildOf (juce::File::getSpecialLocation (juce::File::tempDirectory)));
    EXPECT_EQ (getVideoTempFolder().getFileName(), "KORVAMiniVideo");
    EXPECT_EQ (getVideoTempFolder().getParentDirectory().getFileName(), "VarnowAudio");
}

TEST (EditorEmbeddedResources, EveryArtworkImageThatIsEmbeddedDecodesAtItsDesignSize)
{
    struct Row
    {
        const char* name;
        int w, h;
    };
    const Row rows[] { { ProductData::overlayImage, 2000, 2200 },        { ProductData::rightKnobImage, 500, 500 },
                       { ProductData::modeKnobs[0].fileName, 662, 500 }, { ProductData::modeKnobs[1].fileName, 559, 556 },
                       { ProductData::modeKnobs[2].fileName, 500, 667 }, { ProductData::modeKnobs[3].fileName, 558, 558 },
                       { ProductData::modeKnobs[4].fileName, 663, 500 } };

    for (const auto& row : rows)
    {
        int size = 0;
        // Checks both the raw lookup and the decoding, so a missing resource and a bad image fail
        // at different lines.
        ASSERT_NE (findEmbeddedResource (row.name, size), nullptr) << row.name;
        const auto image = loadEmbeddedImage (row.name);
        ASSERT_TRUE (image.isValid()) << row.name;
        EXPECT_EQ (image.getWidth(), row.w) << row.name;
        EXPECT_EQ (image.getHeight(), row.h) << row.name;
        // Every image must carry an alpha channel, since each is drawn over others.
        EXPECT_TRUE (image.hasAlphaChannel()) << row.name;
    }
}
