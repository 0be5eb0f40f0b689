#pragma once

#include "assets/ProductArt.h"

#include <functional>
#include <vector>

namespace KorvaAssets
{
/** One file of a product's artwork, with the name the editor looks it up by. */
struct AssetEntry
{
    enum class Kind
    {
        pngImage,
        mp4Video
    };

    Product product;
    Kind kind;
    juce::String fileName;
    int width = 0, height = 0;
    int frames = 1;
    int framesPerSecond = 0;
    std::function<juce::Image()> renderImage; // PNG entries only
};

/** Every file of one product: overlay, right knob, left-knob positions, video. */
std::vector<AssetEntry> assetsOf (Product product);

/** The folder below resources/ that holds a product's files ("quib", "plov", "zanth"). */
juce::String resourceFolderName (Product product);
} // namespace KorvaAssets
