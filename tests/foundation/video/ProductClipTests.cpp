// The products' own clips play through the platform part. With KORVA_FRAME_DUMP_DIR set, each
// clip's first frame is also written there as raw pixels, named after the clip and the part, so
// that the build can compare what the two platform parts made of it.

#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using namespace korva::test;

struct ProductClip
{
    const char* product;
    const char* folder;
    const char* clipName;
    int width, height;
};

void PrintTo (const ProductClip& clip, std::ostream* out)
{
    *out << clip.product;
}

class ProductClips : public ReaderTest, public ::testing::WithParamInterface<ProductClip>
{};

TEST_P (ProductClips, FirstFrameIsTheClipsPictureAndTheClipRunsAtTenFramesPerSecond)
{
    const auto& clip = GetParam();
    const auto source =
        juce::File (KORVA_SOURCE_DIR).getChildFile ("resources").getChildFile (clip.folder).getChildFile (clip.clipName);
    juce::MemoryBlock data;
    ASSERT_TRUE (source.loadFileAsData (data)) << source.getFullPathName();

    VideoFrameReader reader;
    ASSERT_TRUE (reader.open (data.getData(), data.getSize(), clip.clipName, folder));
    EXPECT_EQ (reader.getFrameRate(), 10.0);

    juce::Image frame (juce::Image::ARGB, clip.width, clip.height, true);
    ASSERT_TRUE (reader.readNextFrame (frame));

    // A real picture: opaque everywhere, and not one flat colour.
    const juce::Image::BitmapData pixels (frame, juce::Image::BitmapData::readOnly);
    const auto first = frame.getPixelAt (0, 0);
    bool varies = false;

    for (int y = 0; y < pixels.height; y += 7)
    {
        for (int x = 0; x < pixels.width; x += 7)
        {
            const auto pixel = frame.getPixelAt (x, y);
            ASSERT_EQ (pixel.getAlpha(), 255) << x << ", " << y;
            varies = varies || pixel != first;
        }
    }

    EXPECT_TRUE (varies);

    if (const char* dumpFolder = std::getenv ("KORVA_FRAME_DUMP_DIR"))
    {
        const auto dump =
            juce::File (dumpFolder).getChildFile (juce::String (clip.product) + "." + readerLayer::partName() + ".bgra");
        ASSERT_TRUE (dump.getParentDirectory().createDirectory());
        dump.deleteFile();
        juce::FileOutputStream out (dump);
        ASSERT_TRUE (out.openedOk());

        for (int y = 0; y < pixels.height; ++y)
            out.write (pixels.getLinePointer (y), static_cast<size_t> (pixels.width * pixels.pixelStride));

        out.flush();
        EXPECT_TRUE (out.getStatus().wasOk());
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ProductClips,
                          ::testing::Values (ProductClip { "Quib", "quib", "Quib 2K.mp4", 2000, 1124 },
                                             ProductClip { "Plov", "plov", "Plov 2K.mp4", 2000, 1124 },
                                             ProductClip { "Zanth", "zanth", "Zanth 2K.mp4", 2000, 1100 }),
                          [] (const auto& row) { return std::string (row.param.product); });
} // namespace
