#pragma once

#include <algorithm>
#include <vector>

/** One channel of a linearly interpolated delay: the same reads as the framework's linear
    DelayLine used with one push and one pop per sample, bit for bit, without its modulo on every
    push and pop. prepare allocates; the rest runs on the audio thread. */
class RingDelay
{
public:
    /** Room for delays of 0..maximumDelay samples (at least 3); ends with reset. */
    void prepare (int maximumDelay)
    {
        size = std::max (4, maximumDelay + 1);
        buffer.assign ((size_t) size, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writePosition = readPosition = 0;
    }

    int getMaximumDelayInSamples() const noexcept { return size - 1; }

    void pushSample (float x) noexcept
    {
        buffer[(size_t) writePosition] = x;
        writePosition = writePosition == 0 ? size - 1 : writePosition - 1;
    }

    /** The sample delayInSamples (held to 0..maximum) behind the latest push; moves on by one. */
    float popSample (float delayInSamples) noexcept
    {
        const float delay = std::clamp (delayInSamples, 0.0f, (float) (size - 1));
        const int whole = (int) delay; // the floor: delay is not negative
        const float fraction = delay - (float) whole;

        int first = readPosition + whole;
        if (first >= size)
            first -= size;
        const int second = first + 1 < size ? first + 1 : 0;

        const float a = buffer[(size_t) first];
        const float b = buffer[(size_t) second];
        readPosition = readPosition == 0 ? size - 1 : readPosition - 1;
        return a + fraction * (b - a);
    }

private:
    std::vector<float> buffer;
    int size = 4;
    int writePosition = 0, readPosition = 0;
};
