/*
 * Paints one product's control-panel overlay into a transparent image the size of the canvas,
 * covering only the strip below the video window. renderOverlay clips to that strip and calls the
 * painters back to front: panel, screws, mode-selector track and dots, knob wells, amount scale,
 * mode icons and names, then either small-knob seats or a wave plate, and finally the product
 * name. Each painter takes colours and positions from the product's ProductArt and the shared
 * layout helpers, in canvas design units. Everything is drawn as paths with gradients and soft
 * shadows.
 */
#include "assets/OverlayArt.h"

#include "assets/ArtFonts.h"
#include "assets/KnobArt.h"
#include "assets/ModeIcons.h"
#include "assets/PaintHelpers.h"
#include "assets/SoftShadow.h"

#include <cmath>

namespace KorvaAssets
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const juce::Rectangle<float> panelArea { 0.0f, (float) videoAreaHeight, (float) canvasWidth,
                                         (float) (canvasHeight - videoAreaHeight) };

// Where the drawing and the name of each dot position go: outside the half circle, except at
// the top, where the video window leaves room only beside the dot.
struct DotLabelPlace
{
    juce::Point<float> icon;
    juce::Point<float> name;
    TextAnchor anchor;
};

// Any value other than 0 to 3 takes the default, which is position 4's place. Only position 2 puts
// its name beside the icon, left-anchored 54 units to the right; the others centre the name 86
// units below it.
DotLabelPlace labelPlace (int position)
{
    switch (position)
    {
        case 0: return { { 224.5f, 1638.0f }, { 224.5f, 1724.0f }, TextAnchor::centre };
        case 1: return { { 176.5f, 1160.0f }, { 176.5f, 1246.0f }, TextAnchor::centre };
        case 2: return { { 690.0f, 1161.0f }, { 744.0f, 1175.0f }, TextAnchor::left };
        case 3: return { { 985.0f, 1160.0f }, { 985.0f, 1246.0f }, TextAnchor::centre };
        default: return { { 937.0f, 1638.0f }, { 937.0f, 1724.0f }, TextAnchor::centre };
    }
}

void paintPanel (juce::Graphics& g, const ProductArt& art)
{
    // Whole pixels, so that the base covers every pixel of the panel completely.
    g.setGradientFill (
        linearGradient ({ 0.0f, 1100.0f }, { 0.0f, 2200.0f },
                        { { 0.0f, juce::Colour (60, 54, 39) }, { 0.35f, baseColour }, { 1.0f, juce::Colour (33, 30, 21) } }));
    g.fillRect (panelArea.toNearestInt());

    juce::Path panel;
    panel.addRectangle (panelArea);

    // The product's colour, faint, behind each knob.
    for (auto centre : { art.leftKnobCentre, art.rightKnobCentre })
        fillWith (g, panel,
                  radialGradient (centre, 560.0f,
                                  { { 0.0f, art.accent.withAlpha (0.10f) },
                                    { 0.6f, art.accent.withAlpha (0.035f) },
                                    { 1.0f, art.accent.withAlpha (0.0f) } }));

    // Darker towards the sides and the bottom.
    fillWith (g, panel,
              radialGradient ({ 1000.0f, 1450.0f }, 1350.0f,
                              { { 0.0f, juce::Colours::black.withAlpha (0.0f) },
                                { 0.7f, juce::Colours::black.withAlpha (0.0f) },
                                { 1.0f, juce::Colours::black.withAlpha (0.28f) } }));

    // The lower edge of the video window: a lit lip and the shadow it casts.
    juce::Path below;
    // A 70-unit band fades from 0.55 black to clear. The 4-unit lip with an accent glow then goes
    // on top, so the lip reads as lit against its own shadow.
    below.addRectangle (0.0f, 1100.0f, 2000.0f, 70.0f);
    fillWith (
        g, below,
        linearGradient ({ 0.0f, 1100.0f }, { 0.0f, 1170.0f },
                        { { 0.0f, juce::Colours::black.withAlpha (0.55f) }, { 1.0f, juce::Colours::black.withAlpha (0.0f) } }));
    juce::Path lip;
    lip.addRectangle (0.0f, 1100.0f, 2000.0f, 4.0f);
    juce::Path glow;
    glow.addRectangle (0.0f, 1100.0f, 2000.0f, 3.0f);
    drawSoftShadow (g, glow, art.accent.withAlpha (0.5f), 6.0f, { 0.0f, 3.0f });
    fillWith (g, lip,
              linearGradient ({ 0.0f, 0.0f }, { 2000.0f, 0.0f },
                              { { 0.0f, art.accentDeep }, { 0.5f, art.accentLight }, { 1.0f, art.accentDeep } }));

    // An engraved border inset into the panel.
    juce::Path border;
    // The border is stroked twice, dark shifted 1.5 units up and faint cream 1.5 units down, which
    // reads as a groove cut into the panel.
    border.addRoundedRectangle (26.0f, 1128.0f, 1948.0f, 1046.0f, 30.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.strokePath (border, juce::PathStrokeType (3.0f), juce::AffineTransform::translation (0.0f, -1.5f));
    g.setColour (creamColour.withAlpha (0.07f));
    g.strokePath (border, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.5f));
}

// Each screw is a 15-unit head with a 20-unit slot through its centre at slotAngle; renderOverlay
// gives each corner a different angle.
void paintScrew (juce::Graphics& g, juce::Point<float> c, float slotAngle)
{
    const float r = 15.0f;
    const auto head = circlePath (c, r);
    drawSoftShadow (g, head, juce::Colours::black.withAlpha (0.7f), 3.0f, { 0.0f, 3.0f });
    fillWith (g, head,
              linearGradient (c.translated (-r, -r), c.translated (r, r),
                              { { 0.0f, juce::Colour (140, 128, 104) }, { 1.0f, juce::Colour (52, 47, 35) } }));
    juce::Path slot;
    slot.startNewSubPath (polar (c, -10.0f, slotAngle));
    slot.lineTo (polar (c, 10.0f, slotAngle));
    g.setColour (juce::Colour (24, 21, 15));
    g.strokePath (slot, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (head, juce::PathStrokeType (1.2f));
}

// Draws the bezel with a gradient from dark at the top to light at the bottom, then a dark well
// with an inner shadow, then the knob body's shadow for the knob drawn over it.
void paintKnobWell (juce::Graphics& g, juce::Point<float> c)
{
    const auto bezel = circlePath (c, KnobGeometry::bezelRadius);
    drawSoftShadow (g, bezel, juce::Colours::black.withAlpha (0.5f), 10.0f, { 0.0f, 6.0f });
    fillWith (g, bezel,
              linearGradient (c.translated (0.0f, -KnobGeometry::bezelRadius), c.translated (0.0f, KnobGeometry::bezelRadius),
                              { { 0.0f, juce::Colour (30, 27, 19) }, { 1.0f, juce::Colour (104, 95, 74) } }));

    const auto well = circlePath (c, KnobGeometry::wellRadius);
    fillWith (g, well,
              radialGradient (c, KnobGeometry::wellRadius,
                              { { 0.0f, juce::Colour (22, 20, 14) }, { 1.0f, juce::Colour (30, 27, 19) } }));
    drawInnerShadow (g, well, juce::Colours::black.withAlpha (0.8f), 12.0f, { 0.0f, 8.0f });

    // The knob's own shadow, which must not turn with the knob.
    drawSoftShadow (g, circlePath (c, KnobGeometry::bodyRadius), juce::Colours::black.withAlpha (0.85f), 14.0f, { 0.0f, 14.0f });
}

// Circle through the outer and top dot centres: the track the mode dots sit on.
std::pair<juce::Point<float>, float> dotTrack()
{
    // This is the circumcentre of three points. d is zero when they lie on one line, so these dot
    // centres must not be collinear. For example, (0,0), (1,1) and (2,0) give d = −4, centre (1,0)
    // and radius 1.
    const auto a = dotCentre (0), b = dotCentre (2), c = dotCentre (4);
    const float d = 2.0f * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    const float a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    const juce::Point<float> centre { (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                                      (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d };
    return { centre, centre.getDistanceFrom (a) };
}

void paintModeSelector (juce::Graphics& g, const ProductArt& art)
{
    const auto [trackCentre, trackRadius] = dotTrack();
    // With y growing downward, atan2 measures angles clockwise from three o'clock. Adding 2π to
    // the end keeps it above the start, so the arc runs clockwise from dot 0 over the top to dot
    // 4; for example, 3π/4 to 9π/4 passes 3π/2, straight up.
    const float start = std::atan2 (dotCentre (0).y - trackCentre.y, dotCentre (0).x - trackCentre.x);
    const float end = std::atan2 (dotCentre (4).y - trackCentre.y, dotCentre (4).x - trackCentre.x) + 2.0f * pi;

    // juce::Path arcs count angles clockwise from twelve o'clock.
    juce::Path track;
    track.addCentredArc (trackCentre.x, trackCentre.y, trackRadius, trackRadius, 0.0f, start + 0.5f * pi, end + 0.5f * pi, true);
    // Three strokes: a faint light edge 2 units down, the dark groove, and a thin accent line
    // along its middle.
    g.setColour (creamColour.withAlpha (0.07f));
    g.strokePath (track, juce::PathStrokeType (12.0f), juce::AffineTransform::translation (0.0f, 2.0f));
    g.setColour (juce::Colour (20, 18, 12));
    g.strokePath (track, juce::PathStrokeType (10.0f));
    g.setColour (art.accent.withAlpha (0.22f));
    g.strokePath (track, juce::PathStrokeType (2.0f));

    // Sockets are drawn only at the dot positions the left knob's images use, so any other
    // position shows only the track.
    for (const auto& image : art.leftKnobImages)
    {
        const auto c = dotCentre (image.dotPosition);
        const auto socket = circlePath (c, KnobGeometry::dotSocketRadius);
        g.setColour (creamColour.withAlpha (0.10f));
        g.strokePath (socket, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.5f));
        fillWith (g, socket,
                  radialGradient (c, KnobGeometry::dotSocketRadius,
                                  { { 0.0f, juce::Colour (34, 31, 22) }, { 1.0f, juce::Colour (20, 18, 12) } }));
        drawInnerShadow (g, socket, juce::Colours::black.withAlpha (0.85f), 5.0f, { 0.0f, 4.0f });

        g.setColour (art.accent.withAlpha (0.45f));
        g.strokePath (circlePath (c, KnobGeometry::dotRingRadius), juce::PathStrokeType (3.0f));
        fillWith (
            g, circlePath (c, 9.0f),
            radialGradient (c, 9.0f, { { 0.0f, art.accent.withAlpha (0.55f) }, { 1.0f, art.accentDeep.withAlpha (0.45f) } }));
    }
}

void paintModeLabels (juce::Graphics& g, const ProductArt& art)
{
    const auto font = ArtFonts::label (52.0f);
    for (const auto& image : art.leftKnobImages)
    {
        const auto place = labelPlace (image.dotPosition);
        // Each mode gets its icon and its name at the place labelPlace gives for its dot; the
        // name's shadow is painted before its cream fill.
        drawModeIcon (g, image.slot, place.icon, 86.0f);

        const auto name = textPath (modeSlotName (image.slot), font, place.name, place.anchor, 0.02f);
        drawSoftShadow (g, name, juce::Colours::black.withAlpha (0.85f), 4.0f, { 0.0f, 3.0f });
        g.setColour (creamColour);
        g.fillPath (name);
    }
}

void paintAmountScale (juce::Graphics& g, const ProductArt& art)
{
    const auto c = art.rightKnobCentre;
    // 20 steps give 21 ticks from radius 262. The long ticks at 0, 10 and 20 (both ends and the
    // middle) reach 288, the medium ones at 5 and 15 reach 282, and the rest reach 276.
    constexpr int steps = 20;

    juce::Path arc;
    // The faint arc at radius 296 sits just beyond the longest tick.
    arc.addCentredArc (c.x, c.y, 296.0f, 296.0f, 0.0f, art.amountPointerAtZero + 0.5f * pi,
                       art.amountPointerAtZero + art.amountSweep + 0.5f * pi, true);
    g.setColour (art.accent.withAlpha (0.30f));
    g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (int i = 0; i <= steps; ++i)
    {
        const float a = art.amountPointerAtZero + art.amountSweep * (float) i / (float) steps;
        const bool major = i % 10 == 0;
        const bool medium = i % 5 == 0;
        juce::Path tick;
        tick.startNewSubPath (polar (c, 262.0f, a));
        tick.lineTo (polar (c, major ? 288.0f : (medium ? 282.0f : 276.0f), a));
        const juce::PathStrokeType stroke (major ? 6.0f : 3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (tick, stroke, juce::AffineTransform::translation (0.0f, 2.0f));
        g.setColour (major ? creamColour : creamColour.withAlpha (medium ? 0.7f : 0.45f));
        g.strokePath (tick, stroke);
    }

    // Sized to stay readable at the smallest editor, where a design unit is under a fifth of a pixel.
    const auto font = ArtFonts::label (50.0f);
    // The end labels are centred 62 units below the points at radius 292 that mark zero and full
    // scale.
    const auto zero = polar (c, 292.0f, art.amountPointerAtZero);
    const auto full = polar (c, 292.0f, art.amountPointerAtZero + art.amountSweep);
    for (auto [text, at] : { std::pair<const char*, juce::Point<float>> { "0", zero }, { "100", full } })
    {
        const auto label = textPath (text, font, at.translated (0.0f, 62.0f), TextAnchor::centre, 0.04f);
        drawSoftShadow (g, label, juce::Colours::black.withAlpha (0.8f), 3.0f, { 0.0f, 2.5f });
        g.setColour (creamColour.withAlpha (0.92f));
        g.fillPath (label);
    }

    // The amount's name is upper-cased and centred 326 units below the knob centre.
    const auto name = textPath (juce::String (art.amountLabel).toUpperCase(), ArtFonts::label (48.0f),
                                c.translated (0.0f, 326.0f), TextAnchor::centre, 0.24f);
    drawSoftShadow (g, name, juce::Colours::black.withAlpha (0.8f), 4.0f, { 0.0f, 3.0f });
    g.setColour (creamColour.withAlpha (0.95f));
    g.fillPath (name);
}

// The editor's tooltip box is the panel's own dark colour and appears centred above a small
// knob, its lower edge one gap above the knob: a lighter plate under knobs and boxes lets the box
// stand out, and the names sit above the plate, clear of the boxes.
constexpr float miniPlateTop = 1866.0f;
// The baseline is 16 units above miniPlateTop, so the names sit on the panel just above the plate.
constexpr float miniLabelBaseline = 1850.0f;

void paintMiniKnobPlate (juce::Graphics& g, const ProductArt& art)
{
    // The plate spans the first to the last small knob, so at least one label is needed, and
    // renderOverlay calls it only when the list is non-empty. It runs from miniPlateTop to 14
    // units below the knobs.
    const auto knobs = miniKnobRect (0).getUnion (miniKnobRect ((int) art.miniKnobLabels.size() - 1));
    // Wide enough for the boxes (half their 230 units beyond the knob centres), clear of the screw.
    const juce::Rectangle<float> area { knobs.getX() - 48.0f, miniPlateTop, knobs.getWidth() + 96.0f,
                                        knobs.getBottom() + 14.0f - miniPlateTop };
    juce::Path plate;
    plate.addRoundedRectangle (area, 26.0f);
    drawSoftShadow (g, plate, juce::Colours::black.withAlpha (0.6f), 8.0f, { 0.0f, 5.0f });
    fillWith (g, plate,
              linearGradient (area.getTopLeft(), area.getBottomLeft(),
                              { { 0.0f, juce::Colour (74, 67, 50) }, { 1.0f, juce::Colour (60, 54, 40) } }));
    g.setColour (creamColour.withAlpha (0.16f));
    g.strokePath (plate, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (plate, juce::PathStrokeType (1.5f));
}

void paintMiniKnobSeats (juce::Graphics& g, const ProductArt& art)
{
    paintMiniKnobPlate (g, art);

    for (size_t i = 0; i < art.miniKnobLabels.size(); ++i)
    {
        const auto rect = miniKnobRect ((int) i);
        const auto c = rect.getCentre();

        // The look-and-feel draws a ring of dots and a flat body; seat them in a shallow recess
        // and lift the body with a shadow.
        const auto seat = circlePath (c, 0.5f * rect.getWidth() - 2.0f);
        fillWith (g, seat,
                  radialGradient (c, 0.5f * rect.getWidth(),
                                  { { 0.0f, juce::Colour (30, 27, 19) }, { 1.0f, juce::Colour (24, 21, 15) } }));
        drawInnerShadow (g, seat, juce::Colours::black.withAlpha (0.8f), 6.0f, { 0.0f, 4.0f });
        g.setColour (creamColour.withAlpha (0.08f));
        g.strokePath (seat, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.5f));

        // The body shadow's radius is 0.34 × 0.88 of the rect width, about 30 units for a 100-unit
        // rect.
        const float s = 0.88f * rect.getWidth();
        drawSoftShadow (g, circlePath (c, 0.34f * s), juce::Colours::black.withAlpha (0.8f), 5.0f, { 0.0f, 6.0f });

        const auto label =
            textPath (art.miniKnobLabels[i], ArtFonts::label (46.0f), { c.x, miniLabelBaseline }, TextAnchor::centre, 0.04f);
        drawSoftShadow (g, label, juce::Colours::black.withAlpha (0.85f), 4.0f, { 0.0f, 3.0f });
        g.setColour (creamColour);
        g.fillPath (label);
    }
}

// Where the other products seat their small knobs, the third has an engraved plate with a
// wave that speaks of its modulation.
void paintWavePlate (juce::Graphics& g, const ProductArt& art)
{
    // Covers the first two small-knob slots, trimmed by 14 units at top and bottom, with a pill
    // whose corner radius is half its height.
    const auto area = miniKnobRect (0).getUnion (miniKnobRect (1)).reduced (0.0f, 14.0f);
    juce::Path plate;
    plate.addRoundedRectangle (area, 0.5f * area.getHeight());
    fillWith (g, plate,
              linearGradient (area.getTopLeft(), area.getBottomLeft(),
                              { { 0.0f, juce::Colour (26, 23, 16) }, { 1.0f, juce::Colour (34, 31, 22) } }));
    drawInnerShadow (g, plate, juce::Colours::black.withAlpha (0.8f), 6.0f, { 0.0f, 4.0f });
    g.setColour (creamColour.withAlpha (0.08f));
    g.strokePath (plate, juce::PathStrokeType (2.0f), juce::AffineTransform::translation (0.0f, 1.5f));

    juce::Path wave;
    // The wave is inset by half the height on each side, clear of the rounded ends. 161 points
    // trace three sine cycles with an amplitude of 0.3 of the height, scaled by an envelope rising
    // from 0.25 at the ends to 1 at u = 0.5.
    const auto inner = area.reduced (0.5f * area.getHeight(), 0.0f);
    for (int i = 0; i <= 160; ++i)
    {
        const float u = (float) i / 160.0f;
        const float depth = 0.25f + 0.75f * std::sin (pi * u);
        const juce::Point<float> p { inner.getX() + u * inner.getWidth(),
                                     inner.getCentreY() - 0.3f * area.getHeight() * depth * std::sin (3.0f * 2.0f * pi * u) };
        if (i == 0)
            wave.startNewSubPath (p);
        else
            wave.lineTo (p);
    }
    juce::Path line;
    // Stroking into an outline lets the glow shadow and the fill follow the same shape.
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (line, wave);
    drawSoftShadow (g, line, art.accent.withAlpha (0.7f), 6.0f);
    g.setColour (art.accentLight);
    g.fillPath (line);
}

void paintProductName (juce::Graphics& g, const ProductArt& art)
{
    const juce::Point<float> origin { 100.0f, 2104.0f };
    const auto brand = textPath ("KORVA", ArtFonts::title (62.0f), origin, TextAnchor::left, 0.16f);
    // Only the text after the first space of productName is drawn large, 30 units right of the
    // brand word; a name with no space yields an empty word.
    const auto word = juce::String (art.productName).fromFirstOccurrenceOf (" ", false, false);
    const auto name =
        textPath (word, ArtFonts::title (124.0f), { brand.getBounds().getRight() + 30.0f, origin.y }, TextAnchor::left);

    drawSoftShadow (g, brand, juce::Colours::black.withAlpha (0.7f), 4.0f, { 0.0f, 3.0f });
    g.setColour (creamColour);
    g.fillPath (brand);

    // Two shadows: an accent glow without offset, then a dark drop shadow 4 units down.
    drawSoftShadow (g, name, art.accent.withAlpha (0.35f), 14.0f);
    drawSoftShadow (g, name, juce::Colours::black.withAlpha (0.7f), 4.0f, { 0.0f, 4.0f });
    const auto b = name.getBounds();
    fillWith (g, name, linearGradient (b.getTopLeft(), b.getBottomLeft(), { { 0.0f, art.accentLight }, { 1.0f, art.accent } }));

    // The maker line sits 56 units below the name baseline, 4 units further right.
    const auto maker =
        textPath ("VARNOW AUDIO", ArtFonts::label (36.0f), origin.translated (4.0f, 56.0f), TextAnchor::left, 0.3f);
    drawSoftShadow (g, maker, juce::Colours::black.withAlpha (0.8f), 3.0f, { 0.0f, 2.5f });
    g.setColour (creamColour.withAlpha (0.8f));
    g.fillPath (maker);
}
} // namespace

juce::Image renderOverlay (Product product)
{
    const auto& art = productArt (product);
    // The image is cleared to transparent and then clipped to the panel, so the video area above
    // stays empty.
    juce::Image image (juce::Image::ARGB, canvasWidth, canvasHeight, true);
    juce::Graphics g (image);
    g.reduceClipRegion (panelArea.toNearestInt());

    paintPanel (g, art);
    // One screw near each corner of the panel, each with its own slot angle.
    for (auto [x, y, a] : { std::array<float, 3> { 58.0f, 1160.0f, 0.4f },
                            { 1942.0f, 1160.0f, 1.1f },
                            { 58.0f, 2142.0f, 2.3f },
                            { 1942.0f, 2142.0f, 0.9f } })
        paintScrew (g, { x, y }, a);

    // Back-to-front order: the selector track lies under the knob wells, and the labels and name
    // go on top of everything else.
    paintModeSelector (g, art);
    paintKnobWell (g, art.leftKnobCentre);
    paintKnobWell (g, art.rightKnobCentre);
    paintAmountScale (g, art);
    paintModeLabels (g, art);
    // Products without small-knob labels get the wave plate instead of knob seats.
    if (art.miniKnobLabels.empty())
        paintWavePlate (g, art);
    else
        paintMiniKnobSeats (g, art);
    paintProductName (g, art);
    return image;
}
} // namespace KorvaAssets
