#include "assets/ProductArt.h"

namespace KorvaAssets
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// The amount knob of the third product turns 3.2114058 rad; its image sits half of the surplus
// over a half turn below the horizontal, so both ends of the sweep lie just below it.
constexpr float zanthSweep = 3.2114058f;
constexpr float zanthPointerAtZero = -pi - 0.5f * (zanthSweep - pi);

ProductArt makeQuib()
{
    ProductArt art;
    art.fileStem = "Quib";
    art.productName = "KORVA Quib";
    art.amountLabel = "Quib";
    art.accent = juce::Colour (255, 166, 58);
    art.accentLight = juce::Colour (255, 216, 146);
    art.accentDeep = juce::Colour (190, 96, 24);
    art.leftKnobCentre = { 580.25f, 1523.0f };
    art.rightKnobCentre = { 1400.0f, 1524.75f };
    art.leftKnobImages = {
        { ModeSlot::egg, 0, 662, 500, { 412.25f, 250.25f } },
        { ModeSlot::chicken, 1, 559, 556, { 307.25f, 308.0f } },
        { ModeSlot::fish, 2, 500, 667, { 250.25f, 417.25f } },
        { ModeSlot::mushroom, 3, 558, 558, { 248.5f, 306.5f } },
        { ModeSlot::pizza, 4, 663, 500, { 250.25f, 250.25f } },
    };
    art.miniKnobLabels = { "Rise", "Fall" };
    return art;
}

ProductArt makePlov()
{
    ProductArt art;
    art.fileStem = "Plov";
    art.productName = "KORVA Plov";
    art.amountLabel = "Plov";
    art.accent = juce::Colour (58, 212, 176);
    art.accentLight = juce::Colour (164, 246, 222);
    art.accentDeep = juce::Colour (16, 122, 104);
    art.leftKnobCentre = { 576.0f, 1512.5f };
    art.rightKnobCentre = { 1400.0f, 1525.0f };
    art.leftKnobImages = {
        { ModeSlot::egg, 0, 656, 500, { 406.5f, 250.25f } },
        { ModeSlot::chicken, 2, 500, 656, { 250.25f, 406.25f } },
        { ModeSlot::pizza, 4, 668, 500, { 250.25f, 250.25f } },
    };
    art.miniKnobLabels = { "Input", "Output" };
    return art;
}

ProductArt makeZanth()
{
    ProductArt art;
    art.fileStem = "Zanth";
    art.productName = "KORVA Zanth";
    art.amountLabel = "Zanth";
    art.accent = juce::Colour (178, 128, 255);
    art.accentLight = juce::Colour (224, 202, 255);
    art.accentDeep = juce::Colour (98, 56, 184);
    art.leftKnobCentre = { 581.25f, 1509.25f };
    art.rightKnobCentre = { 1396.25f, 1518.75f };
    art.leftKnobImages = {
        { ModeSlot::chicken, 0, 661, 488, { 410.75f, 244.0f } },
        { ModeSlot::mushroom, 2, 487, 652, { 243.75f, 406.25f } },
        { ModeSlot::pizza, 4, 655, 488, { 247.25f, 244.0f } },
    };
    art.amountPointerAtZero = zanthPointerAtZero;
    art.amountSweep = zanthSweep;
    art.rightKnobImageAmount = 1.0f;
    art.videoHeight = 1100;
    art.videoFrames = 200;
    return art;
}
} // namespace

const char* modeSlotName (ModeSlot slot)
{
    switch (slot)
    {
        case ModeSlot::egg: return "Egg";
        case ModeSlot::chicken: return "Chicken";
        case ModeSlot::fish: return "Fish";
        case ModeSlot::mushroom: return "Mushroom";
        case ModeSlot::pizza: return "Pizza";
    }
    return "";
}

juce::Point<float> dotCentre (int position)
{
    // Top-left corners of the 124 x 124 hit areas.
    static constexpr float corners[dotPositionCount][2] {
        { 162.5f, 1462.5f }, { 266.9f, 1210.6f }, { 525.0f, 1100.0f }, { 770.7f, 1210.6f }, { 875.0f, 1462.5f }
    };
    const auto p = juce::jlimit (0, dotPositionCount - 1, position);
    return { corners[p][0] + dotHitRadius, corners[p][1] + dotHitRadius };
}

juce::Rectangle<float> miniKnobRect (int index)
{
    return { index == 0 ? 1555.0f : 1727.0f, 2005.0f, 146.0f, 146.0f };
}

const ProductArt& productArt (Product product)
{
    static const ProductArt quib = makeQuib();
    static const ProductArt plov = makePlov();
    static const ProductArt zanth = makeZanth();

    switch (product)
    {
        case Product::plov: return plov;
        case Product::zanth: return zanth;
        case Product::quib: break;
    }
    return quib;
}
} // namespace KorvaAssets
