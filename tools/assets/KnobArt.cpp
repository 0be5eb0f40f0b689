#include "assets/KnobArt.h"

#include "assets/PaintHelpers.h"
#include "assets/SoftShadow.h"

#include <cmath>

namespace KorvaAssets
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Everything on the body is concentric or evenly repeated around it: the amount knob turns as
// an image, so light from one side would turn with it.
void paintKnobBody (juce::Graphics& g, juce::Point<float> c, const ProductArt& art)
{
    const float r = KnobGeometry::bodyRadius;
    const float capR = 0.80f * r;

    fillWith (
        g, circlePath (c, r),
        radialGradient (
            c, r,
            { { 0.0f, juce::Colour (58, 53, 40) }, { 0.80f, juce::Colour (48, 44, 33) }, { 1.0f, juce::Colour (30, 27, 20) } }));

    // Knurled rim: fine ridges all the way round.
    constexpr int ridges = 96;
    for (int i = 0; i < ridges; ++i)
    {
        const float a0 = twoPi * (float) i / (float) ridges;
        const float a1 = a0 + 0.45f * twoPi / (float) ridges;
        juce::Path ridge;
        ridge.addPieSegment (c.x - r + 1.5f, c.y - r + 1.5f, 2.0f * r - 3.0f, 2.0f * r - 3.0f, a0, a1,
                             (capR + 6.0f) / (r - 1.5f));
        g.setColour (juce::Colour (120, 110, 86).withAlpha (0.22f));
        g.fillPath (ridge);
    }

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (circlePath (c, r - 0.75f), juce::PathStrokeType (1.5f));
    g.setColour (creamColour.withAlpha (0.10f));
    g.strokePath (circlePath (c, r - 3.5f), juce::PathStrokeType (1.5f));

    // A thin ring of the product colour where the cap meets the rim.
    drawSoftShadow (g, ringPath (c, capR + 5.0f, capR + 2.0f), art.accent.withAlpha (0.55f), 3.0f);
    g.setColour (art.accent.withAlpha (0.75f));
    g.fillPath (ringPath (c, capR + 4.5f, capR + 2.5f));

    // Bevel between rim and cap.
    fillWith (g, ringPath (c, capR + 2.0f, capR - 4.0f),
              radialGradient (c, capR + 2.0f,
                              { { 0.0f, juce::Colour (150, 138, 112) },
                                { (capR - 4.0f) / (capR + 2.0f), juce::Colour (128, 118, 96) },
                                { 1.0f, juce::Colour (40, 36, 27) } }));

    // Domed cap with a machined finish.
    const auto cap = circlePath (c, capR - 4.0f);
    fillWith (g, cap,
              radialGradient (c, capR - 4.0f,
                              { { 0.0f, juce::Colour (120, 106, 80) },
                                { 0.5f, juce::Colour (96, 85, 63) },
                                { 0.9f, juce::Colour (70, 62, 46) },
                                { 1.0f, juce::Colour (58, 52, 39) } }));
    // A soft halo, the way a shallow dome reflects a light above it.
    fillWith (g, cap,
              radialGradient (c, capR - 4.0f,
                              { { 0.0f, juce::Colours::white.withAlpha (0.0f) },
                                { 0.58f, juce::Colours::white.withAlpha (0.0f) },
                                { 0.74f, juce::Colour (255, 236, 200).withAlpha (0.10f) },
                                { 0.9f, juce::Colours::white.withAlpha (0.0f) },
                                { 1.0f, juce::Colours::white.withAlpha (0.0f) } }));
    for (float rr = 8.0f; rr < capR - 6.0f; rr += 2.5f)
    {
        const float shade = hashNoise ((int) (rr * 2.0f), 7, 11);
        g.setColour ((shade > 0.0f ? juce::Colours::white : juce::Colours::black).withAlpha (0.05f * std::abs (shade)));
        g.strokePath (circlePath (c, rr), juce::PathStrokeType (1.4f));
    }
    drawInnerShadow (g, cap, juce::Colours::black.withAlpha (0.35f), 6.0f);

    // Centre dimple.
    const auto dimple = circlePath (c, 20.0f);
    fillWith (g, dimple, radialGradient (c, 20.0f, { { 0.0f, juce::Colour (66, 60, 46) }, { 1.0f, juce::Colour (84, 77, 60) } }));
    drawInnerShadow (g, dimple, juce::Colours::black.withAlpha (0.55f), 3.0f, { 0.0f, 0.0f });
}

juce::Path bladePath (juce::Point<float> c, float angle, float innerRadius, float tipRadius, float baseWidth, float tipWidth)
{
    // Drawn pointing right, then turned into place.
    juce::Path p;
    const float hb = 0.5f * baseWidth, ht = 0.5f * tipWidth;
    p.startNewSubPath (innerRadius, -hb);
    p.lineTo (tipRadius - ht, -ht);
    p.quadraticTo (tipRadius + 0.35f * ht, -ht, tipRadius + 0.35f * ht, 0.0f);
    p.quadraticTo (tipRadius + 0.35f * ht, ht, tipRadius - ht, ht);
    p.lineTo (innerRadius, hb);
    p.quadraticTo (innerRadius - hb, hb, innerRadius - hb, 0.0f);
    p.quadraticTo (innerRadius - hb, -hb, innerRadius, -hb);
    p.closeSubPath();
    p.applyTransform (juce::AffineTransform::rotation (angle).translated (c));
    return p;
}

void paintModePointer (juce::Graphics& g, juce::Point<float> c, float angle, const ProductArt& art)
{
    const auto blade = bladePath (c, angle, 44.0f, KnobGeometry::pointerTipRadius, 42.0f, 22.0f);
    drawSoftShadow (g, blade, juce::Colours::black.withAlpha (0.65f), 7.0f, { 0.0f, 9.0f });

    // Lit across its width, so it reads as a raised fin whatever way it points.
    const auto side = polar ({}, 21.0f, angle + 0.5f * juce::MathConstants<float>::pi);
    fillWith (g, blade,
              linearGradient (
                  c - side, c + side,
                  { { 0.0f, art.accentDeep }, { 0.45f, art.accent }, { 0.6f, art.accentLight }, { 1.0f, art.accentDeep } }));
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.strokePath (blade, juce::PathStrokeType (1.5f));

    // Centre groove and a bright tip.
    juce::Path groove;
    groove.startNewSubPath (polar (c, 70.0f, angle));
    groove.lineTo (polar (c, KnobGeometry::pointerTipRadius - 18.0f, angle));
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.strokePath (groove, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The hub that holds the blade.
    const auto hub = circlePath (c, 30.0f);
    drawSoftShadow (g, hub, juce::Colours::black.withAlpha (0.6f), 5.0f, { 0.0f, 4.0f });
    fillWith (g, hub,
              radialGradient (c.translated (-6.0f, -8.0f), 36.0f,
                              { { 0.0f, art.accentLight }, { 0.6f, art.accent }, { 1.0f, art.accentDeep } }));
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.strokePath (hub, juce::PathStrokeType (1.5f));
}

void paintLitDot (juce::Graphics& g, juce::Point<float> c, const ProductArt& art)
{
    drawSoftShadow (g, circlePath (c, 30.0f), art.accent.withAlpha (0.85f), 7.5f);
    g.setColour (art.accentLight);
    g.strokePath (circlePath (c, KnobGeometry::dotRingRadius), juce::PathStrokeType (4.0f));
    fillWith (g, circlePath (c, 24.0f),
              radialGradient (c.translated (-5.0f, -6.0f), 30.0f,
                              { { 0.0f, juce::Colours::white }, { 0.35f, art.accentLight }, { 1.0f, art.accent } }));
}
} // namespace

float directionToDot (const ProductArt& art, int dotPosition)
{
    const auto d = dotCentre (dotPosition) - art.leftKnobCentre;
    return std::atan2 (d.y, d.x);
}

float rightKnobImageAngle (const ProductArt& art)
{
    return art.amountPointerAtZero + art.rightKnobImageAmount * art.amountSweep;
}

juce::Image renderLeftKnob (Product product, int mode)
{
    const auto& art = productArt (product);
    const auto& spec = art.leftKnobImages.at ((size_t) mode);

    juce::Image image (juce::Image::ARGB, spec.width, spec.height, true);
    juce::Graphics g (image);

    // Image pixel = design point - knob centre + anchor.
    const auto c = spec.anchor;
    const auto dot = dotCentre (spec.dotPosition) - art.leftKnobCentre + spec.anchor;

    paintLitDot (g, dot, art);
    paintKnobBody (g, c, art);
    paintModePointer (g, c, directionToDot (art, spec.dotPosition), art);
    return image;
}

juce::Image renderRightKnob (Product product)
{
    const auto& art = productArt (product);
    juce::Image image (juce::Image::ARGB, 500, 500, true);
    juce::Graphics g (image);

    const juce::Point<float> c { 250.0f, 250.0f };
    paintKnobBody (g, c, art);

    const float angle = rightKnobImageAngle (art);
    juce::Path line;
    line.startNewSubPath (polar (c, 62.0f, angle));
    line.lineTo (polar (c, 152.0f, angle));
    juce::Path bar;
    juce::PathStrokeType (16.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (bar, line);

    drawSoftShadow (g, bar, art.accent.withAlpha (0.8f), 8.0f);
    const auto side = polar ({}, 8.0f, angle + 0.5f * juce::MathConstants<float>::pi);
    const auto mid = polar (c, 100.0f, angle);
    fillWith (g, bar,
              linearGradient (mid - side, mid + side, { { 0.0f, art.accent }, { 0.5f, art.accentLight }, { 1.0f, art.accent } }));

    // A notch in the rim marks the pointer from afar.
    juce::Path notch;
    notch.startNewSubPath (polar (c, KnobGeometry::bodyRadius - 30.0f, angle));
    notch.lineTo (polar (c, KnobGeometry::bodyRadius - 6.0f, angle));
    g.setColour (art.accentLight);
    g.strokePath (notch, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}
} // namespace KorvaAssets
