// The committed product videos, played through the editors' own frame reader: the first frame
// is the picture the generator drew, and the loop runs on from the last frame to the first
// without a jump.

#include "AssetTestTable.h"

#include "assets/Mp4Reader.h"
#include "assets/VideoArt.h"
#include "foundation/video/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using korva::test::resourcesFolder;
using KorvaAssets::Product;

// One product's clip: its generator identity, resources folder, file name, and the frame size and
// count the reader must deliver.
struct VideoRow
{
    Product product;
    const char* folder;
    const char* clipName;
    int width, height, frames;
};

class ProductVideo : public ::testing::TestWithParam<VideoRow>
{
protected:
    void SetUp() override
    {
        // clip is a member so the bytes the reader opens stay alive; members are destroyed in
        // reverse order, so reader goes before clip.
        ASSERT_TRUE (resourcesFolder().getChildFile (GetParam().folder).getChildFile (GetParam().clipName).loadFileAsData (clip));
        ASSERT_TRUE (reader.open (clip.getData(), clip.getSize(), GetParam().clipName, tempFolder()));
    }

    static juce::File tempFolder()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("korva-asset-tests");
    }

    juce::Image nextFrame()
    {
        // The reader fills a cleared ARGB image of the clip's size; a failed read yields an
        // invalid image, which the tests assert against.
        juce::Image frame (juce::Image::ARGB, GetParam().width, GetParam().height, true);
        return reader.readNextFrame (frame) ? frame : juce::Image();
    }

    juce::MemoryBlock clip;
    VideoFrameReader reader;
};

/** Mean absolute difference per colour channel, over every second pixel of every second row. */
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    long count = 0;
    // Samples every second pixel of every second row over a's size, so b must be at least as
    // large; a 2000 x 1124 frame gives 1000 x 562 pixels of 3 channels each, and the result lies
    // in 0..255.
    for (int y = 0; y < pa.height; y += 2)
        for (int x = 0; x < pa.width; x += 2)
        {
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            sum += std::abs (ca.getRed() - cb.getRed()) + std::abs (ca.getGreen() - cb.getGreen())
                   + std::abs (ca.getBlue() - cb.getBlue());
            count += 3;
        }
    return sum / (double) count;
}

TEST_P (ProductVideo, FirstFrameIsThePictureTheGeneratorDrew)
{
    const auto decoded = nextFrame();
    ASSERT_TRUE (decoded.isValid());
    EXPECT_DOUBLE_EQ (reader.getFrameRate(), 10.0);

    const auto drawn = KorvaAssets::renderVideoFrame (GetParam().product, 0);
    ASSERT_EQ (drawn.getWidth(), GetParam().width);
    ASSERT_EQ (drawn.getHeight(), GetParam().height);
    // A PSNR above 30 dB allows for the clip's lossy compression while still requiring the drawn
    // picture.
    EXPECT_GT (KorvaAssets::psnr (decoded, drawn), 30.0);
}

TEST_P (ProductVideo, LoopsFromTheLastFrameToTheFirstWithoutAJump)
{
    const auto first = nextFrame();
    ASSERT_TRUE (first.isValid());

    auto previous = first;
    double largestStep = 0.0, smallestStep = 1.0e9;
    // Reads frames 1 to frames - 1 after the first, recording the smallest and largest change
    // between neighbouring frames.
    for (int i = 1; i < GetParam().frames; ++i)
    {
        auto frame = nextFrame();
        ASSERT_TRUE (frame.isValid()) << "frame " << i;
        const double step = meanDifference (previous, frame);
        largestStep = std::max (largestStep, step);
        smallestStep = std::min (smallestStep, step);
        previous = frame;
    }

    // The reader continues with the first frame after the last.
    const auto again = nextFrame();
    ASSERT_TRUE (again.isValid());
    // After the last frame the reader starts over, so the next read must equal the first frame
    // exactly.
    EXPECT_EQ (meanDifference (again, first), 0.0);

    const double seam = meanDifference (previous, first);
    EXPECT_GT (smallestStep, 0.0) << "the picture stands still";
    // The last-to-first step must look like an ordinary step: no larger than 1.5 times the largest
    // and no smaller than half the smallest, so the clip neither jumps nor repeats its first frame
    // at the end.
    EXPECT_LE (seam, 1.5 * largestStep) << "the step from the last frame to the first stands out";
    EXPECT_GE (seam, 0.5 * smallestStep) << "the last frame repeats the first";
}

// Every motion of the drawing completes whole cycles over the clip.
TEST_P (ProductVideo, DrawingOneWholeLoopOnIsTheFirstFrameAgain)
{
    const auto first = KorvaAssets::renderVideoFrame (GetParam().product, 0);
    // Phase 1.0 must match frame 0 above 50 dB, while phase 0.25 must differ from it, below 40 dB.
    EXPECT_GT (KorvaAssets::psnr (KorvaAssets::renderVideoAtPhase (GetParam().product, 1.0f), first), 50.0);
    EXPECT_LT (KorvaAssets::psnr (KorvaAssets::renderVideoAtPhase (GetParam().product, 0.25f), first), 40.0) << "no motion";
}

INSTANTIATE_TEST_SUITE_P (Products, ProductVideo,
                          ::testing::Values (VideoRow { Product::quib, "quib", "Quib 2K.mp4", 2000, 1124, 100 },
                                             VideoRow { Product::plov, "plov", "Plov 2K.mp4", 2000, 1124, 100 },
                                             VideoRow { Product::zanth, "zanth", "Zanth 2K.mp4", 2000, 1100, 200 }),
                          [] (const auto& row) { return std::string (row.param.folder); });
} // namespace
