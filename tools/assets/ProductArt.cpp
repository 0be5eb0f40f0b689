/*
 * Builds the artwork description of each product from its data header plus a fixed accent palette,
 * and serves it through productArt, which builds all three on its first call and hands out
 * references to the same objects after that. dotCentre and miniKnobRect turn the editor's shared
 * layout records into points and rectangles in design units.
 */
#include "assets/ProductArt.h"

#include "plov/PlovData.h"
#include "quib/QuibData.h"
#include "zanth/ZanthData.h"

namespace KorvaAssets
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

juce::Point<float> pointOf (KorvaMini::DesignPoint p)
{
    return { p.x, p.y };
}

/** The geometry, names and video of a product, from its data header. */
template <typename Data>
ProductArt fromData (const char* fileStem)
{
    ProductArt art;
    art.fileStem = fileStem;
    art.productName = Data::productName;
    art.overlayImage = Data::overlayImage;
    art.rightKnobImage = Data::rightKnobImage;
    art.videoFile = Data::video.fileName;
    // The amount label is found by parameter id, so its position in the parameter list does not
    // matter.
    art.amountLabel =
        Data::parameters[(size_t) KorvaMini::parameterIndex (Data::parameters, KorvaMini::ParameterIds::amount)].name;
    art.leftKnobCentre = pointOf (Data::leftKnobCentre);
    art.rightKnobCentre = pointOf (Data::rightKnobCentre);
    // Gives one entry per mode, in mode order; modeKnobs must have at least as many entries as
    // modes.
    for (size_t mode = 0; mode < Data::modes.size(); ++mode)
    {
        const auto& knob = Data::modeKnobs[mode];
        art.leftKnobImages.push_back (
            { Data::modes[mode].slot, knob.dotPosition, knob.width, knob.height, pointOf (knob.anchor), knob.fileName });
    }

    if (Data::amountKnobTurn == KorvaMini::AmountKnobTurn::sweepIntoRest)
    {
        // The image shows the knob at amount 100, the end of its sweep; it sits half of the
        // surplus over a half turn below the horizontal, so both ends lie just below it.
        constexpr float sweep = KorvaMini::sweepIntoRestAngle;
        // Worked through: a sweep of pi + 2e gives a start of -pi - e and an end of -pi - e +
        // sweep = e. Both ends are e below the horizontal, since y points down; a sweep of 4 gives
        // e ≈ 0.43.
        constexpr float pointerAtZero = -pi - 0.5f * (sweep - pi);
        art.amountPointerAtZero = pointerAtZero;
        art.amountSweep = sweep;
        art.rightKnobImageAmount = 1.0f;
    }

    for (const auto& knob : Data::miniKnobs)
        art.miniKnobLabels.push_back (knob.name);

    art.videoWidth = Data::video.width;
    art.videoHeight = Data::video.height;
    art.videoFrames = Data::video.frames;
    art.videoFramesPerSecond = Data::video.framesPerSecond;
    return art;
}

ProductArt makeQuib()
{
    auto art = fromData<KorvaMini::QuibData> ("Quib");
    art.accent = juce::Colour (255, 166, 58);
    art.accentLight = juce::Colour (255, 216, 146);
    art.accentDeep = juce::Colour (190, 96, 24);
    return art;
}

ProductArt makePlov()
{
    auto art = fromData<KorvaMini::PlovData> ("Plov");
    art.accent = juce::Colour (58, 212, 176);
    art.accentLight = juce::Colour (164, 246, 222);
    art.accentDeep = juce::Colour (16, 122, 104);
    return art;
}

ProductArt makeZanth()
{
    auto art = fromData<KorvaMini::ZanthData> ("Zanth");
    art.accent = juce::Colour (178, 128, 255);
    art.accentLight = juce::Colour (224, 202, 255);
    art.accentDeep = juce::Colour (98, 56, 184);
    return art;
}
} // namespace

juce::Point<float> dotCentre (int position)
{
    // Out-of-range positions are clamped to 0..count-1. The stored corner is the top left of the
    // hit square, so adding the radius gives its centre.
    const auto corner = KorvaMini::ModeDotPositions::designCorners[(size_t) juce::jlimit (0, dotPositionCount - 1, position)];
    return { corner.x + dotHitRadius, corner.y + dotHitRadius };
}

juce::Rectangle<float> miniKnobRect (int index)
{
    // Index 0 is the left knob; any other index gives the right one.
    const auto& r = index == 0 ? KorvaMini::MiniKnobPlaces::left : KorvaMini::MiniKnobPlaces::right;
    return { r.x, r.y, r.width, r.height };
}

const ProductArt& productArt (Product product)
{
    // These local statics are built once, on the first call, and the returned references stay
    // valid for the rest of the program.
    static const ProductArt quib = makeQuib();
    static const ProductArt plov = makePlov();
    static const ProductArt zanth = makeZanth();

    switch (product)
    {
        case Product::plov: return plov;
        case Product::zanth: return zanth;
        // Quib, and any value outside the enum, fall through to the Quib art.
        case Product::quib: break;
    }
    return quib;
}
} // namespace KorvaAssets
