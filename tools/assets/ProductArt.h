#pragma once

#include "editor/EditorDesign.h"
#include "foundation/ProductDataTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** What the artwork of each product looks like and where its parts sit, in design units of the
    editor's 2000 x 2200 canvas (one pixel of the overlay per unit). The positions are the
    editors' own: knob centres, the anchor of every left-knob image and the mode dots' hit areas. */
namespace KorvaAssets
{
enum class Product
{
    quib,
    plov,
    zanth
};

inline constexpr std::array<Product, 3> allProducts { Product::quib, Product::plov, Product::zanth };

/** The five mode slots of the family, in index order; each has its own small drawing. */
using KorvaMini::ModeSlot;
using KorvaMini::modeSlotName;

/** Number of mode dot positions on the half circle above the left knob (the first product uses
    all of them, the others the outer two and the top one). */
inline constexpr int dotPositionCount = KorvaMini::numModeDots;

/** Centre of the hit area of dot position 0..4 (lower left, upper left, top, upper right,
    lower right). */
juce::Point<float> dotCentre (int position);

/** Radius of the hit area of a mode dot. */
inline constexpr float dotHitRadius = 0.5f * KorvaMini::ModeDotPositions::hitSize;

struct LeftKnobImage
{
    ModeSlot slot;
    int dotPosition; // where the dot of this mode sits (0..4)
    int width, height; // pixels
    juce::Point<float> anchor; // the pixel that lands on the knob centre
    const char* fileName;
};

struct ProductArt
{
    const char* fileStem; // "Quib": the first word of every file name
    const char* productName; // "KORVA Quib"
    const char* amountLabel; // the amount parameter's name, written under the right knob
    const char* overlayImage; // the file names the editor looks up
    const char* rightKnobImage;
    const char* videoFile;

    juce::Colour accent; // the product's colour on the warm dark base
    juce::Colour accentLight;
    juce::Colour accentDeep;

    juce::Point<float> leftKnobCentre;
    juce::Point<float> rightKnobCentre;
    std::vector<LeftKnobImage> leftKnobImages; // index = mode

    /** Screen direction of the amount pointer (radians, 0 = right, y down) at amount 0, the
        sweep up to amount 100 (clockwise), and the amount (0..1) the right-knob image shows:
        the editor rotates the image by (amount - imageAmount) x sweep. Unless a product says
        otherwise: from the left over the top to the right, drawn at amount 0. */
    float amountPointerAtZero = -juce::MathConstants<float>::pi;
    float amountSweep = juce::MathConstants<float>::pi;
    float rightKnobImageAmount = 0.0f;

    std::vector<const char*> miniKnobLabels; // empty when the product has no small knobs

    int videoWidth = 2000, videoHeight = 1124, videoFrames = 100, videoFramesPerSecond = 10;
};

const ProductArt& productArt (Product product);

/** Design rectangles of the two small knobs (the same in every product that has them). */
juce::Rectangle<float> miniKnobRect (int index);

/** The warm dark base of the editor and the cream of its labels and small knobs. */
inline const juce::Colour baseColour { 44, 40, 28 };
inline const juce::Colour creamColour { 246, 223, 164 };

/** Size of the design canvas and the part of it the video covers. */
inline constexpr int canvasWidth = 2000;
inline constexpr int canvasHeight = 2200;
inline constexpr int videoAreaHeight = 1100;
} // namespace KorvaAssets
