#pragma once

// VideoFrameReader's members, which only hand on to the platform part. Included once by each
// platform unit, after its definition of VideoFrameReader::Impl.

VideoFrameReader::VideoFrameReader() : impl (std::make_unique<Impl>()) {}

VideoFrameReader::~VideoFrameReader() = default;

bool VideoFrameReader::open (const void* data, size_t size, const juce::String& clipName, const juce::File& tempFolder)
{
    return impl->open (data, size, clipName, tempFolder, this);
}

bool VideoFrameReader::isOpen() const
{
    return impl->isOpen();
}

double VideoFrameReader::getFrameRate() const
{
    return impl->getFrameRate();
}

bool VideoFrameReader::readNextFrame (juce::Image& destination)
{
    return impl->readNextFrame (destination);
}
