// Every file the editors look up exists under its exact name, in its format and size.

#include "AssetTestTable.h"

#include "assets/Mp4Reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace
{
using korva::test::ExpectedAsset;

class AssetFile : public ::testing::TestWithParam<ExpectedAsset>
{};

// Reads four bytes as a big-endian unsigned integer, e.g. 00 00 07 D0 gives 2000.
uint32_t bigEndian32 (const uint8_t* p)
{
    return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3];
}

TEST_P (AssetFile, HasTheFormatAndSizeItsEditorExpects)
{
    const auto& asset = GetParam();
    const auto file = korva::test::fileOf (asset);
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    // Rows with zero frames are PNG images; all other rows are videos.
    if (asset.frames == 0)
    {
        juce::MemoryBlock data;
        ASSERT_TRUE (file.loadFileAsData (data));
        // 33 bytes covers the 8-byte signature and the whole IHDR chunk: a 4-byte length, a 4-byte
        // type, 13 data bytes and a 4-byte CRC.
        ASSERT_GE (data.getSize(), 33u);
        const auto* bytes = static_cast<const uint8_t*> (data.getData());

        static const uint8_t signature[8] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        EXPECT_EQ (std::memcmp (bytes, signature, 8), 0) << "not a PNG file";
        EXPECT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        // The IHDR data starts at byte 16 with width and height as big-endian 32-bit values,
        // followed by the bit depth at byte 24 and the colour type at byte 25.
        EXPECT_EQ (bigEndian32 (bytes + 16), (uint32_t) asset.width);
        EXPECT_EQ (bigEndian32 (bytes + 20), (uint32_t) asset.height);
        EXPECT_EQ (bytes[24], 8) << "bit depth";
        EXPECT_EQ (bytes[25], 6) << "colour type: RGB with alpha";

        // Decodes the same bytes through JUCE as well, so a file whose header passes but whose
        // pixel data fails to decode is still caught.
        const auto image = juce::ImageFileFormat::loadFrom (data.getData(), data.getSize());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), asset.width);
        EXPECT_EQ (image.getHeight(), asset.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
    else
    {
        KorvaAssets::Mp4Info info;
        juce::String error;
        ASSERT_TRUE (KorvaAssets::probeMp4 (file, info, error)) << error;
        EXPECT_TRUE (info.containerName.contains ("mp4")) << info.containerName;
        EXPECT_EQ (info.videoCodec, "h264");
        EXPECT_EQ (info.pixelFormat, "yuv420p");
        EXPECT_EQ (info.width, asset.width);
        EXPECT_EQ (info.height, asset.height);
        EXPECT_DOUBLE_EQ (info.framesPerSecond, 10.0);
        // Both the packet count and the count of frames that actually decode must equal the
        // table's frame count.
        EXPECT_EQ (info.videoPackets, asset.frames);
        EXPECT_EQ (info.decodedFrames, asset.frames);
        EXPECT_EQ (info.audioCodec, "aac");
        EXPECT_EQ (info.audioChannels, 2);
        EXPECT_EQ (info.audioPeak, 0.0f) << "the audio track must be silent";
    }
}

INSTANTIATE_TEST_SUITE_P (Resources, AssetFile, ::testing::ValuesIn (korva::test::expectedAssets()),
                          [] (const auto& row) { return korva::test::nameOf (row.param.fileName).toStdString(); });

// The products embed every image and video in their folder, so nothing else may lie there.
TEST (AssetFolders, HoldExactlyTheArtworkTheEditorsLookUp)
{
    for (const char* folder : { "quib", "plov", "zanth" })
    {
        std::set<juce::String> expected, found;
        for (const auto& asset : korva::test::expectedAssets())
            if (juce::String (asset.folder) == folder)
                expected.insert (asset.fileName);

        // Searches only the folder itself, not its subfolders, for PNG and MP4 files; other file
        // types are ignored, and the set comparison reports missing and extra names alike.
        for (const auto& file :
             korva::test::resourcesFolder().getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.png;*.mp4"))
            found.insert (file.getFileName());

        EXPECT_EQ (found, expected) << folder;
    }
}
} // namespace
