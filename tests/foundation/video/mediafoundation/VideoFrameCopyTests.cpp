// The nearest-neighbour frame copy on synthetic pictures whose every pixel names its own
// position, so that each destination pixel tells which source pixel it came from.

#include "foundation/video/VideoFrameCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace
{
// Blue and green hold the low bytes of x and y, red their high nibbles; the fourth byte is
// noise that the copy must not take for alpha.
void encodePosition (std::uint8_t* pixel, int x, int y)
{
    // For example, x = 1000 (0x3e8) and y = 700 (0x2bc) give blue 0xe8, green 0xbc and red 0x32;
    // positions up to 4095 fit, which covers the 4000-pixel source below.
    pixel[0] = static_cast<std::uint8_t> (x & 0xff);
    pixel[1] = static_cast<std::uint8_t> (y & 0xff);
    pixel[2] = static_cast<std::uint8_t> (((x >> 8) << 4) | (y >> 8));
    pixel[3] = 0x5a;
}

struct Position
{
    int x, y, alpha;
};

// Reverses encodePosition: red's high nibble rejoins x and its low nibble rejoins y, while alpha
// is passed through so the test can check that the copy set it to 255.
Position decodePosition (juce::PixelARGB pixel)
{
    return { pixel.getBlue() | ((pixel.getRed() >> 4) << 8), pixel.getGreen() | ((pixel.getRed() & 0x0f) << 8),
             pixel.getAlpha() };
}

/** A source picture of width x height with the given row padding, stored top-down or bottom-up. */
struct SourcePicture
{
    // Padding bytes keep 0xee, so a pixel taken from padding would decode as (3822, 3822), a row
    // no case's source reaches.
    SourcePicture (int w, int h, int paddingBytes, bool storedBottomUp)
        : width (w),
          height (h),
          rowBytes (w * 4 + paddingBytes),
          bottomUp (storedBottomUp),
          memory (static_cast<size_t> (rowBytes) * static_cast<size_t> (h), 0xee)
    {
        for (int y = 0; y < height; ++y)
        {
            // When stored bottom-up, picture row y sits at memory row height − 1 − y, so row 0 is
            // the last in memory.
            const int rowInMemory = bottomUp ? height - 1 - y : y;
            for (int x = 0; x < width; ++x)
                encodePosition (memory.data() + rowInMemory * rowBytes + x * 4, x, y);
        }
    }

    /** The top row and signed pitch as a 2D lock hands them out. */
    const std::uint8_t* topRow() const { return bottomUp ? memory.data() + (height - 1) * rowBytes : memory.data(); }
    // The pitch is negative when bottom-up: one row down the picture moves back rowBytes in
    // memory.
    int pitch() const { return bottomUp ? -rowBytes : rowBytes; }

    int width, height, rowBytes;
    bool bottomUp;
    std::vector<std::uint8_t> memory;
};

/** Calls check for every destination pixel's source position; stops at the first failure. */
void forEachCopiedPixel (const juce::Image& image, const std::function<bool (int, int, Position)>& check)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (! check (x, y, decodePosition (*reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y)))))
                return;
}

struct ScaleCase
{
    const char* name;
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    int rowPadding;
    bool bottomUp;
    /** The source column and row that destination column x and row y must show. */
    std::function<int (int)> column, row;
};

void PrintTo (const ScaleCase& row, std::ostream* out)
{
    *out << row.name;
}

class FrameCopyScaling : public ::testing::TestWithParam<ScaleCase>
{};

TEST_P (FrameCopyScaling, EveryPixelComesFromItsNearestSourcePixelWithOpaqueAlpha)
{
    const auto& c = GetParam();
    const SourcePicture source (c.sourceWidth, c.sourceHeight, c.rowPadding, c.bottomUp);
    juce::Image image (juce::Image::ARGB, c.destinationWidth, c.destinationHeight, true);

    // The top row and signed pitch let one call serve both storage orders; the image's own size
    // sets the scale.
    Vostrel::copyFrameToImage (source.topRow(), source.width, source.height, source.pitch(), image);

    forEachCopiedPixel (image, [&] (int x, int y, Position from) {
        // Alpha must be 255 even though every source pixel's fourth byte is 0x5a.
        const bool ok = from.x == c.column (x) && from.y == c.row (y) && from.alpha == 255;
        EXPECT_TRUE (ok) << "destination (" << x << ", " << y << ") shows source (" << from.x << ", " << from.y << ") alpha "
                         << from.alpha << ", expected (" << c.column (x) << ", " << c.row (y) << ") alpha 255";
        // Returning false stops the walk, so a wrong mapping reports one pixel instead of
        // millions.
        return ok;
    });
}

// halved serves a source half the destination size (destination 7 shows source 3), and doubled
// serves one twice the size (destination 7 shows source 14).
const auto same = [] (int v) { return v; };
const auto halved = [] (int v) { return v / 2; };
const auto doubled = [] (int v) { return v * 2; };

// productClipIntoASmallWindow at its last column gives 2000 × 732 / 733 = 1464000 / 733, rounded
// down to 1997, and at its last row 1124 × 402 / 403 = 1121; the odd-factor case also runs
// bottom-up with 8 padding bytes.
INSTANTIATE_TEST_SUITE_P (
    Cases, FrameCopyScaling,
    ::testing::Values (ScaleCase { "equalSize", 2000, 1100, 2000, 1100, 0, false, same, same },
                       ScaleCase { "equalSizePaddedRows", 333, 77, 333, 77, 52, false, same, same },
                       ScaleCase { "bottomUpPictureComesOutUpright", 2000, 1100, 2000, 1100, 16, true, same, same },
                       ScaleCase { "halfSizeDoublesEveryPixel", 1000, 550, 2000, 1100, 0, false, halved, halved },
                       ScaleCase { "doubleSizeKeepsEveryOtherPixel", 4000, 2200, 2000, 1100, 0, false, doubled, doubled },
                       // Ratios that are not whole: each index is the rounded-down quotient.
                       ScaleCase { "productClipIntoASmallWindow", 2000, 1124, 733, 403, 0, false,
                                   [] (int x) { return 2000 * x / 733; }, [] (int y) { return 1124 * y / 403; } },
                       ScaleCase { "enlargedByAnOddFactor", 300, 170, 1117, 611, 8, true, [] (int x) { return 300 * x / 1117; },
                                   [] (int y) { return 170 * y / 611; } }),
    [] (const auto& row) { return std::string (row.param.name); });

// Squeezing 1124 rows into 1100 must drop 1124 − 1100 = 24 rows while every column maps to itself.
TEST (FrameCopy, TallerSourceKeepsEveryColumnAndDropsRowsSpreadOverThePicture)
{
    const SourcePicture source (2000, 1124, 0, false);
    juce::Image image (juce::Image::ARGB, 2000, 1100, true);

    Vostrel::copyFrameToImage (source.topRow(), source.width, source.height, source.pitch(), image);

    std::set<int> shownRows;
    int previousRow = -1;
    forEachCopiedPixel (image, [&] (int x, int y, Position from) {
        // Checked at column 0 only: each destination row must show a later source row than the row
        // above, so rows are neither repeated nor reordered.
        const bool ok = from.x == x && from.alpha == 255 && (x > 0 || from.y > previousRow);
        EXPECT_TRUE (ok) << "destination (" << x << ", " << y << ") shows source (" << from.x << ", " << from.y << ")";
        if (x == 0)
        {
            shownRows.insert (from.y);
            previousRow = from.y;
        }
        return ok;
    });

    std::vector<int> droppedRows;
    for (int row = 0; row < 1124; ++row)
        if (shownRows.count (row) == 0)
            droppedRows.push_back (row);

    ASSERT_EQ (droppedRows.size(), 24u);
    // The top source row is never the one dropped.
    EXPECT_EQ (*shownRows.begin(), 0);

    // Spread evenly: about one row in 47, never two neighbours.
    for (size_t i = 1; i < droppedRows.size(); ++i)
    {
        // 1124 / 24 ≈ 46.8 source rows per dropped row, so gaps of 45 to 48 allow for rounding and
        // rule out dropping two neighbours.
        const int gap = droppedRows[i] - droppedRows[i - 1];
        EXPECT_GE (gap, 45) << "rows " << droppedRows[i - 1] << " and " << droppedRows[i];
        EXPECT_LE (gap, 48) << "rows " << droppedRows[i - 1] << " and " << droppedRows[i];
    }
}

TEST (FrameCopy, BottomUpContiguousFrameIsCopiedUpright)
{
    // One packed block with the rows stored bottom-up, described by a negative stride.
    const SourcePicture source (96, 40, 0, true);
    // 96 pixels × 4 bytes, negated; there is no padding, so the block is exactly 40 rows of 384
    // bytes.
    const int stride = -96 * 4;
    juce::Image image (juce::Image::ARGB, 96, 40, true);

    const auto* topRow = Vostrel::topRowOfContiguousFrame (source.memory.data(), source.height, stride);
    // With a negative stride the top row is the last in the block: base + (40 − 1) × 384.
    EXPECT_EQ (topRow, source.memory.data() + 39 * 96 * 4);
    // A positive stride leaves the block's start as the top row.
    EXPECT_EQ (Vostrel::topRowOfContiguousFrame (source.memory.data(), source.height, 96 * 4), source.memory.data());

    Vostrel::copyFrameToImage (topRow, source.width, source.height, stride, image);

    forEachCopiedPixel (image, [] (int x, int y, Position from) {
        const bool ok = from.x == x && from.y == y && from.alpha == 255;
        EXPECT_TRUE (ok) << "destination (" << x << ", " << y << ") shows source (" << from.x << ", " << from.y << ")";
        return ok;
    });
}

TEST (FrameCopy, RgbDestinationTakesTheColours)
{
    const SourcePicture source (50, 30, 0, false);
    // A 25 × 15 RGB image halves the 50 × 30 source, so destination (x, y) shows source (2x, 2y).
    juce::Image image (juce::Image::RGB, 25, 15, true);

    Vostrel::copyFrameToImage (source.topRow(), source.width, source.height, source.pitch(), image);

    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 25; ++x)
        {
            const auto colour = image.getPixelAt (x, y);
            // Below 256 the positions' low bytes are the whole values and red's nibbles are 0, so
            // blue is 2x, green is 2y and red is 0.
            ASSERT_EQ (colour.getBlue(), 2 * x) << x << ", " << y;
            ASSERT_EQ (colour.getGreen(), 2 * y) << x << ", " << y;
            ASSERT_EQ (colour.getRed(), 0) << x << ", " << y;
        }
}

TEST (FrameCopy, InvalidSourceOrDestinationChangesNothing)
{
    const SourcePicture source (8, 8, 0, false);
    // The image is filled with this before each copy, so any write would change it.
    const auto untouched = juce::Colour (0xff345678);

    struct Case
    {
        const char* name;
        const std::uint8_t* pixels;
        int width, height;
    };

    // Each case breaks one input: no pixels, no columns, or a negative row count.
    for (const auto& c : { Case { "null source", nullptr, 8, 8 }, Case { "zero width", source.topRow(), 0, 8 },
                           Case { "negative height", source.topRow(), 8, -1 } })
    {
        juce::Image image (juce::Image::ARGB, 4, 4, false);
        image.clear (image.getBounds(), untouched);

        // 32 is the real pitch of the 8-pixel rows, so only the named input is wrong.
        Vostrel::copyFrameToImage (c.pixels, c.width, c.height, 32, image);

        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), untouched.getARGB()) << c.name;
    }

    juce::Image nullImage;
    // Copying into an image with no pixel data must return without giving it any.
    Vostrel::copyFrameToImage (source.topRow(), 8, 8, 32, nullImage);
    EXPECT_TRUE (nullImage.isNull());
}
} // namespace
