/*
 * Provides the two typefaces the asset tools draw with, loading each from a fixed font file on
 * first use and keeping it for the rest of the run. available and requiredFiles let a caller check
 * for those files first and report them when they are missing.
 */
#include "assets/ArtFonts.h"

namespace KorvaAssets
{
namespace
{
const char* const titleFile = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
const char* const labelFile = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";

juce::Typeface::Ptr loadTypeface (const char* path)
{
    juce::MemoryBlock data;
    // A missing, unreadable or empty file gives a null typeface.
    if (! juce::File (path).loadFileAsData (data) || data.isEmpty())
        return {};
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

juce::Font fontFrom (const juce::Typeface::Ptr& typeface, float height)
{
    jassert (typeface != nullptr);
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typeface).withHeight (height));
#else
    return juce::Font (typeface).withHeight (height);
#endif
}
} // namespace

juce::Font ArtFonts::title (float height)
{
    // The static local loads the file once, on the first call. A failed load is kept too, and
    // later calls do not retry it.
    static const auto typeface = loadTypeface (titleFile);
    return fontFrom (typeface, height);
}

juce::Font ArtFonts::label (float height)
{
    static const auto typeface = loadTypeface (labelFile);
    return fontFrom (typeface, height);
}

bool ArtFonts::available()
{
    for (const auto& file : requiredFiles())
        if (! juce::File (file).existsAsFile())
            return false;
    return true;
}

juce::StringArray ArtFonts::requiredFiles()
{
    return { titleFile, labelFile };
}
} // namespace KorvaAssets
