#pragma once

// VideoFrameReader's members, which only hand on to the platform part. Included once by each
// platform unit, after its definition of VideoFrameReader::Impl.

VideoFrameReader::VideoFrameReader() : impl (std::make_unique<Impl>()) {}

VideoFrameReader::~VideoFrameReader() = default;

bool VideoFrameReader::open (const void* data, size_t size, const juce::String& clipName, const juce::File& tempFolder)
{
    impl->close();

    // Nothing to play is refused before anything is written.
    if (size == 0 || data == nullptr || ! impl->canDecode())
        return false;

    // A clip that cannot be played leaves the reader closed and no file behind, so that isOpen()
    // never reports a clip that open() refused.
    if (impl->clip.write (tempFolder, Vostrel::clipFileName (this, clipName), data, size) && impl->openClip())
        return true;

    impl->close();
    return false;
}

bool VideoFrameReader::isOpen() const
{
    return impl->isOpen();
}

double VideoFrameReader::getFrameRate() const
{
    return impl->clip.getFrameRate();
}

bool VideoFrameReader::readNextFrame (juce::Image& destination)
{
    return impl->readNextFrame (destination);
}
