#include "assets/ModeIcons.h"

#include "assets/PaintHelpers.h"
#include "assets/SoftShadow.h"

#include <cmath>
#include <vector>

namespace KorvaAssets
{
namespace
{
// Icons are drawn on a 100 x 100 grid, then scaled into place.
struct Shape
{
    juce::Path path;
    juce::ColourGradient fill;
    bool outlined = true;
};

const juce::Colour outlineColour (30, 25, 16);

juce::ColourGradient flat (juce::Colour c)
{
    return juce::ColourGradient (c, 0.0f, 0.0f, c, 100.0f, 0.0f, false);
}

juce::ColourGradient vertical (juce::Colour top, juce::Colour bottom, float y0, float y1)
{
    return juce::ColourGradient (top, 0.0f, y0, bottom, 0.0f, y1, false);
}

juce::Path blob (juce::Point<float> c, float radius, float squash, float wobble, float phase)
{
    juce::Path p;
    constexpr int steps = 180;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
        const float r =
            radius * (1.0f + wobble * (0.55f * std::sin (3.0f * t + phase) + 0.45f * std::sin (5.0f * t + 2.1f * phase)));
        const juce::Point<float> q { c.x + r * std::cos (t), c.y + squash * r * std::sin (t) };
        if (i == 0)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
    }
    p.closeSubPath();
    return p;
}

struct Cubic
{
    float c1x, c1y, c2x, c2y, x, y;
};

/** A closed outline of cubic curves from `start`. */
juce::Path closedCurve (juce::Point<float> start, std::initializer_list<Cubic> segments)
{
    juce::Path p;
    p.startNewSubPath (start);
    for (const auto& c : segments)
        p.cubicTo (c.c1x, c.c1y, c.c2x, c.c2y, c.x, c.y);
    p.closeSubPath();
    return p;
}

std::vector<Shape> friedEgg()
{
    std::vector<Shape> s;
    s.push_back ({ blob ({ 50.0f, 53.0f }, 41.0f, 0.86f, 0.07f, 0.6f),
                   vertical (juce::Colour (255, 250, 236), juce::Colour (232, 220, 196), 18.0f, 90.0f) });
    s.push_back ({ circlePath ({ 45.0f, 47.0f }, 17.0f),
                   radialGradient ({ 40.0f, 41.0f }, 24.0f,
                                   { { 0.0f, juce::Colour (255, 214, 92) }, { 1.0f, juce::Colour (234, 128, 26) } }) });
    s.push_back ({ circlePath ({ 39.5f, 40.5f }, 4.6f), flat (juce::Colours::white.withAlpha (0.8f)), false });
    return s;
}

std::vector<Shape> hen()
{
    const juce::Colour red (222, 64, 52), orange (255, 168, 44);
    std::vector<Shape> s;

    auto tail = closedCurve ({ 62.0f, 50.0f },
                             { { 70.0f, 34.0f, 82.0f, 22.0f, 94.0f, 24.0f }, { 90.0f, 34.0f, 92.0f, 48.0f, 88.0f, 62.0f } });
    s.push_back ({ tail, vertical (juce::Colour (236, 214, 170), juce::Colour (206, 178, 128), 24.0f, 62.0f) });

    for (auto [x, y, r] : { std::array<float, 3> { 30.5f, 15.0f, 5.0f }, { 37.0f, 11.5f, 5.8f }, { 43.5f, 14.5f, 5.0f } })
        s.push_back ({ circlePath ({ x, y }, r), flat (red) });

    // Wound the same way as the head's ellipse, so that the two fill as one shape.
    auto body = closedCurve ({ 49.0f, 30.0f }, { { 50.0f, 38.0f, 54.0f, 46.0f, 62.0f, 47.0f },
                                                 { 72.0f, 46.0f, 82.0f, 50.0f, 89.0f, 58.0f },
                                                 { 86.0f, 78.0f, 68.0f, 88.0f, 46.0f, 85.0f },
                                                 { 20.0f, 82.0f, 16.0f, 54.0f, 29.0f, 40.0f } });
    body.addEllipse (25.0f, 14.0f, 26.0f, 26.0f);
    s.push_back ({ body, vertical (juce::Colour (255, 246, 224), juce::Colour (232, 210, 168), 14.0f, 86.0f) });

    juce::Path wing;
    wing.addEllipse (44.0f, 54.0f, 34.0f, 20.0f);
    wing.applyTransform (juce::AffineTransform::rotation (-0.22f, 61.0f, 64.0f));
    s.push_back ({ wing, vertical (juce::Colour (232, 208, 160), juce::Colour (206, 174, 118), 52.0f, 78.0f) });

    juce::Path beak;
    beak.startNewSubPath (26.0f, 24.0f);
    beak.lineTo (14.5f, 28.5f);
    beak.lineTo (26.0f, 33.0f);
    beak.closeSubPath();
    s.push_back ({ beak, flat (orange) });
    s.push_back ({ blob ({ 27.0f, 38.5f }, 4.2f, 1.3f, 0.0f, 0.0f), flat (red) });
    s.push_back ({ circlePath ({ 34.5f, 24.0f }, 2.8f), flat (juce::Colour (36, 30, 20)), false });
    s.push_back ({ circlePath ({ 33.7f, 23.1f }, 0.9f), flat (juce::Colours::white), false });

    juce::Path legs;
    for (float x : { 44.0f, 58.0f })
    {
        legs.startNewSubPath (x, 84.0f);
        legs.lineTo (x - 1.0f, 94.0f);
        legs.lineTo (x - 6.0f, 96.0f);
        legs.startNewSubPath (x - 1.0f, 94.0f);
        legs.lineTo (x + 4.0f, 96.0f);
    }
    juce::Path legOutline;
    juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (legOutline, legs);
    s.push_back ({ legOutline, flat (orange), false });
    return s;
}

std::vector<Shape> goldfish()
{
    std::vector<Shape> s;
    const juce::Colour fin (255, 198, 116);

    auto tail = closedCurve ({ 66.0f, 50.0f }, { { 76.0f, 40.0f, 84.0f, 28.0f, 95.0f, 24.0f },
                                                 { 90.0f, 40.0f, 90.0f, 60.0f, 95.0f, 76.0f },
                                                 { 84.0f, 72.0f, 76.0f, 60.0f, 66.0f, 50.0f } });
    s.push_back ({ tail, juce::ColourGradient (fin, 66.0f, 0.0f, juce::Colour (246, 128, 60), 95.0f, 0.0f, false) });

    auto dorsal = closedCurve ({ 34.0f, 34.0f }, { { 40.0f, 16.0f, 58.0f, 16.0f, 64.0f, 36.0f } });
    s.push_back ({ dorsal, flat (fin) });

    auto body = closedCurve ({ 10.0f, 52.0f },
                             { { 20.0f, 28.0f, 56.0f, 24.0f, 72.0f, 50.0f }, { 56.0f, 76.0f, 20.0f, 74.0f, 10.0f, 52.0f } });
    s.push_back ({ body, vertical (juce::Colour (255, 170, 78), juce::Colour (226, 86, 38), 30.0f, 72.0f) });

    auto belly = closedCurve ({ 20.0f, 58.0f },
                              { { 32.0f, 68.0f, 52.0f, 68.0f, 62.0f, 58.0f }, { 48.0f, 62.0f, 32.0f, 62.0f, 20.0f, 58.0f } });
    s.push_back ({ belly, flat (juce::Colour (255, 214, 150).withAlpha (0.85f)), false });

    auto pectoral = closedCurve ({ 38.0f, 58.0f },
                                 { { 42.0f, 70.0f, 50.0f, 74.0f, 52.0f, 70.0f }, { 48.0f, 66.0f, 44.0f, 62.0f, 38.0f, 58.0f } });
    s.push_back ({ pectoral, flat (fin) });

    juce::Path gill;
    gill.startNewSubPath (31.0f, 38.0f);
    gill.quadraticTo (38.0f, 50.0f, 31.0f, 63.0f);
    juce::Path gillStroke;
    juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (gillStroke, gill);
    s.push_back ({ gillStroke, flat (juce::Colour (190, 70, 32).withAlpha (0.8f)), false });

    s.push_back ({ circlePath ({ 22.0f, 47.0f }, 4.0f), flat (juce::Colour (36, 30, 20)), false });
    s.push_back ({ circlePath ({ 20.8f, 45.8f }, 1.3f), flat (juce::Colours::white), false });

    for (auto [x, y, r] : { std::array<float, 3> { 6.0f, 30.0f, 3.4f }, { 11.0f, 18.0f, 2.4f } })
        s.push_back ({ ringPath ({ x, y }, r, r - 1.3f), flat (juce::Colour (246, 223, 164).withAlpha (0.8f)), false });
    return s;
}

std::vector<Shape> toadstool()
{
    std::vector<Shape> s;
    auto stem = closedCurve ({ 38.0f, 52.0f }, { { 37.0f, 66.0f, 33.0f, 80.0f, 35.0f, 89.0f },
                                                 { 44.0f, 94.0f, 56.0f, 94.0f, 65.0f, 89.0f },
                                                 { 67.0f, 80.0f, 63.0f, 66.0f, 62.0f, 52.0f } });
    s.push_back ({ stem, juce::ColourGradient (juce::Colour (255, 246, 226), 38.0f, 0.0f, juce::Colour (214, 194, 156), 66.0f,
                                               0.0f, false) });

    juce::Path gills;
    gills.addEllipse (20.0f, 48.0f, 60.0f, 12.0f);
    s.push_back ({ gills, flat (juce::Colour (206, 180, 140)) });

    auto cap = closedCurve ({ 9.0f, 54.0f },
                            { { 8.0f, 18.0f, 92.0f, 18.0f, 91.0f, 54.0f }, { 80.0f, 59.0f, 20.0f, 59.0f, 9.0f, 54.0f } });
    s.push_back ({ cap, radialGradient ({ 40.0f, 30.0f }, 52.0f,
                                        { { 0.0f, juce::Colour (244, 96, 70) }, { 1.0f, juce::Colour (168, 36, 30) } }) });

    for (auto [x, y, r] : { std::array<float, 3> { 33.0f, 34.0f, 6.2f },
                            { 55.0f, 29.0f, 5.0f },
                            { 72.0f, 42.0f, 5.2f },
                            { 19.0f, 47.0f, 3.6f },
                            { 50.0f, 45.0f, 4.2f },
                            { 84.0f, 52.0f, 2.6f } })
        s.push_back ({ circlePath ({ x, y }, r), flat (juce::Colour (255, 244, 222)), false });
    return s;
}

std::vector<Shape> pizzaSlice()
{
    std::vector<Shape> s;
    juce::Path cheese;
    cheese.startNewSubPath (15.0f, 28.0f);
    cheese.quadraticTo (50.0f, 12.0f, 85.0f, 28.0f);
    cheese.lineTo (52.0f, 93.0f);
    cheese.quadraticTo (50.0f, 96.0f, 48.0f, 93.0f);
    cheese.closeSubPath();
    s.push_back ({ cheese, vertical (juce::Colour (255, 218, 112), juce::Colour (246, 176, 60), 18.0f, 94.0f) });

    juce::Path crust;
    crust.startNewSubPath (10.0f, 24.0f);
    crust.quadraticTo (50.0f, 4.0f, 90.0f, 24.0f);
    crust.quadraticTo (92.0f, 30.0f, 86.0f, 33.0f);
    crust.quadraticTo (50.0f, 17.0f, 14.0f, 33.0f);
    crust.quadraticTo (8.0f, 30.0f, 10.0f, 24.0f);
    crust.closeSubPath();
    s.push_back ({ crust, vertical (juce::Colour (232, 160, 84), juce::Colour (186, 110, 46), 8.0f, 33.0f) });

    for (auto [x, y, r] :
         { std::array<float, 3> { 36.0f, 40.0f, 7.4f }, { 62.0f, 42.0f, 6.8f }, { 49.0f, 60.0f, 6.4f }, { 50.0f, 79.0f, 3.8f } })
        s.push_back ({ circlePath ({ x, y }, r),
                       radialGradient ({ x - 0.3f * r, y - 0.3f * r }, 1.3f * r,
                                       { { 0.0f, juce::Colour (222, 84, 60) }, { 1.0f, juce::Colour (168, 44, 32) } }) });

    juce::Path drip;
    drip.addEllipse (26.0f, 28.0f, 5.0f, 8.0f);
    drip.addEllipse (71.0f, 29.0f, 4.0f, 7.0f);
    s.push_back ({ drip, flat (juce::Colour (255, 228, 140)), false });
    return s;
}

std::vector<Shape> shapesFor (ModeSlot slot)
{
    switch (slot)
    {
        case ModeSlot::egg: return friedEgg();
        case ModeSlot::chicken: return hen();
        case ModeSlot::fish: return goldfish();
        case ModeSlot::mushroom: return toadstool();
        case ModeSlot::pizza: return pizzaSlice();
    }
    return {};
}
} // namespace

void drawModeIcon (juce::Graphics& g, ModeSlot slot, juce::Point<float> centre, float size)
{
    const float scale = size / 100.0f;
    const auto toPlace = juce::AffineTransform::translation (-50.0f, -50.0f).scaled (scale).translated (centre.x, centre.y);

    auto shapes = shapesFor (slot);
    juce::Path silhouette;
    for (auto& shape : shapes)
    {
        shape.path.applyTransform (toPlace);
        shape.fill.point1 = shape.fill.point1.transformedBy (toPlace);
        shape.fill.point2 = shape.fill.point2.transformedBy (toPlace);
        silhouette.addPath (shape.path);
    }

    drawSoftShadow (g, silhouette, juce::Colours::black.withAlpha (0.55f), 0.06f * size, { 0.0f, 0.05f * size });

    const juce::PathStrokeType outline (0.024f * size, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    for (const auto& shape : shapes)
    {
        if (shape.outlined)
        {
            g.setColour (outlineColour.withAlpha (0.7f));
            g.strokePath (shape.path, outline);
        }
        g.setGradientFill (shape.fill);
        g.fillPath (shape.path);
    }
}
} // namespace KorvaAssets
