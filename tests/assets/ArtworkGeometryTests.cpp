// The artwork lines up with the editor's controls: the overlay leaves the video window clear and
// rings each mode dot's hit area; each left-knob image is centred on its anchor, points at its
// mode's dot and lights it; the right knob points where the editor's rotation expects.

#include "AssetTestTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace korva::test;
constexpr float pi = juce::MathConstants<float>::pi;

// Alpha 0..255 of the pixel containing p, found by flooring; any point off the image reads as
// transparent, which stops bodyEdgeRadii's outward scans at the border.
float alphaAt (const juce::Image::BitmapData& pixels, juce::Point<float> p)
{
    const int x = (int) std::floor (p.x), y = (int) std::floor (p.y);
    if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height)
        return 0.0f;
    return (float) pixels.getPixelColour (x, y).getAlpha();
}

// Luma of the pixel containing p with Rec. 709 weights, coordinates clamped so off-image points
// read the nearest edge pixel; white gives 255, pure red about 54.
float luminanceAt (const juce::Image::BitmapData& pixels, juce::Point<float> p)
{
    const auto c = pixels.getPixelColour (juce::jlimit (0, pixels.width - 1, (int) std::floor (p.x)),
                                          juce::jlimit (0, pixels.height - 1, (int) std::floor (p.y)));
    return 0.2126f * (float) c.getRed() + 0.7152f * (float) c.getGreen() + 0.0722f * (float) c.getBlue();
}

juce::Point<float> along (juce::Point<float> from, float radius, float angle)
{
    return { from.x + radius * std::cos (angle), from.y + radius * std::sin (angle) };
}

// Unsigned angular gap in 0..pi: remainder wraps the difference into [-pi, pi], so 0.1 and 2 pi -
// 0.1 are 0.2 apart.
float angleDistance (float a, float b)
{
    return std::abs (std::remainder (a - b, 2.0f * pi));
}

/** Radius at which the opaque drawing around `centre` ends, going outwards, in each of 36
    directions that keeps clear of direction `avoid` by more than `margin`. */
std::vector<float> bodyEdgeRadii (const juce::Image::BitmapData& pixels, juce::Point<float> centre, float avoid, float margin)
{
    std::vector<float> radii;
    for (int i = 0; i < 36; ++i)
    {
        const float a = 2.0f * pi * (float) i / 36.0f;
        // Directions are 10 degrees apart, so margin 0.6 drops the 6 or 7 within about 34 degrees
        // of avoid, and margin 0 drops only one lying exactly on it.
        if (angleDistance (a, avoid) <= margin)
            continue;
        float r = 0.0f;
        // Steps out 0.25 px while the next sample is at least half opaque, so r is the last opaque
        // distance, or 0 if the sample 0.25 px out is already clear.
        while (alphaAt (pixels, along (centre, r + 0.25f, a)) >= 128.0f)
            r += 0.25f;
        radii.push_back (r);
    }
    return radii;
}

float spread (const std::vector<float>& values)
{
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    return *hi - *lo;
}

// Takes a copy so nth_element may reorder it; an even count gives the upper middle value, e.g. {3,
// 1, 4, 2} gives 3.
float median (std::vector<float> values)
{
    std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
    return values[values.size() / 2];
}

// --- Overlay ---------------------------------------------------------------------------------

struct OverlayRow
{
    const char* folder;
    const char* fileName;
    std::vector<int> dotPositions;
};

class Overlay : public ::testing::TestWithParam<OverlayRow>
{};

TEST_P (Overlay, IsClearOverTheVideoWindowAndOpaqueBelowIt)
{
    const auto image = loadImage (resourcesFolder().getChildFile (GetParam().folder).getChildFile (GetParam().fileName));
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    // Rows above 1100 must be fully transparent so the video shows through, and every lower row
    // must be fully opaque; each pixel with any other alpha is counted.
    int visibleAbove = 0, clearBelow = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
        {
            const auto alpha = pixels.getPixelColour (x, y).getAlpha();
            if (y < 1100 && alpha != 0)
                ++visibleAbove;
            if (y >= 1100 && alpha != 255)
                ++clearBelow;
        }
    EXPECT_EQ (visibleAbove, 0) << "pixels drawn over the video window";
    EXPECT_EQ (clearBelow, 0) << "see-through pixels in the panel";
}

TEST_P (Overlay, RingsEachModeDotConcentricWithItsHitArea)
{
    const auto image = loadImage (resourcesFolder().getChildFile (GetParam().folder).getChildFile (GetParam().fileName));
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int position : GetParam().dotPositions)
    {
        // The overlay has the canvas's 2000 x 2200 size, so the hit area's design units are also
        // pixel coordinates in this image.
        const auto area = dotHitArea (position);
        const auto centre = area.getCentre();

        // The brightest radius inside the hit area, looking left, right, up and down.
        float ringRadius[4] {};
        for (int d = 0; d < 4; ++d)
        {
            float best = -1.0f;
            // Scans 16 to 50 px in half-pixel steps at d times 90 degrees (right, down, left, up);
            // the strict comparison keeps the nearest of equally bright radii.
            for (float r = 16.0f; r <= 50.0f; r += 0.5f)
                if (const float l = luminanceAt (pixels, along (centre, r, (float) d * 0.5f * pi)); l > best)
                {
                    best = l;
                    ringRadius[d] = r;
                }
        }

        // Opposite directions must find the ring within 1.5 px of each other, and each radius must
        // stay inside half the hit area's width.
        EXPECT_NEAR (ringRadius[0], ringRadius[2], 1.5f) << "dot " << position << ": ring off centre horizontally";
        EXPECT_NEAR (ringRadius[1], ringRadius[3], 1.5f) << "dot " << position << ": ring off centre vertically";
        for (float r : ringRadius)
            EXPECT_LT (r, 0.5f * area.getWidth()) << "dot " << position << ": ring outside the hit area";
    }
}

INSTANTIATE_TEST_SUITE_P (Products, Overlay,
                          ::testing::Values (OverlayRow { "quib", "Quib-Baked-Overlay-Half.png", { 0, 1, 2, 3, 4 } },
                                             OverlayRow { "plov", "Plov-Baked-Overlay-Half.png", { 0, 2, 4 } },
                                             OverlayRow { "zanth", "Zanth-Baked-Overlay-Half.png", { 0, 2, 4 } }),
                          [] (const auto& row) { return std::string (row.param.folder); });

// --- Left knob -------------------------------------------------------------------------------

class LeftKnob : public ::testing::TestWithParam<LeftKnobPlacement>
{
protected:
    // A failed ASSERT ends SetUp and gtest then skips the test body, so no test reads an invalid
    // image.
    void SetUp() override
    {
        image = loadImage (resourcesFolder().getChildFile (GetParam().folder).getChildFile (GetParam().fileName));
        ASSERT_TRUE (image.isValid());
        // The dot as the editor places this image: design point - knob centre + anchor.
        dotInImage = dotHitArea (GetParam().dotPosition).getCentre() - GetParam().knobCentre + GetParam().anchor;
        // Angle from the anchor to the mapped dot in image space, where y points down, so an angle
        // of pi/2 is straight down.
        towardsDot = std::atan2 (dotInImage.y - GetParam().anchor.y, dotInImage.x - GetParam().anchor.x);
    }

    juce::Image image;
    juce::Point<float> dotInImage;
    float towardsDot = 0.0f;
};

TEST_P (LeftKnob, BodyIsCentredOnTheAnchor)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Leaving out directions within 0.6 rad of the pointer measures only the round body: at least
    // 24 directions must remain, their edges within 1.5 px of each other and their median beyond
    // 150 px.
    const auto radii = bodyEdgeRadii (pixels, GetParam().anchor, towardsDot, 0.6f);
    ASSERT_GE (radii.size(), 24u);
    EXPECT_LE (spread (radii), 1.5f) << "the body's edge lies at different distances from the anchor";
    EXPECT_GT (median (radii), 150.0f);
}

TEST_P (LeftKnob, PointerReachesOutTowardsItsModesDot)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const float bodyRadius = median (bodyEdgeRadii (pixels, GetParam().anchor, towardsDot, 0.6f));
    // 25 px past the body's edge, the ray towards the dot must be nearly opaque and rays 0.4 and
    // 0.8 rad to either side nearly clear; for a 160 px body that point is 185 px out, where 0.4
    // rad spans about 74 px.
    const float beyond = bodyRadius + 25.0f;

    EXPECT_GE (alphaAt (pixels, along (GetParam().anchor, beyond, towardsDot)), 200.0f);
    for (float off : { -0.8f, -0.4f, 0.4f, 0.8f })
        EXPECT_LE (alphaAt (pixels, along (GetParam().anchor, beyond, towardsDot + off)), 20.0f) << "offset " << off;
}

TEST_P (LeftKnob, LightsTheDotOfItsModeOverTheDotsHitArea)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // The mapped dot centre must be fully opaque and bright (luma over 180), so the knob image
    // itself shows the lit dot.
    EXPECT_EQ (alphaAt (pixels, dotInImage), 255.0f);
    EXPECT_GT (luminanceAt (pixels, dotInImage), 180.0f) << "the dot is not lit";

    // The lit dot is round about the hit area's centre (looking away from the knob, whose
    // pointer comes close on the other side) and stays inside the hit area.
    const auto radii = bodyEdgeRadii (pixels, dotInImage, towardsDot + pi, 0.9f);
    // Margin 0.9 rad removes 10 or 11 directions around the one back to the knob, leaving 25 or 26
    // of 36 against the 20 required.
    ASSERT_GE (radii.size(), 20u);
    EXPECT_LE (spread (radii), 1.5f);
    EXPECT_LT (median (radii), 0.5f * dotHitArea (0).getWidth());
}

INSTANTIATE_TEST_SUITE_P (Positions, LeftKnob, ::testing::ValuesIn (leftKnobPlacements()),
                          [] (const auto& row) { return nameOf (row.param.fileName).toStdString(); });

// --- Right knob ------------------------------------------------------------------------------

struct RightKnobRow
{
    const char* folder;
    const char* fileName;
    float (*rotationAt) (float amount); // the editor's rotation of the image, clockwise
};

class RightKnob : public ::testing::TestWithParam<RightKnobRow>
{};

TEST_P (RightKnob, PointsLeftAtAmountZeroUpAtHalfAndRightAtFull)
{
    const auto image = loadImage (resourcesFolder().getChildFile (GetParam().folder).getChildFile (GetParam().fileName));
    ASSERT_TRUE (image.isValid());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    const juce::Point<float> centre { 250.0f, 250.0f };

    // The pointer is the brightest mark on the cap.
    float pointer = 0.0f, best = -1.0f;
    // Tries 1440 directions a quarter degree apart, summing luma at three radii on the cap; the
    // first direction with the largest sum is taken as the drawn pointer.
    for (int i = 0; i < 1440; ++i)
    {
        const float a = 2.0f * pi * (float) i / 1440.0f;
        float l = 0.0f;
        for (float r : { 90.0f, 110.0f, 130.0f })
            l += luminanceAt (pixels, along (centre, r, a));
        if (l > best)
        {
            best = l;
            pointer = a;
        }
    }

    const float tolerance = 3.0f * pi / 180.0f;
    // The drawn angle plus the editor's clockwise turn must be left (pi) at amount 0, up (-pi/2,
    // as y points down) at 0.5 and right (0) at 1, within 3 degrees; with halfTurn a pointer drawn
    // at pi reaches 3 pi/2 at 0.5, which wraps to -pi/2.
    EXPECT_LE (angleDistance (pointer + GetParam().rotationAt (0.0f), pi), tolerance) << "at amount 0";
    EXPECT_LE (angleDistance (pointer + GetParam().rotationAt (0.5f), -0.5f * pi), tolerance) << "at amount 50";
    EXPECT_LE (angleDistance (pointer + GetParam().rotationAt (1.0f), 0.0f), tolerance) << "at amount 100";

    // Margin 0 skips only a direction exactly on the pointer, leaving 35 or 36 radii that must
    // agree within 1.5 px.
    const auto radii = bodyEdgeRadii (pixels, centre, pointer, 0.0f);
    EXPECT_LE (spread (radii), 1.5f) << "the knob does not turn about the image centre";
}

float halfTurn (float amount)
{
    // Clamps amount to 0..1 and maps it linearly onto 0..pi radians, so 0.5 gives pi/2.
    return juce::jlimit (0.0f, 1.0f, amount) * 3.1415927f;
}

float zanthTurn (float amount)
{
    // fma gives 3.2114058 times (min(amount, 1) - 1): -3.2114058 rad at amount 0 and below,
    // -1.6057029 at 0.5, and 0 at 1 and above.
    return amount < 0.0f ? -3.2114058f : std::fma (std::min (amount, 1.0f), 3.2114058f, -3.2114058f);
}

INSTANTIATE_TEST_SUITE_P (Products, RightKnob,
                          ::testing::Values (RightKnobRow { "quib", "Quib-Right-Knob-Half.png", halfTurn },
                                             RightKnobRow { "plov", "Plov-Right-Knob-Half.png", halfTurn },
                                             RightKnobRow { "zanth", "Zanth-Right-Knob-Half.png", zanthTurn }),
                          [] (const auto& row) { return std::string (row.param.folder); });
} // namespace
