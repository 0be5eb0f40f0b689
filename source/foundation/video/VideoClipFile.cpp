/*
 * Names and writes the temporary file that a platform reader decodes an embedded clip from, and
 * keeps that file together with its frame rate. On Windows the write is a plain create-folder,
 * delete and replace. Elsewhere openPrivateFolder walks the folder path one name at a time,
 * checking each folder with isPrivateEnough. The file is then created relative to the final
 * folder's descriptor, so renaming a folder higher up the path cannot redirect it. Descriptor
 * closes each descriptor on every early return, and OpenClip ties the file's life to write and
 * forget.
 */
#include "foundation/video/VideoClipFile.h"

#if ! JUCE_WINDOWS
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#endif

namespace Vostrel
{
juce::String clipFileName (const void* readerAddress, const juce::String& clipName)
{
    // The pointer passes through an unsigned integer of pointer size into int64 for toHexString; a
    // reader at 0x7ffee1c0 with clip "Intro clip" gets "7ffee1c0_Intro_clip". Only spaces are
    // replaced, so a '/' stays and makes writeClipFile refuse the name outside Windows.
    const auto address = static_cast<juce::int64> (reinterpret_cast<juce::pointer_sized_uint> (readerAddress));
    return juce::String::toHexString (address) + "_" + clipName.replace (" ", "_");
}

bool OpenClip::write (const juce::File& folder, const juce::String& fileName, const void* data, size_t size)
{
    // A failed write leaves file as the default juce::File, so existsAsFile reports false and
    // forget later has nothing to delete.
    file = writeClipFile (folder, fileName, data, size);
    return file.existsAsFile();
}

void OpenClip::forget()
{
    // After the first call file is default, so calling forget again deletes nothing.
    if (file.existsAsFile())
        file.deleteFile();

    file = juce::File();
    frameRate = 0.0;
}

#if JUCE_WINDOWS

juce::File writeClipFile (const juce::File& folder, const juce::String& fileName, const void* data, size_t size)
{
    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    file.replaceWithData (data, size);
    return file;
}

#else

namespace
{
// Owns one POSIX file descriptor, -1 meaning none, and closes it when it is replaced or destroyed.
class Descriptor
{
public:
    explicit Descriptor (int fd = -1) noexcept : value (fd) {}
    ~Descriptor() { reset (-1); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const noexcept { return value; }
    bool isValid() const noexcept { return value >= 0; }
    // Hands the descriptor out and leaves -1 behind, so the destructor no longer closes it.
    int release() noexcept { return std::exchange (value, -1); }

    void reset (int fd) noexcept
    {
        if (value >= 0)
            ::close (value);
        value = fd;
    }

private:
    int value;
};

bool isPrivateEnough (int folderDescriptor) noexcept
{
    struct stat info
    {};

    // fstat on the open descriptor examines the folder actually opened, not whatever the path
    // names by now.
    if (::fstat (folderDescriptor, &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    const bool ownedByRoot = info.st_uid == 0;

    // Passes only folders owned by root or by the effective user of this process.
    if (! ownedByRoot && info.st_uid != ::geteuid())
        return false;

    // Writable by others: acceptable only for a sticky system folder, where nobody can rename or
    // remove what another user made in it.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return ownedByRoot && (info.st_mode & S_ISVTX) != 0;

    // Owned by root or by the user, and writable by nobody else.
    return true;
}

int openFolderEntry (int parent, const char* name) noexcept
{
    // O_NOFOLLOW refuses a symbolic link as the final name and O_DIRECTORY refuses anything but a
    // folder, so each step lands only on a real folder inside the previous one; O_CLOEXEC keeps it
    // out of child processes.
    return ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/** Walks the absolute path from the root, creating missing folders; -1 when refused. */
int openPrivateFolder (const std::string& path)
{
    // Only an absolute path is walked, because the walk starts at "/".
    if (path.empty() || path.front() != '/')
        return -1;

    Descriptor folder (::open ("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));

    if (! folder.isValid() || ! isPrivateEnough (folder.get()))
        return -1;

    // Skips the leading slash; for "/tmp/clips" the first name is "tmp" (characters 1 to 3), then
    // start moves to 5 and the next name is "clips".
    size_t start = 1;

    while (start < path.size())
    {
        // find returns npos after the last slash; min clamps that to the end of the path.
        const auto end = std::min (path.find ('/', start), path.size());
        const auto name = path.substr (start, end - start);
        start = end + 1;

        // Empty names from doubled or trailing slashes, and ".", leave the current folder
        // unchanged.
        if (name.empty() || name == ".")
            continue;

        if (name == "..")
            return -1;

        int next = openFolderEntry (folder.get(), name.c_str());

        // Only a missing entry is created; a link or a file at the name leaves next negative, and
        // the check below then fails the walk.
        if (next < 0 && errno == ENOENT)
        {
            // 0700 gives owner-only access; EEXIST covers a folder that appeared between the open
            // and mkdirat, and reopening then checks whatever is there.
            if (::mkdirat (folder.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
                return -1;

            next = openFolderEntry (folder.get(), name.c_str());
        }

        // Closes the parent, which is no longer needed once the child is open.
        folder.reset (next);

        if (! folder.isValid() || ! isPrivateEnough (folder.get()))
            return -1;
    }

    return folder.release();
}
} // namespace

juce::File writeClipFile (const juce::File& folder, const juce::String& fileName, const void* data, size_t size)
{
    // These names would escape the private folder or name no file.
    if (fileName.isEmpty() || fileName == "." || fileName == ".." || fileName.containsChar ('/'))
        return {};

    Descriptor folderDescriptor (openPrivateFolder (folder.getFullPathName().toStdString()));

    if (! folderDescriptor.isValid())
        return {};

    const auto name = fileName.toStdString();

    // Whatever is at the name goes (a link is removed, not followed); the file is then created
    // new, so nothing that was there can redirect the write.
    ::unlinkat (folderDescriptor.get(), name.c_str(), 0);
    // O_EXCL fails if anything reappeared at the name after the unlink; 0600 makes the file
    // readable by its owner only.
    Descriptor file (::openat (folderDescriptor.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));

    if (! file.isValid())
        return {};

    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;

    while (written < size)
    {
        const auto result = ::write (file.get(), bytes + written, size - written);

        // A call interrupted by a signal is retried.
        if (result < 0 && errno == EINTR)
            continue;

        // Zero or an error ends the write, and the partial file is removed so that no truncated
        // clip remains.
        if (result <= 0)
        {
            ::unlinkat (folderDescriptor.get(), name.c_str(), 0);
            return {};
        }

        // A short write advances by the bytes actually written and the loop writes the rest.
        written += static_cast<size_t> (result);
    }

    // Closes the file before returning, so the decoder opens a complete, closed file.
    file.reset (-1);
    return folder.getChildFile (fileName);
}

#endif
} // namespace Vostrel
