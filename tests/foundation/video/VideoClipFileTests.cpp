// The temporary clip file in a folder others may have prepared: links planted at the folders or
// at the file name, folders of other users or writable by others. The reader must neither write
// nor delete outside a folder private to the user.

#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace korva::test;

// Content of every planted file; expectUntouched compares each victim against it.
const juce::String victimContent { "not to be touched" };

// lstat describes a link itself rather than its target, and the mask keeps all permission bits
// including set-id and sticky, e.g. 0700 for a private folder; if lstat fails, the test is marked
// failed and 0 is returned.
mode_t permissionsOf (const juce::File& file)
{
    struct stat info
    {};
    EXPECT_EQ (::lstat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_mode & 07777;
}

// chmod runs after creation so that the mode is exactly the one given, whatever the process umask
// is.
void makeFolder (const juce::File& folder, mode_t permissions)
{
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), permissions), 0);
}

void plantLink (const juce::File& at, const juce::File& target)
{
    // The link stores target's full path; on failure the message names the link's own path.
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

// Each test starts from an empty private root in the temporary folder; elsewhere always exists,
// while makerFolder and videoFolder are left for each test or case to create or not.
class VideoClipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("clip-file-test");
        // Anything left from an earlier run is removed, so that makeFolder creates the root fresh
        // with its exact mode.
        root.deleteRecursively();
        makeFolder (root, 0700);
        makeFolder (elsewhere, 0700);
        // The clip's file name depends on this reader, so it is looked up once per test.
        clipName = expectedClipFileName (reader);
    }

    void TearDown() override { root.deleteRecursively(); }

    /** A file the reader must leave alone, at the clip name inside the given folder. */
    juce::File plantVictim (const juce::File& inFolder)
    {
        // The victim takes the clip's own name, so a reader that followed a link to this folder
        // would hit it.
        const auto victim = inFolder.getChildFile (clipName);
        EXPECT_TRUE (victim.replaceWithText (victimContent));
        return victim;
    }

    void expectUntouched (const juce::File& victim)
    {
        EXPECT_TRUE (victim.existsAsFile()) << victim.getFullPathName();
        EXPECT_EQ (victim.loadFileAsString(), victimContent) << victim.getFullPathName();
    }

    juce::File root;
    // Same path as root, built again here because members are initialised before SetUp assigns
    // root.
    juce::File makerFolder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("clip-file-test").getChildFile ("VarnowAudio");
    juce::File videoFolder = makerFolder.getChildFile ("KORVAMiniVideo");
    juce::File elsewhere = makerFolder.getSiblingFile ("elsewhere");
    VideoFrameReader reader;
    juce::String clipName;
};

// Neither folder exists beforehand; the reader must create both with mode 0700 and give the clip
// file no group or other permissions.
TEST_F (VideoClipFileTest, MissingFoldersAreCreatedPrivateAndTheFilePlays)
{
    juce::Image image (juce::Image::ARGB, 32, 16, true);
    ASSERT_TRUE (openClip (reader, defaultClip(), videoFolder));
    ASSERT_TRUE (reader.readNextFrame (image));

    EXPECT_EQ (permissionsOf (makerFolder), 0700u);
    EXPECT_EQ (permissionsOf (videoFolder), 0700u);
    // The & 077 mask checks only the group and other bits and leaves the owner's bits to the
    // reader.
    EXPECT_EQ (permissionsOf (videoFolder.getChildFile (clipName)) & 077, 0u);
}

TEST_F (VideoClipFileTest, ALinkAtTheClipNameIsReplacedNotFollowed)
{
    makeFolder (makerFolder, 0700);
    makeFolder (videoFolder, 0700);
    const auto victim = plantVictim (elsewhere);
    const auto clipFile = videoFolder.getChildFile (clipName);
    // The clip's own name in the video folder now links to a file outside that folder.
    plantLink (clipFile, victim);

    ASSERT_TRUE (openClip (reader, defaultClip(), videoFolder));
    expectUntouched (victim);
    // The link has been replaced by a regular file holding exactly the clip's bytes.
    EXPECT_FALSE (clipFile.isSymbolicLink());
    EXPECT_EQ (clipFile.getSize(), static_cast<juce::int64> (defaultClip().getSize()));

    // Closing deletes the reader's own file, not the one the link pointed at.
    EXPECT_FALSE (reader.open (nullptr, 0, testClipName, videoFolder));
    EXPECT_FALSE (clipFile.exists());
    expectUntouched (victim);
}

// One way of making the folders unsafe; needsRoot marks the cases that only root can set up.
struct UnsafeFolder
{
    const char* name;
    /** Prepares the folders of the fixture so that they must be refused. */
    void (*prepare) (const juce::File& makerFolder, const juce::File& videoFolder, const juce::File& elsewhere);
    bool needsRoot;
};

void PrintTo (const UnsafeFolder& row, std::ostream* out)
{
    *out << row.name;
}

class VideoClipFileUnsafeFolders : public VideoClipFileTest, public ::testing::WithParamInterface<UnsafeFolder>
{};

TEST_P (VideoClipFileUnsafeFolders, AreRefusedWithoutWritingOrDeletingAnything)
{
    // Giving a folder to another owner needs root, so such cases are skipped for other users.
    if (GetParam().needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "needs to give a folder to another user";

    // Whatever the hostile folder leads to holds a file at the clip's name.
    makeFolder (elsewhere.getChildFile ("KORVAMiniVideo"), 0700);
    // One victim sits directly in elsewhere and one in elsewhere/KORVAMiniVideo, so whichever
    // folder a link leads to, a file already holds the clip's name there.
    const auto victims =
        juce::Array<juce::File> { plantVictim (elsewhere), plantVictim (elsewhere.getChildFile ("KORVAMiniVideo")) };
    GetParam().prepare (makerFolder, videoFolder, elsewhere);
    // Recorded after prepare: whether the video folder exists and how many files it holds, a
    // number the refused open must not change.
    const bool videoFolderExisted = videoFolder.isDirectory();
    const auto inVideoFolder = videoFolderExisted ? videoFolder.findChildFiles (juce::File::findFiles, false).size() : 0;

    EXPECT_FALSE (openClip (reader, defaultClip(), videoFolder));
    EXPECT_FALSE (reader.isOpen());

    for (const auto& victim : victims)
        expectUntouched (victim);

    // The recursive count shows that no new file appeared anywhere under elsewhere, only the two
    // victims.
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFiles, true).size(), victims.size());

    // A linked video folder is covered by the checks on elsewhere, and a file standing in its
    // place has no children, so only a real folder is counted.
    if (videoFolderExisted && ! videoFolder.isSymbolicLink())
    {
        EXPECT_EQ (videoFolder.findChildFiles (juce::File::findFiles, false).size(), inVideoFolder);
    }
}

// The cases are links at either folder, folders writable by group or others, a plain file where
// the video folder belongs, and a folder owned by someone else; the link cases point into
// elsewhere.
INSTANTIATE_TEST_SUITE_P (
    Cases, VideoClipFileUnsafeFolders,
    ::testing::Values (UnsafeFolder { "videoFolderIsALink",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File& other) {
                                          makeFolder (maker, 0700);
                                          plantLink (video, other);
                                      },
                                      false },
                       UnsafeFolder {
                           "makerFolderIsALink",
                           [] (const juce::File& maker, const juce::File&, const juce::File& other) { plantLink (maker, other); },
                           false },
                       UnsafeFolder { "videoFolderWorldWritable",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File&) {
                                          makeFolder (maker, 0700);
                                          makeFolder (video, 0777);
                                      },
                                      false },
                       UnsafeFolder { "videoFolderGroupWritable",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File&) {
                                          makeFolder (maker, 0700);
                                          makeFolder (video, 0770);
                                      },
                                      false },
                       UnsafeFolder { "makerFolderWorldWritable",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File&) {
                                          makeFolder (maker, 0777);
                                          makeFolder (video, 0700);
                                      },
                                      false },
                       UnsafeFolder { "videoFolderIsAFile",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File&) {
                                          makeFolder (maker, 0700);
                                          // A regular file now occupies the video folder's path.
                                          ASSERT_TRUE (video.replaceWithText ("x"));
                                      },
                                      false },
                       UnsafeFolder { "videoFolderOfAnotherUser",
                                      [] (const juce::File& maker, const juce::File& video, const juce::File&) {
                                          makeFolder (maker, 0700);
                                          makeFolder (video, 0700);
                                          // Changing ownership needs root, which is why this case
                                          // sets needsRoot.
                                          ASSERT_EQ (::chown (video.getFullPathName().toRawUTF8(), 54321, 54321), 0);
                                      },
                                      true }),
    [] (const auto& row) { return std::string (row.param.name); });
} // namespace
