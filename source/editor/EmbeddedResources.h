#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's embedded files, looked up by the name of the file each was made from (exact,
    case-sensitive). Each product library compiles these against its own resources.
    Message thread (the lookup itself touches only constant data). */

/** The data of the embedded file, with size set to its length in bytes; null and 0 when the
    product embeds no file of that name. */
const char* findEmbeddedResource (const juce::String& fileName, int& size);

/** The decoded embedded image, or a null image when it is missing or does not decode. */
juce::Image loadEmbeddedImage (const juce::String& fileName);

/** Where the video readers of every product and editor write their temporary clip files. */
juce::File getVideoTempFolder();
