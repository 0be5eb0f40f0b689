#pragma once

// What every product's editor looks up, as the products' data headers give it: file names, sizes,
// frame counts and the placement of the knob images on the 2000 x 2200 canvas.

#include "plov/PlovData.h"
#include "quib/QuibData.h"
#include "zanth/ZanthData.h"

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
    int frames; // 0 for an image
};

/** A table with rows for each product, made from its data header (passed as an empty value),
    in the order quib, plov, zanth. */
template <typename Row, typename AddRows>
std::vector<Row> rowsOfEveryProduct (AddRows addRows)
{
    std::vector<Row> rows;
    addRows (KorvaMini::QuibData {}, "quib", rows);
    addRows (KorvaMini::PlovData {}, "plov", rows);
    addRows (KorvaMini::ZanthData {}, "zanth", rows);
    return rows;
}

inline const std::vector<ExpectedAsset>& expectedAssets()
{
    static const auto table = rowsOfEveryProduct<ExpectedAsset> ([] (auto data, const char* folder, auto& rows) {
        using Data = decltype (data);
        rows.push_back ({ folder, Data::overlayImage, 2000, 2200, 0 });
        rows.push_back ({ folder, Data::rightKnobImage, 500, 500, 0 });
        for (const auto& knob : Data::modeKnobs)
            rows.push_back ({ folder, knob.fileName, knob.width, knob.height, 0 });
        rows.push_back ({ folder, Data::video.fileName, Data::video.width, Data::video.height, Data::video.frames });
    });
    return table;
}

inline juce::File fileOf (const ExpectedAsset& asset)
{
    return resourcesFolder().getChildFile (asset.folder).getChildFile (asset.fileName);
}

/** Hit area of mode dot i (the first product's five positions; the others use 0, 2 and 4). */
inline juce::Rectangle<float> dotHitArea (int position)
{
    const auto corner = KorvaMini::ModeDotPositions::designCorners[(size_t) position];
    const auto size = KorvaMini::ModeDotPositions::hitSize;
    return { corner.x, corner.y, size, size };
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
    static const auto table = rowsOfEveryProduct<LeftKnobPlacement> ([] (auto data, const char* folder, auto& rows) {
        using Data = decltype (data);
        for (const auto& knob : Data::modeKnobs)
            rows.push_back ({ folder,
                              knob.fileName,
                              { Data::leftKnobCentre.x, Data::leftKnobCentre.y },
                              { knob.anchor.x, knob.anchor.y },
                              knob.dotPosition });
    });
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
