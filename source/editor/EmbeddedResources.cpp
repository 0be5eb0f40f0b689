/*
 * Finds embedded files by their original file name in the generated BinaryData tables, decodes
 * images from them, and names the folder for temporary video clips.
 */
#include "editor/EmbeddedResources.h"

#include "foundation/ProductDataTypes.h"

#include <BinaryData.h>

const char* findEmbeddedResource (const juce::String& fileName, int& size)
{
    // A linear search that compares names exactly; the first entry that matches wins.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::originalFilenames[i])
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

    size = 0;
    return nullptr;
}

juce::Image loadEmbeddedImage (const juce::String& fileName)
{
    int size = 0;
    const auto* data = findEmbeddedResource (fileName, size);
    if (data == nullptr || size <= 0)
        return {};

    auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
    // Data that does not decode gives a null image, just as missing data does.
    return image.isValid() ? image : juce::Image();
}

juce::File getVideoTempFolder()
{
    // Spaces are removed from the manufacturer name before it is used as a folder name.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (juce::String (KorvaMini::Maker::manufacturerName).removeCharacters (" "))
        .getChildFile ("KORVAMiniVideo");
}
