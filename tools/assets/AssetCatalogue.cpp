/*
 * Lists each file of a product's artwork: overlay, right knob, one image per left-knob position,
 * then the video. Each entry carries its size and frame data, and PNG entries carry a closure that
 * renders the image on demand.
 */
#include "assets/AssetCatalogue.h"

#include "assets/KnobArt.h"
#include "assets/OverlayArt.h"

namespace KorvaAssets
{
std::vector<AssetEntry> assetsOf (Product product)
{
    const auto& art = productArt (product);
    using Kind = AssetEntry::Kind;

    std::vector<AssetEntry> entries;
    // The overlay covers the whole canvas and is a single still frame, with framesPerSecond left
    // at 0.
    entries.push_back ({ product, Kind::pngImage, art.overlayImage, canvasWidth, canvasHeight, 1, 0,
                         [product] { return renderOverlay (product); } });
    entries.push_back (
        { product, Kind::pngImage, art.rightKnobImage, 500, 500, 1, 0, [product] { return renderRightKnob (product); } });

    // The loop index is captured by value, so each closure renders its own left-knob image after
    // the loop ends.
    for (size_t mode = 0; mode < art.leftKnobImages.size(); ++mode)
    {
        const auto& image = art.leftKnobImages[mode];
        entries.push_back ({ product, Kind::pngImage, image.fileName, image.width, image.height, 1, 0,
                             [product, mode] { return renderLeftKnob (product, (int) mode); } });
    }

    // The video entry leaves renderImage empty, so only PNG entries can be rendered through the
    // catalogue.
    entries.push_back ({ product,
                         Kind::mp4Video,
                         art.videoFile,
                         art.videoWidth,
                         art.videoHeight,
                         art.videoFrames,
                         art.videoFramesPerSecond,
                         {} });
    return entries;
}

juce::String resourceFolderName (Product product)
{
    // The folder name is the product's file stem, lower-cased.
    return juce::String (productArt (product).fileStem).toLowerCase();
}
} // namespace KorvaAssets
