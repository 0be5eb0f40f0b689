/*
 * Composes a full-canvas still of a product's editor for previewing. It draws one video frame
 * along the top and the overlay over it. It then places the left-knob image of the chosen mode at
 * its anchor, rotates the right knob for the given amount and draws the small knobs. Optional
 * outlines show where the dots and sliders take mouse hits.
 */
#include "assets/EditorPreview.h"

#include "assets/KnobArt.h"
#include "assets/OverlayArt.h"
#include "assets/VideoArt.h"

#include <cmath>

namespace KorvaAssets
{
namespace
{
// The small knobs as the editor's look-and-feel draws them: a ring of nine dots, a flat body
// and an indicator line.
void drawMiniKnob (juce::Graphics& g, juce::Rectangle<float> area, float position, juce::Colour indicator)
{
    // Every size is a fraction of s, 88% of the shorter side, so the knob scales with its
    // rectangle and stays round.
    const float s = 0.88f * juce::jmin (area.getWidth(), area.getHeight());
    const auto c = area.getCentre();
    const float dotRadius = juce::jmax (1.0f, 0.03672f * s);
    const float ringRadius = 0.48279998f * s;
    g.setColour (creamColour);
    // Twelve slots 30 degrees apart (π/6) start at the top (−π/2). Skipping slots 5 to 7 leaves
    // nine dots with a gap at the bottom.
    for (int i = 0; i < 12; ++i)
    {
        if (i >= 5 && i <= 7)
            continue;
        const float t = 0.5235988f * (float) i - 1.5707964f;
        g.fillEllipse (c.x - dotRadius + ringRadius * std::cos (t), c.y - dotRadius + ringRadius * std::sin (t), 2.0f * dotRadius,
                       2.0f * dotRadius);
    }
    g.fillEllipse (c.x - 0.34f * s, c.y - 0.34f * s, 0.68f * s, 0.68f * s);

    // position 0 to 1 maps linearly from 2.3561945 to 7.0685835 radians, a sweep of 3π/2. So 0.5
    // points straight up, at 4.712389.
    const float a = 2.3561945f + position * (7.0685835f - 2.3561945f);
    juce::Path line;
    line.startNewSubPath (c);
    line.lineTo (c.x + 0.2652f * s * std::cos (a), c.y + 0.2652f * s * std::sin (a));
    g.setColour (indicator);
    g.strokePath (
        line, juce::PathStrokeType (juce::jmax (1.0f, 0.0476f * s), juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

juce::Image composeEditorPreview (Product product, int mode, float amount, int videoFrame, bool showHitAreas)
{
    const auto& art = productArt (product);
    juce::Image image (juce::Image::ARGB, canvasWidth, canvasHeight, false);
    juce::Graphics g (image);
    g.fillAll (baseColour);

    // The video frame is scaled to fill the strip above videoAreaHeight, cropping it if its shape
    // differs.
    g.drawImageWithin (renderVideoFrame (product, videoFrame), 0, 0, canvasWidth, videoAreaHeight,
                       juce::RectanglePlacement::fillDestination);
    g.drawImageAt (renderOverlay (product), 0, 0);

    // at() throws for a mode outside the product's left-knob images.
    const auto& spec = art.leftKnobImages.at ((size_t) mode);
    g.drawImage (renderLeftKnob (product, mode), { art.leftKnobCentre.x - spec.anchor.x, art.leftKnobCentre.y - spec.anchor.y,
                                                   (float) spec.width, (float) spec.height });

    const auto knob = renderRightKnob (product);
    // Amount is clamped to 0..1 and measured from the amount the knob image was drawn at, then
    // scaled by the sweep. At that drawn amount the angle is 0, so the image is used as rendered.
    const float angle = (juce::jlimit (0.0f, 1.0f, amount) - art.rightKnobImageAmount) * art.amountSweep;
    // The right knob image is 500 by 500 in the catalogue. Moving it by −250 puts its centre at
    // the origin, so it rotates about its middle before being moved to the knob's centre.
    g.drawImageTransformed (
        knob, juce::AffineTransform::translation (-250.0f, -250.0f).rotated (angle).translated (art.rightKnobCentre), false);

    // The first small knob gets the base colour at position 0.5, and the second gets pink at 0.3.
    const juce::Colour indicators[] { baseColour, juce::Colour (255, 64, 181) };
    for (size_t i = 0; i < art.miniKnobLabels.size(); ++i)
        drawMiniKnob (g, miniKnobRect ((int) i), i == 0 ? 0.5f : 0.3f, indicators[i]);

    if (showHitAreas)
    {
        g.setColour (juce::Colours::cyan.withAlpha (0.8f));
        for (const auto& img : art.leftKnobImages)
        {
            const auto c = dotCentre (img.dotPosition);
            g.drawEllipse (c.x - dotHitRadius, c.y - dotHitRadius, 2.0f * dotHitRadius, 2.0f * dotHitRadius, 2.0f);
            g.drawRect (juce::Rectangle<float> (2.0f * dotHitRadius, 2.0f * dotHitRadius).withCentre (c), 1.0f);
        }
        for (size_t i = 0; i < art.miniKnobLabels.size(); ++i)
            g.drawRect (miniKnobRect ((int) i), 2.0f);
        // These rectangles use the same sizes as the mode (950 by 850) and amount (675 by 675)
        // sliders that the editor tests expect, centred on each knob.
        g.drawRect (juce::Rectangle<float> (950.0f, 850.0f).withCentre (art.leftKnobCentre), 2.0f);
        g.drawRect (juce::Rectangle<float> (675.0f, 675.0f).withCentre (art.rightKnobCentre), 2.0f);
        g.drawRect (
            juce::Rectangle<float> ((float) spec.width, (float) spec.height).withPosition (art.leftKnobCentre - spec.anchor),
            1.0f);
    }
    return image;
}
} // namespace KorvaAssets
