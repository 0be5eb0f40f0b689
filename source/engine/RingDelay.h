#pragma once

#include <algorithm>
#include <vector>

/** One channel of a linearly interpolated delay: the same reads as the framework's linear
    DelayLine used with one push and one pop per sample, bit for bit, without its modulo on every
    push and pop. prepare allocates; the rest runs on the audio thread. */
class RingDelay
{
public:
    /** The storage and positions of a line as a value, for a loop to keep in registers over a
        block: the same pushes and pops as the line's own. Taken with cursor, handed back with
        take. */
    struct Cursor
    {
        float* samples;
        int size;
        int writePosition, readPosition;

        void push (float x) noexcept
        {
            samples[writePosition] = x;
            writePosition = writePosition == 0 ? size - 1 : writePosition - 1;
        }

        /** Where a read delayInSamples (held to 0..maximum) behind the latest push falls. */
        struct Tap
        {
            int first, second;
            float fraction;
        };

        Tap tap (float delayInSamples) const noexcept
        {
            const float delay = std::clamp (delayInSamples, 0.0f, (float) (size - 1));
            const int whole = (int) delay; // the floor: delay is not negative
            const float fraction = delay - (float) whole;

            int first = readPosition + whole;
            if (first >= size)
                first -= size;
            const int second = first + 1 < size ? first + 1 : 0;
            return { first, second, fraction };
        }

        static float read (const float* samples, const Tap& t) noexcept
        {
            const float a = samples[t.first];
            const float b = samples[t.second];
            return a + t.fraction * (b - a);
        }

        void moveRead() noexcept { readPosition = readPosition == 0 ? size - 1 : readPosition - 1; }

        float pop (float delayInSamples) noexcept
        {
            const float y = read (samples, tap (delayInSamples));
            moveRead();
            return y;
        }
    };

    /** Room for delays of 0..maximumDelay samples (at least 3); ends with reset. */
    void prepare (int maximumDelay)
    {
        size = std::max (4, maximumDelay + 1);
        buffer.assign ((size_t) size, 0.0f);
        reset();
    }

    void reset() noexcept
    {
        // The owner resets once per block through a silent stretch: a line that nothing was
        // pushed into since its last reset is still all zeros.
        if (! empty)
            std::fill (buffer.begin(), buffer.end(), 0.0f);
        empty = true;
        writePosition = readPosition = 0;
    }

    int getMaximumDelayInSamples() const noexcept { return size - 1; }

    void pushSample (float x) noexcept
    {
        auto c = cursor();
        c.push (x);
        take (c);
    }

    /** The sample delayInSamples (held to 0..maximum) behind the latest push; moves on by one. */
    float popSample (float delayInSamples) noexcept
    {
        auto c = cursor();
        const float y = c.pop (delayInSamples);
        take (c);
        return y;
    }

    /** Every push goes through a cursor, so taking one counts as writing. */
    Cursor cursor() noexcept
    {
        empty = false;
        return { buffer.data(), size, writePosition, readPosition };
    }

    /** Two lines of one size at the same positions, moved together: each push and pop works out
        the positions once for both. From pairWith, handed back with take on both lines. */
    struct PairCursor
    {
        Cursor first;
        float* secondSamples;

        void push (float x, float y) noexcept
        {
            secondSamples[first.writePosition] = y;
            first.push (x);
        }

        void pop (float delayInSamples, float& x, float& y) noexcept
        {
            const auto t = first.tap (delayInSamples);
            x = Cursor::read (first.samples, t);
            y = Cursor::read (secondSamples, t);
            first.moveRead();
        }
    };

    /** True when other has this line's size and positions: the same pushes and pops leave both
        so, and a PairCursor may move them. */
    bool inLockstepWith (const RingDelay& other) const noexcept
    {
        return size == other.size && writePosition == other.writePosition && readPosition == other.readPosition;
    }

    PairCursor pairWith (RingDelay& other) noexcept
    {
        other.empty = false;
        return { cursor(), other.buffer.data() };
    }

    void take (const Cursor& c) noexcept
    {
        writePosition = c.writePosition;
        readPosition = c.readPosition;
    }

private:
    std::vector<float> buffer;
    int size = 4;
    int writePosition = 0, readPosition = 0;
    bool empty = false; // nothing pushed since the last reset: the buffer holds only zeros
};
