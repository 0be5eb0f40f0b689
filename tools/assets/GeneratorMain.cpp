// Draws every image and video the three editors embed and writes them into resources/<product>/.
//
//   korva_asset_generator --resources <dir> [--product quib|plov|zanth]... [--images-only]
//   korva_asset_generator --preview <dir> [--product ...]   (the composed editor faces, for review)
//
// The output depends only on this code, the framework and the font files, so running it again
// rewrites the same files.

#include "assets/ArtFonts.h"
#include "assets/AssetCatalogue.h"
#include "assets/EditorPreview.h"
#include "assets/ModeIcons.h"
#include "assets/Mp4Reader.h"
#include "assets/Mp4Writer.h"
#include "assets/VideoArt.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace KorvaAssets;

bool writePng (const juce::Image& image, const juce::File& target, juce::String& error)
{
    juce::TemporaryFile temporary (target);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *stream))
        {
            error = "cannot write " + target.getFullPathName();
            return false;
        }
    }
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writeVideo (const AssetEntry& entry, const juce::File& target, juce::String& error)
{
    juce::TemporaryFile temporary (target);
    Mp4Writer::Settings settings;
    settings.width = entry.width;
    settings.height = entry.height;
    settings.framesPerSecond = entry.framesPerSecond;

    Mp4Writer writer (settings);
    if (! writer.open (temporary.getFile(), error))
        return false;
    for (int i = 0; i < entry.frames; ++i)
        if (! writer.writeFrame (renderVideoFrame (entry.product, i), error))
            return false;
    if (! writer.finish (error))
        return false;

    // Read the clip back before it replaces the old one.
    Mp4Info info;
    if (! probeMp4 (temporary.getFile(), info, error))
        return false;
    if (info.width != entry.width || info.height != entry.height || info.videoPackets != entry.frames
        || info.decodedFrames != entry.frames || info.audioChannels != 2 || info.audioPeak != 0.0f)
    {
        error = "the encoded clip does not hold what was written";
        return false;
    }

    Mp4FrameDecoder decoder;
    if (! decoder.open (temporary.getFile(), error))
        return false;
    const double firstFramePsnr = psnr (decoder.readFrame(), renderVideoFrame (entry.product, 0));
    std::cout << "    first frame PSNR " << juce::String (firstFramePsnr, 2) << " dB, "
              << juce::String ((double) temporary.getFile().getSize() / 1.0e6, 2) << " MB\n";

    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + target.getFullPathName();
        return false;
    }
    return true;
}

bool writePreviews (Product product, const juce::File& folder, juce::String& error)
{
    const auto& art = productArt (product);
    for (size_t mode = 0; mode < art.leftKnobImages.size(); ++mode)
    {
        const float amount = (float) mode / (float) juce::jmax<size_t> (1, art.leftKnobImages.size() - 1);
        for (bool hitAreas : { false, true })
        {
            const auto name =
                resourceFolderName (product) + "-mode" + juce::String ((int) mode) + (hitAreas ? "-hit-areas" : "") + ".png";
            const auto face = composeEditorPreview (product, (int) mode, amount, (int) mode * 7, hitAreas);
            if (! writePng (face, folder.getChildFile (name), error))
                return false;
            // Full-size details of the lower half, where the drawing is finest.
            if (! hitAreas
                && (! writePng (face.getClippedImage ({ 0, 1090, 1050, 1110 }),
                                folder.getChildFile (name.replace (".png", "-left.png")), error)
                    || ! writePng (face.getClippedImage ({ 1000, 1090, 1000, 1110 }),
                                   folder.getChildFile (name.replace (".png", "-right.png")), error)))
                return false;
        }
    }
    return true;
}

bool writeIconSheet (const juce::File& folder, juce::String& error)
{
    juce::Image sheet (juce::Image::ARGB, 1600, 340, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (baseColour);
        for (int i = 0; i < 5; ++i)
            drawModeIcon (g, (ModeSlot) i, { 160.0f + 320.0f * (float) i, 170.0f }, 280.0f);
    }
    return writePng (sheet, folder.getChildFile ("mode-icons.png"), error);
}

int run (const juce::StringArray& args)
{
    juce::File resources, previews;
    std::vector<Product> products;
    bool imagesOnly = false;

    for (int i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--resources" && i + 1 < args.size())
            resources = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--product" && i + 1 < args.size())
        {
            const auto name = args[++i];
            bool known = false;
            for (auto p : allProducts)
                if (resourceFolderName (p) == name)
                {
                    products.push_back (p);
                    known = true;
                }
            if (! known)
            {
                std::cerr << "unknown product " << name << "\n";
                return 2;
            }
        }
        else if (args[i] == "--preview" && i + 1 < args.size())
            previews = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (args[i] == "--images-only")
            imagesOnly = true;
        else
        {
            std::cerr << "usage: korva_asset_generator --resources <dir> [--product quib|plov|zanth]... [--images-only]\n";
            return 2;
        }
    }

    if ((resources == juce::File()) == (previews == juce::File()))
    {
        std::cerr << "give either --resources <dir> or --preview <dir>\n";
        return 2;
    }
    if (! ArtFonts::available())
    {
        std::cerr << "missing font files: " << ArtFonts::requiredFiles().joinIntoString (", ") << "\n"
                  << "install the Debian packages fonts-comfortaa and fonts-quicksand\n";
        return 1;
    }
    if (products.empty())
        products.assign (allProducts.begin(), allProducts.end());

    if (previews != juce::File())
    {
        juce::String error;
        if (! previews.createDirectory() || ! writeIconSheet (previews, error))
        {
            std::cerr << "failed: " << error << "\n";
            return 1;
        }
        for (auto product : products)
            if (! writePreviews (product, previews, error))
            {
                std::cerr << "failed: " << error << "\n";
                return 1;
            }
        return 0;
    }

    for (auto product : products)
    {
        const auto folder = resources.getChildFile (resourceFolderName (product));
        if (! folder.createDirectory())
        {
            std::cerr << "cannot create " << folder.getFullPathName() << "\n";
            return 1;
        }

        for (const auto& entry : assetsOf (product))
        {
            if (imagesOnly && entry.kind == AssetEntry::Kind::mp4Video)
                continue;

            const auto target = folder.getChildFile (entry.fileName);
            std::cout << target.getFullPathName() << "\n";
            juce::String error;
            const bool written = entry.kind == AssetEntry::Kind::pngImage ? writePng (entry.renderImage(), target, error)
                                                                          : writeVideo (entry, target, error);
            if (! written)
            {
                std::cerr << "failed: " << error << "\n";
                return 1;
            }
        }
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    KorvaAssets::quietMediaLibraryLog();
    juce::StringArray args;
    for (int i = 0; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
