#pragma once

// The temporary file through which VideoFrameReader hands an embedded clip to the platform
// decoder, which opens only files.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace Vostrel
{
/** The reader's address in lowercase hexadecimal, an underscore, and the clip name with every
    space replaced by an underscore: two readers alive at once never share a file. */
juce::String clipFileName (const void* readerAddress, const juce::String& clipName);

/** Writes data as the file fileName in folder, replacing any file of that name, and returns it;
    returns a default juce::File when it could not be written.

    On Windows the folder is created as needed and the file written in place. Elsewhere the
    folder usually lies in a temporary folder that every user can write to, so the file is
    written only into a folder private to the user: every folder on the way is walked without
    following links, missing ones are created with owner-only permissions, and a folder that
    is a link, belongs to another user or can be written by others (unless it is a sticky folder
    of the system, like /tmp) refuses the write. The file itself is created afresh, never
    through a link left at its name. */
juce::File writeClipFile (const juce::File& folder, const juce::String& fileName, const void* data, size_t size);

/** What a platform reader keeps of the clip it has open: the file the platform decodes from and
    the frame rate found in it (0 when it states none). The reader's close forgets both. */
class OpenClip
{
public:
    /** Writes data through writeClipFile; false when nothing was written. */
    bool write (const juce::File& folder, const juce::String& fileName, const void* data, size_t size);
    /** Deletes the file, if there is one, and sets the frame rate to 0. */
    void forget();

    const juce::File& getFile() const noexcept { return file; }
    double getFrameRate() const noexcept { return frameRate; }
    void setFrameRate (double rate) noexcept { frameRate = rate; }

private:
    juce::File file;
    double frameRate = 0.0;
};
} // namespace Vostrel
