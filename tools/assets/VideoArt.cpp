/*
 * Paints the looping background video of each product one frame at a time, from a phase t running
 * 0..1 over the clip. renderVideoFrame turns a frame index into that phase, and renderVideoAtPhase
 * picks the product's painter. Each painter fills a new image with a background, then its own
 * animated scene, floating motes and a vignette, in that order, so later layers sit on top. Seeded
 * values place things the same way in every frame.
 */
#include "assets/VideoArt.h"

#include "assets/PaintHelpers.h"
#include "assets/SoftShadow.h"

#include <cmath>

namespace KorvaAssets
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// Every motion below completes a whole number of cycles over the clip, so the frame after the
// last one is the first again.
float cycle (float t, int turns, float phase = 0.0f)
{
    // For example, two turns at t = 0.25 give pi; at t = 1 every call gives whole turns, the same
    // angle as at t = 0.
    return twoPi * ((float) turns * t + phase);
}

// A value in 0..1 from a pixel-free seed, for placing things repeatably.
float seeded (int index, int salt)
{
    // Maps hashNoise's -1..1 to 0..1; the index and salt stand in for pixel coordinates, so each
    // call site gets its own repeatable sequence.
    return 0.5f + 0.5f * hashNoise (index, salt, 4099);
}

void fillFrame (juce::Graphics& g, juce::Rectangle<float> frame, const juce::ColourGradient& gradient)
{
    // The whole rectangle is filled, so the gradient's end colour covers everything past its
    // radius or end point.
    g.setGradientFill (gradient);
    g.fillRect (frame);
}

/** Soft round light: a disc fading to nothing at its radius. */
void glowDot (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour colour)
{
    // Full colour at the centre, 45% of its alpha at 35% of the radius, and transparent at the
    // radius.
    g.setGradientFill (radialGradient (
        c, radius, { { 0.0f, colour }, { 0.35f, colour.withMultipliedAlpha (0.45f) }, { 1.0f, colour.withAlpha (0.0f) } }));
    g.fillEllipse (c.x - radius, c.y - radius, 2.0f * radius, 2.0f * radius);
}

/** Motes floating up through the picture, twinkling; each wraps round outside the frame. */
void paintMotes (juce::Graphics& g, juce::Rectangle<float> frame, float t, int count, int salt, juce::Colour colour,
                 float minRadius, float maxRadius, float maxAlpha)
{
    // The margin moves a mote fully out of the frame, glow included, before it wraps round.
    const float margin = 2.0f * maxRadius + 20.0f;
    const float span = frame.getHeight() + 2.0f * margin;
    for (int i = 0; i < count; ++i)
    {
        // rises is the whole number of passes a mote makes per clip, which keeps the loop
        // seamless: 1 or 2, and 3 only when the seed is exactly 1.
        const int rises = 1 + (int) (seeded (i, salt + 1) * 2.0f);
        const float x0 = frame.getWidth() * seeded (i, salt + 2);
        // For t of at least 0 the fmod argument is not negative, so y runs from height + margin up
        // to just above -margin. With a height of 1124 and maxRadius 7, the margin is 34 and the
        // span 1192.
        const float y = frame.getHeight() + margin - std::fmod (span * (seeded (i, salt + 3) + (float) rises * t), span);
        const float x = x0 + 40.0f * std::sin (cycle (t, 1 + i % 3, seeded (i, salt + 4)));
        // Squaring the seed makes small motes more common than large ones.
        const float r = minRadius + (maxRadius - minRadius) * seeded (i, salt + 5) * seeded (i, salt + 5);
        // Alpha swings between 10% and 100% of maxAlpha.
        const float twinkle = 0.55f + 0.45f * std::sin (cycle (t, 2 + i % 4, seeded (i, salt + 6)));
        glowDot (g, { x, y }, r, colour.withAlpha (maxAlpha * twinkle));
    }
}

void paintVignette (juce::Graphics& g, juce::Rectangle<float> frame, float strength)
{
    const auto c = frame.getCentre();
    // Clear within 55% of a radius of 0.62 times the width (682 of 1240 for a width of 2000),
    // darkening to `strength` at that radius and beyond.
    fillFrame (g, frame,
               radialGradient (c, 0.62f * frame.getWidth(),
                               { { 0.0f, juce::Colours::black.withAlpha (0.0f) },
                                 { 0.55f, juce::Colours::black.withAlpha (0.0f) },
                                 { 1.0f, juce::Colours::black.withAlpha (strength) } }));
}

// --- Quib: a record turning in warm light, dust in the air ----------------------------------

void paintRecord (juce::Graphics& g, juce::Point<float> centre, float radius, float squash, float turn, juce::Colour accent,
                  juce::Colour accentLight)
{
    // The record lies flat; it is drawn in its own plane and squashed into perspective.
    const auto toScreen = juce::AffineTransform::scale (1.0f, squash).translated (centre);
    // o is the origin of the record's own plane; each path below is built around it and mapped
    // with toScreen.
    const juce::Point<float> o;

    juce::Path disc = circlePath (o, radius);
    juce::Path rim = circlePath (o, radius);
    // Dividing by squash leaves the rim 34 pixels below the disc on screen, which shows as the
    // record's thickness. It is drawn before the disc, so only its lower edge stays visible.
    rim.applyTransform (juce::AffineTransform::translation (0.0f, 34.0f / squash).followedBy (toScreen));
    g.setColour (juce::Colour (10, 8, 6));
    g.fillPath (rim);
    drawSoftShadow (g, rim, juce::Colours::black.withAlpha (0.8f), 30.0f, { 0.0f, 30.0f });

    auto screenDisc = disc;
    screenDisc.applyTransform (toScreen);
    g.setColour (juce::Colour (16, 13, 10));
    g.fillPath (screenDisc);

    // Grooves: bands of fine rings, with quiet gaps between the tracks.
    for (float r = 0.36f * radius; r < 0.97f * radius; r += 4.0f)
    {
        // track is the position across five equal bands of the grooved area, and the outer 3.5% of
        // each band draws as a dark, wider gap. With a radius of 700 the rings run from 252 up to
        // below 679, every 4 units.
        const float track = std::fmod ((r - 0.36f * radius) / (0.61f * radius) * 5.0f, 1.0f);
        const bool gap = track > 0.965f;
        // The shade comes from noise keyed on the radius, so each ring keeps its shade from frame
        // to frame.
        const float shade = 0.5f + 0.5f * hashNoise ((int) r, 3, 17);
        g.setColour ((gap ? juce::Colour (8, 6, 4) : juce::Colour (44, 36, 28)).withAlpha (gap ? 0.9f : 0.35f + 0.35f * shade));
        g.strokePath (circlePath (o, r), juce::PathStrokeType (gap ? 3.0f : 1.4f), toScreen);
    }

    // Reflections of the light stay put while the record turns under them.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (screenDisc);
        // Pie angles run clockwise from twelve o'clock and leave out turn, so the highlights stay
        // fixed while the record turns. The inner hole of 0.36 leaves the label, at 0.33, unlit.
        for (auto [from, to, strength] : { std::array<float, 3> { -2.45f, -2.0f, 0.30f }, { 0.65f, 1.1f, 0.20f } })
        {
            juce::Path sheen;
            sheen.addPieSegment (-radius, -radius, 2.0f * radius, 2.0f * radius, from, to, 0.36f);
            sheen.applyTransform (toScreen);
            drawSoftShadow (g, sheen, accentLight.withAlpha (strength), 40.0f);
        }
    }

    // Specks of dust ride on the surface and show it turning.
    for (int i = 0; i < 26; ++i)
    {
        const float r = radius * (0.4f + 0.55f * seeded (i, 41));
        // Adding turn carries the specks round with the record.
        const float a = twoPi * seeded (i, 42) + turn;
        const auto p = polar (o, r, a).transformedBy (toScreen);
        glowDot (g, p, 3.0f + 5.0f * seeded (i, 43), accentLight.withAlpha (0.35f + 0.4f * seeded (i, 44)));
    }

    // The label: lit from above like the rest, its print turning with the record.
    const float labelR = 0.33f * radius;
    // The highlight sits up and to the left of the label centre, matching the light of the
    // reflections.
    g.setGradientFill (radialGradient (o.transformedBy (toScreen).translated (-0.3f * labelR, -0.12f * labelR), 1.3f * labelR,
                                       { { 0.0f, accentLight }, { 0.7f, accent }, { 1.0f, accent.darker (0.5f) } }));
    g.fillPath (circlePath (o, labelR), toScreen);

    const auto ink = juce::Colour (44, 40, 28);
    g.setColour (accent.darker (0.7f).withAlpha (0.85f));
    g.fillPath (ringPath (o, 0.95f * labelR, 0.78f * labelR), toScreen);
    for (int i = 0; i < 48; ++i)
    {
        juce::Path dash;
        const float a = turn + twoPi * (float) i / 48.0f;
        dash.startNewSubPath (polar (o, 0.82f * labelR, a));
        // Every fourth dash is longer.
        dash.lineTo (polar (o, (i % 4 == 0 ? 0.92f : 0.88f) * labelR, a));
        g.setColour (accentLight.withAlpha (0.8f));
        g.strokePath (dash, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded), toScreen);
    }

    juce::Path swoosh;
    // addCentredArc measures from twelve o'clock clockwise, while polar measures from the right.
    // Subtracting pi/2 below converts between them, putting the dot 0.9 radians past the swoosh's
    // end.
    swoosh.addCentredArc (0.0f, 0.0f, 0.55f * labelR, 0.55f * labelR, 0.0f, turn, turn + 2.4f, true);
    g.setColour (ink.withAlpha (0.75f));
    g.strokePath (swoosh, juce::PathStrokeType (0.13f * labelR, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  toScreen);
    g.fillPath (
        circlePath (polar (o, 0.55f * labelR, turn + 2.4f + 0.9f - 0.5f * juce::MathConstants<float>::pi), 0.075f * labelR),
        toScreen);
    g.setColour (ink.withAlpha (0.35f));
    g.strokePath (circlePath (o, 0.3f * labelR), juce::PathStrokeType (3.0f), toScreen);

    // The spindle cap and its hole are round, so they need no turning.
    g.setColour (juce::Colour (210, 200, 180));
    g.fillPath (circlePath (o, 14.0f), toScreen);
    g.setColour (juce::Colour (30, 26, 20));
    g.fillPath (circlePath (o, 7.0f), toScreen);
}

void paintTonearm (juce::Graphics& g, float t)
{
    // The arm rides the groove with a slow, slight wander.
    const juce::Point<float> pivot { 1705.0f, 470.0f };
    // Swings by up to 0.012 radians about the pivot, twice per clip.
    const float swing = 0.012f * std::sin (cycle (t, 2));
    const auto toArm = juce::AffineTransform::rotation (swing, pivot.x, pivot.y);
    const juce::Point<float> head { 1345.0f, 880.0f };

    juce::Path tube;
    tube.startNewSubPath (pivot.translated (70.0f, -60.0f));
    tube.lineTo (pivot);
    tube.quadraticTo ({ 1560.0f, 770.0f }, head);
    juce::Path tubeOutline;
    // The tube is stroked into an outline before rotating, so its shadow and fill share one path.
    juce::PathStrokeType (18.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (tubeOutline, tube);
    tubeOutline.applyTransform (toArm);

    juce::Path shell;
    shell.addRoundedRectangle (-40.0f, -22.0f, 110.0f, 44.0f, 10.0f);
    // The shell is built round its own origin, turned 2.45 radians, moved to the head, then swung
    // with the arm.
    shell.applyTransform (juce::AffineTransform::rotation (2.45f).translated (head).followedBy (toArm));

    juce::Path armAll = tubeOutline;
    armAll.addPath (shell);
    // The shadow of tube and shell together is drawn before either fill, so it stays beneath both.
    drawSoftShadow (g, armAll, juce::Colours::black.withAlpha (0.75f), 16.0f, { -10.0f, 40.0f });

    g.setGradientFill (linearGradient ({ 1400.0f, 700.0f }, { 1440.0f, 760.0f },
                                       { { 0.0f, juce::Colour (226, 214, 190) }, { 1.0f, juce::Colour (120, 110, 92) } }));
    g.fillPath (tubeOutline);
    g.setGradientFill (linearGradient (head.translated (0.0f, -30.0f), head.translated (0.0f, 30.0f),
                                       { { 0.0f, juce::Colour (90, 82, 68) }, { 1.0f, juce::Colour (36, 32, 25) } }));
    g.fillPath (shell);

    const auto base = circlePath (pivot, 62.0f);
    drawSoftShadow (g, base, juce::Colours::black.withAlpha (0.7f), 14.0f, { 0.0f, 16.0f });
    g.setGradientFill (radialGradient (pivot.translated (-18.0f, -20.0f), 80.0f,
                                       { { 0.0f, juce::Colour (190, 178, 152) }, { 1.0f, juce::Colour (64, 58, 46) } }));
    g.fillPath (base);
    g.setColour (juce::Colour (30, 26, 20));
    // The dark disc marks the pivot on top of the base.
    g.fillPath (circlePath (pivot, 20.0f));
}

juce::Image renderQuibFrame (const ProductArt& art, float t)
{
    // The image is not cleared; the first fill covers every pixel.
    juce::Image image (juce::Image::ARGB, art.videoWidth, art.videoHeight, false);
    juce::Graphics g (image);
    const auto frame = image.getBounds().toFloat();

    fillFrame (
        g, frame,
        radialGradient (
            { 620.0f, 200.0f }, 1700.0f,
            { { 0.0f, juce::Colour (92, 62, 30) }, { 0.45f, juce::Colour (48, 34, 20) }, { 1.0f, juce::Colour (14, 11, 8) } }));

    // A beam of light from the upper left, breathing slowly.
    juce::Path beam;
    beam.startNewSubPath (180.0f, -60.0f);
    beam.lineTo (620.0f, -60.0f);
    beam.lineTo (1500.0f, 1200.0f);
    beam.lineTo (700.0f, 1200.0f);
    beam.closeSubPath();
    const float breathe = 0.85f + 0.15f * std::sin (cycle (t, 1));
    // The mask covers the frame plus a margin of ceil(192) + 2 = 194 pixels, which takes in the
    // beam's top edge at -60.
    SoftMask beamMask (frame, 60.0f);
    beamMask.addPath (beam);
    beamMask.blur (60.0f);
    beamMask.draw (g,
                   linearGradient ({ 400.0f, 0.0f }, { 1100.0f, 1100.0f },
                                   { { 0.0f, art.accent.withAlpha (0.24f * breathe) }, { 1.0f, art.accent.withAlpha (0.0f) } }));

    // With the default height of 1124 this is 12, so the record's centre lands at 772 and keeps
    // its place within the 1100 rows shown.
    const float top = 0.5f * ((float) art.videoHeight - 1100.0f); // rows the editor crops at top and bottom
    // The record turns twice per clip.
    paintRecord (g, { 960.0f, top + 760.0f }, 700.0f, 0.42f, cycle (t, 2), art.accent, art.accentLight);
    paintTonearm (g, t);

    // Fine bright dust comes first, then large faint blurs over it.
    paintMotes (g, frame, t, 70, 10, art.accentLight, 2.0f, 7.0f, 0.75f);
    paintMotes (g, frame, t, 14, 20, art.accent, 18.0f, 46.0f, 0.12f);
    paintVignette (g, frame, 0.65f);
    return image;
}

// --- Plov: signals running through delays, on a floor that flows towards the viewer ---------

float wave (float x, float t, int salt)
{
    float y = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        // Whole numbers of spatial cycles across the width and of temporal turns over the clip
        // keep both ends and the loop seamless. Salt 1 uses spatial frequencies 2, 4, 6 and salt 2
        // uses 1, 3, 5. The partials weigh 1, 1/2 and 1/3, so the sum stays within about ±1.83.
        const int spatial = 1 + k * 2 + (salt % 2);
        const int temporal = (k + salt) % 3 + 1;
        y += (1.0f / (float) (k + 1)) * std::sin (twoPi * (float) spatial * x - cycle (t, temporal, seeded (k, salt)));
    }
    return y;
}

juce::Path wavePath (juce::Rectangle<float> frame, float baseY, float amplitude, float t, int salt)
{
    juce::Path p;
    for (int i = 0; i <= 200; ++i)
    {
        const float u = (float) i / 200.0f;
        // The envelope pins both ends of the wave to baseY and is largest mid-frame.
        const float envelope = std::sin (juce::MathConstants<float>::pi * u);
        const juce::Point<float> q { frame.getX() + u * frame.getWidth(), baseY + amplitude * envelope * wave (u, t, salt) };
        if (i == 0)
            p.startNewSubPath (q);
        else
            p.lineTo (q);
    }
    return p;
}

void paintFloorGrid (juce::Graphics& g, juce::Rectangle<float> frame, float horizon, float t, juce::Colour colour)
{
    const float cx = frame.getCentreX();
    const float bottom = frame.getBottom();

    // Lines across the floor move towards the viewer, one spacing per loop, in perspective: a
    // line at depth d (1 = the bottom of the picture) lies 1/d of the way down from the horizon.
    constexpr int rows = 16;
    for (int i = 0; i < rows; ++i)
    {
        // At t = 0 the lines sit at depths 1..16, and by t = 1 each has reached the next line's
        // depth. Depth 2 puts a line halfway between horizon and bottom; lines at depths below 1
        // fall below the frame.
        const float depth = (float) i + 1.0f - t;
        if (depth <= 0.05f)
            continue;
        const float y = horizon + (bottom - horizon) / depth;
        // near is 1 up to a depth of about 1.45 and reaches 0 at depth 16, so lines fade and thin
        // towards the horizon.
        const float near = juce::jlimit (0.0f, 1.0f, 1.6f / depth - 0.1f);
        g.setColour (colour.withAlpha (0.5f * near));
        g.fillRect (frame.getX(), y - 1.0f, frame.getWidth(), 1.5f + 2.5f * near);
    }

    for (int i = -12; i <= 12; ++i)
    {
        juce::Path line;
        line.startNewSubPath (cx + (float) i * 40.0f, horizon);
        // The lines spread from a 40-pixel spacing at the horizon to 260 pixels just past the
        // bottom, so they converge on the centre.
        line.lineTo (cx + (float) i * 260.0f, bottom + 40.0f);
        g.setColour (colour.withAlpha (0.35f));
        g.strokePath (line, juce::PathStrokeType (2.0f));
    }
}

juce::Image renderPlovFrame (const ProductArt& art, float t)
{
    juce::Image image (juce::Image::ARGB, art.videoWidth, art.videoHeight, false);
    juce::Graphics g (image);
    const auto frame = image.getBounds().toFloat();
    // Uses the same crop offset as Quib; the horizon sits 700 rows into the visible part.
    const float top = 0.5f * ((float) art.videoHeight - 1100.0f);
    const float horizon = top + 700.0f;

    fillFrame (
        g, frame,
        linearGradient (
            { 0.0f, 0.0f }, { 0.0f, frame.getHeight() },
            { { 0.0f, juce::Colour (12, 22, 22) }, { 0.6f, juce::Colour (24, 44, 40) }, { 1.0f, juce::Colour (14, 16, 12) } }));

    // A low sun that swells and settles like a compressor's gain.
    const float pump = 0.5f + 0.5f * std::sin (cycle (t, 5));
    // pump runs five cycles per clip; at its peak the outer glow is 60 pixels wider and 0.1 more
    // opaque.
    glowDot (g, { 1000.0f, horizon }, 520.0f + 60.0f * pump, art.accent.withAlpha (0.30f + 0.1f * pump));
    glowDot (g, { 1000.0f, horizon }, 150.0f, art.accentLight.withAlpha (0.55f));

    juce::Path ground;
    ground.addRectangle (frame.withTop (horizon));
    g.setGradientFill (linearGradient ({ 0.0f, horizon }, { 0.0f, frame.getBottom() },
                                       { { 0.0f, juce::Colour (10, 26, 24) }, { 1.0f, juce::Colour (6, 10, 8) } }));
    g.fillPath (ground);
    paintFloorGrid (g, frame, horizon, t, art.accent);
    g.setColour (art.accentLight.withAlpha (0.7f));
    // This bright line is drawn after the floor, so it covers the seam between sky and ground.
    g.fillRect (frame.getX(), horizon - 1.5f, frame.getWidth(), 3.0f);

    // Three signals, each with fading echoes a moment behind it.
    struct Signal
    {
        float baseY, amplitude;
        int salt;
        juce::Colour colour;
    };
    const Signal signals[] { { top + 430.0f, 150.0f, 1, art.accent },
                             { top + 520.0f, 110.0f, 2, art.accentLight },
                             { top + 360.0f, 90.0f, 3, juce::Colour (255, 196, 120) } };
    for (const auto& s : signals)
    {
        // The oldest echo is drawn first, so the live signal ends up on top.
        for (int echo = 3; echo >= 0; --echo)
        {
            // Each echo lags by 0.035 of the clip and sits 26 pixels lower with 12% less
            // amplitude. A negative time still works, since every term is periodic.
            const float delayed = t - 0.035f * (float) echo;
            const auto path =
                wavePath (frame, s.baseY + 26.0f * (float) echo, s.amplitude * (1.0f - 0.12f * (float) echo), delayed, s.salt);
            // Echo alphas are 0.38, 0.19 and about 0.13.
            const float alpha = echo == 0 ? 1.0f : 0.38f / (float) echo;
            juce::Path stroke;
            juce::PathStrokeType (echo == 0 ? 6.0f : 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (stroke, path);
            // Only the live signal gets a glow.
            if (echo == 0)
                drawSoftShadow (g, stroke, s.colour.withAlpha (0.9f), 16.0f);
            g.setColour (s.colour.withAlpha (alpha));
            g.fillPath (stroke);
        }
    }

    // The motes stay in the sky, because the rectangle ends at the horizon.
    paintMotes (g, frame.withBottom (horizon), t, 40, 30, art.accentLight, 1.5f, 4.5f, 0.6f);
    paintVignette (g, frame, 0.6f);
    return image;
}

// --- Zanth: slow liquid light, orbits and ripples of modulation ------------------------------

juce::Image renderZanthFrame (const ProductArt& art, float t)
{
    juce::Image image (juce::Image::ARGB, art.videoWidth, art.videoHeight, false);
    juce::Graphics g (image);
    const auto frame = image.getBounds().toFloat();
    const auto centre = frame.getCentre();

    fillFrame (
        g, frame,
        radialGradient (
            centre, 1250.0f,
            { { 0.0f, juce::Colour (44, 26, 58) }, { 0.6f, juce::Colour (24, 16, 30) }, { 1.0f, juce::Colour (12, 9, 12) } }));

    // Large soft lights drifting on slow figure-of-eight paths.
    const juce::Colour hues[] { art.accent, juce::Colour (255, 96, 190), art.accentDeep, juce::Colour (120, 150, 255),
                                art.accentLight };
    for (int i = 0; i < 5; ++i)
    {
        // x completes one or two turns and y two, so lights with one x turn trace a figure of
        // eight.
        const juce::Point<float> p { centre.x + 620.0f * std::sin (cycle (t, 1 + i % 2, seeded (i, 51))),
                                     centre.y + 260.0f * std::sin (cycle (t, 2, seeded (i, 52))) };
        glowDot (g, p, 420.0f + 120.0f * seeded (i, 53), hues[i].withAlpha (0.30f));
    }

    // Ripples spread from the middle, a new one every five seconds.
    constexpr int ripples = 4;
    for (int i = 0; i < ripples; ++i)
    {
        // For example, ripple 1 at t = 0.5 has an age of ((2 + 1) mod 4) / 4 = 0.75. Each age
        // rises from 0 to 1 once per clip, with the four ripples a quarter apart.
        const float age = std::fmod (t * (float) ripples + (float) i, (float) ripples) / (float) ripples;
        const float r = 60.0f + 1100.0f * age;
        // Alpha is zero when a ripple is born and when it reaches full size, which hides the wrap.
        const float alpha = 0.5f * std::sin (juce::MathConstants<float>::pi * age);
        juce::Path ring = circlePath (centre, r);
        // Squashing about the centre makes the rings read as lying flat.
        ring.applyTransform (juce::AffineTransform::scale (1.0f, 0.45f, centre.x, centre.y));
        g.setColour (art.accentLight.withAlpha (alpha * 0.6f));
        g.strokePath (ring, juce::PathStrokeType (3.0f));
    }

    // An oscillator's figure: a Lissajous curve whose phase turns once over the clip.
    juce::Path figure;
    const float phase = cycle (t, 1);
    for (int i = 0; i <= 600; ++i)
    {
        const float s = twoPi * (float) i / 600.0f;
        // The frequencies are three to two; adding the phase to one axis makes the shape change.
        const juce::Point<float> q { centre.x + 520.0f * std::sin (3.0f * s + phase), centre.y + 330.0f * std::sin (2.0f * s) };
        if (i == 0)
            figure.startNewSubPath (q);
        else
            figure.lineTo (q);
    }
    figure.closeSubPath();
    juce::Path figureStroke;
    juce::PathStrokeType (5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (figureStroke, figure);
    drawSoftShadow (g, figureStroke, art.accent.withAlpha (0.9f), 18.0f);
    g.setColour (art.accentLight.withAlpha (0.9f));
    g.fillPath (figureStroke);

    // Bright beads run round the figure.
    for (int i = 0; i < 6; ++i)
    {
        // The beads use the curve's formula, so they stay on it, and they advance two turns per
        // clip.
        const float s = twoPi * ((float) i / 6.0f) + cycle (t, 2);
        const juce::Point<float> q { centre.x + 520.0f * std::sin (3.0f * s + phase), centre.y + 330.0f * std::sin (2.0f * s) };
        glowDot (g, q, 46.0f, juce::Colours::white.withAlpha (0.75f));
        glowDot (g, q, 14.0f, juce::Colours::white);
    }

    paintMotes (g, frame, t, 50, 60, art.accentLight, 1.5f, 5.0f, 0.6f);
    paintVignette (g, frame, 0.7f);
    return image;
}
} // namespace

juce::Image renderVideoFrame (Product product, int index)
{
    const auto& art = productArt (product);
    // Out-of-range indices are clamped. The phase is index / frames, so the last frame is at
    // (frames - 1) / frames, never 1, and frame 0 follows it; with 100 frames, index 25 gives
    // 0.25.
    return renderVideoAtPhase (product, (float) juce::jlimit (0, art.videoFrames - 1, index) / (float) art.videoFrames);
}

juce::Image renderVideoAtPhase (Product product, float phase)
{
    const auto& art = productArt (product);
    switch (product)
    {
        case Product::plov: return renderPlovFrame (art, phase);
        case Product::zanth: return renderZanthFrame (art, phase);
        // Quib and any unlisted value fall through to the Quib painter.
        case Product::quib: break;
    }
    return renderQuibFrame (art, phase);
}
} // namespace KorvaAssets
