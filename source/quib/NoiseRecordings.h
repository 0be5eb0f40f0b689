#pragma once

/** The embedded noise recordings, by player slot: 0 Cassette, 1 Digital Sampler, 2 Reel To Reel,
    3 VHS, 4 Vinyl. */
struct NoiseRecordings
{
    struct Data
    {
        const void* data;
        int size;
    };

    static Data get (int slot) noexcept;
};
