#pragma once

// What every product's editor looks up, written out as the editors know it: file names, sizes,
// frame counts and the placement of the knob images on the 2000 x 2200 canvas.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace korva::test
{
inline juce::File resourcesFolder()
{
    return juce::File (KORVA_RESOURCES_DIR);
}

struct ExpectedAsset
{
    const char* folder;
    const char* fileName;
    int width, height;
    int frames;     // 0 for an image
};

inline const std::vector<ExpectedAsset>& expectedAssets()
{
    static const std::vector<ExpectedAsset> table {
        { "quib", "Quib-Baked-Overlay-Half.png", 2000, 2200, 0 },
        { "quib", "Quib-Right-Knob-Half.png", 500, 500, 0 },
        { "quib", "Quib-Left-Knob-Position-A-Half.png", 662, 500, 0 },
        { "quib", "Quib-Left-Knob-Position-B-Half.png", 559, 556, 0 },
        { "quib", "Quib-Left-Knob-Position-C-Half.png", 500, 667, 0 },
        { "quib", "Quib-Left-Knob-Position-D-Half.png", 558, 558, 0 },
        { "quib", "Quib-Left-Knob-Position-E-Half.png", 663, 500, 0 },
        { "quib", "Quib 2K.mp4", 2000, 1124, 100 },
        { "plov", "Plov-Baked-Overlay-Half.png", 2000, 2200, 0 },
        { "plov", "Plov-Right-Knob-Half.png", 500, 500, 0 },
        { "plov", "Plov-Left-Knob-Position-A-Half.png", 656, 500, 0 },
        { "plov", "Plov-Left-Knob-Position-B-Half.png", 500, 656, 0 },
        { "plov", "Plov-Left-Knob-Position-C-Half.png", 668, 500, 0 },
        { "plov", "Plov 2K.mp4", 2000, 1124, 100 },
        { "zanth", "Zanth-Baked-Overlay-Half.png", 2000, 2200, 0 },
        { "zanth", "Zanth-Right-Knob-Half.png", 500, 500, 0 },
        { "zanth", "Zanth-Left-Knob-Position-A-Half.png", 661, 488, 0 },
        { "zanth", "Zanth-Left-Knob-Position-B-Half.png", 487, 652, 0 },
        { "zanth", "Zanth-Left-Knob-Position-C-Half.png", 655, 488, 0 },
        { "zanth", "Zanth 2K.mp4", 2000, 1100, 200 },
    };
    return table;
}

inline juce::File fileOf (const ExpectedAsset& asset)
{
    return resourcesFolder().getChildFile (asset.folder).getChildFile (asset.fileName);
}

/** Hit area of mode dot i (the first product's five positions; the others use 0, 2 and 4). */
inline juce::Rectangle<float> dotHitArea (int position)
{
    static const juce::Point<float> corners[] { { 162.5f, 1462.5f }, { 266.9f, 1210.6f }, { 525.0f, 1100.0f },
                                                { 770.7f, 1210.6f }, { 875.0f, 1462.5f } };
    return { corners[position].x, corners[position].y, 124.0f, 124.0f };
}

struct LeftKnobPlacement
{
    const char* folder;
    const char* fileName;
    juce::Point<float> knobCentre;
    juce::Point<float> anchor;
    int dotPosition;
};

inline const std::vector<LeftKnobPlacement>& leftKnobPlacements()
{
    static const std::vector<LeftKnobPlacement> table {
        { "quib", "Quib-Left-Knob-Position-A-Half.png", { 580.25f, 1523.0f }, { 412.25f, 250.25f }, 0 },
        { "quib", "Quib-Left-Knob-Position-B-Half.png", { 580.25f, 1523.0f }, { 307.25f, 308.0f }, 1 },
        { "quib", "Quib-Left-Knob-Position-C-Half.png", { 580.25f, 1523.0f }, { 250.25f, 417.25f }, 2 },
        { "quib", "Quib-Left-Knob-Position-D-Half.png", { 580.25f, 1523.0f }, { 248.5f, 306.5f }, 3 },
        { "quib", "Quib-Left-Knob-Position-E-Half.png", { 580.25f, 1523.0f }, { 250.25f, 250.25f }, 4 },
        { "plov", "Plov-Left-Knob-Position-A-Half.png", { 576.0f, 1512.5f }, { 406.5f, 250.25f }, 0 },
        { "plov", "Plov-Left-Knob-Position-B-Half.png", { 576.0f, 1512.5f }, { 250.25f, 406.25f }, 2 },
        { "plov", "Plov-Left-Knob-Position-C-Half.png", { 576.0f, 1512.5f }, { 250.25f, 250.25f }, 4 },
        { "zanth", "Zanth-Left-Knob-Position-A-Half.png", { 581.25f, 1509.25f }, { 410.75f, 244.0f }, 0 },
        { "zanth", "Zanth-Left-Knob-Position-B-Half.png", { 581.25f, 1509.25f }, { 243.75f, 406.25f }, 2 },
        { "zanth", "Zanth-Left-Knob-Position-C-Half.png", { 581.25f, 1509.25f }, { 247.25f, 244.0f }, 4 },
    };
    return table;
}

inline juce::Image loadImage (const juce::File& file)
{
    return juce::ImageFileFormat::loadFrom (file);
}

inline juce::String nameOf (const juce::String& fileName)
{
    return juce::String (fileName).retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}
} // namespace korva::test
