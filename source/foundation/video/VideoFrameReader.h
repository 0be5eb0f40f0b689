#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>

/** Plays an embedded video clip frame by frame into an image, looping at the end.

    The platform decoders open only files, so open() writes the clip to a temporary file of the
    reader's own, named after the reader's address and the clip name, in the folder the caller
    passes; the file is deleted when the clip is closed. Frames are 32-bit pixels, blue, green,
    red in memory; the destination is an ARGB image whose alpha is set to 255.

    Threads: every call comes from the thread that owns the reader (the message thread);
    readNextFrame decodes synchronously. The reader's address must stay put while a clip is open
    (it is part of the temporary file name), so hold it as a member. */
class VideoFrameReader
{
public:
    VideoFrameReader();
    ~VideoFrameReader();

    VideoFrameReader (const VideoFrameReader&) = delete;
    VideoFrameReader& operator= (const VideoFrameReader&) = delete;

    /** Closes any open clip and deletes its file, then writes the data to the temporary file
        and opens it; true when the clip can be decoded. Fails quietly, leaving the reader
        closed and no file behind. */
    bool open (const void* data, size_t size, const juce::String& clipName, const juce::File& tempFolder);

    bool isOpen() const;

    /** Frames per second of the open clip; 0 when the clip gives none. */
    double getFrameRate() const;

    /** Decodes the next frame (the first one after the last) and scales it into the whole of
        destination; false when no frame could be had, leaving destination unchanged. */
    bool readNextFrame (juce::Image& destination);

private:
    class Impl;
    std::unique_ptr<Impl> impl;
};
