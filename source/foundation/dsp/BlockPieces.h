#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace Vostrel
{
/** Runs a long block in pieces: calls process (start, length) for consecutive pieces of at most
    maxPiece samples that cover numSamples, in order; an empty block makes no call. Units whose
    buffers hold only the prepared block size use it for whatever a host hands them. */
template <typename Size, typename Process>
void forEachPiece (Size numSamples, Size maxPiece, Process&& process)
{
    jassert (maxPiece > 0);
    if (maxPiece <= 0)
        return;

    for (Size start = 0; start < numSamples; start += maxPiece)
        process (start, std::min (maxPiece, numSamples - start));
}

/** The same for a buffer: a block that fits goes through whole, a longer one as views of its
    pieces (no copy, no allocation). */
template <typename Process>
void forEachPiece (juce::AudioBuffer<float>& buffer, int maxPiece, Process&& process)
{
    if (buffer.getNumSamples() <= maxPiece)
    {
        process (buffer);
        return;
    }

    forEachPiece (buffer.getNumSamples(), maxPiece, [&] (int start, int length) {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        process (piece);
    });
}
} // namespace Vostrel
