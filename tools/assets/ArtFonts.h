#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KorvaAssets
{
/** The artwork's typefaces, read from the font files that Debian's packages install
    (fonts-comfortaa, fonts-quicksand), so that every machine draws the same letters. */
struct ArtFonts
{
    /** Rounded display face for the product name. */
    static juce::Font title (float height);

    /** Label face for mode names and knob captions. */
    static juce::Font label (float height);

    /** True when both font files can be read. */
    static bool available();

    /** The font files the artwork needs, for error messages. */
    static juce::StringArray requiredFiles();
};
} // namespace KorvaAssets
