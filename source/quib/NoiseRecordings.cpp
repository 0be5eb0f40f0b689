/*
 * Maps each player slot to the bytes and byte size of one WAV recording embedded in the binary.
 */
#include "quib/NoiseRecordings.h"

#include <BinaryData.h>

NoiseRecordings::Data NoiseRecordings::get (int slot) noexcept
{
    switch (slot)
    {
        case 0: return { BinaryData::Cassette_Noise_wav, BinaryData::Cassette_Noise_wavSize };
        case 1: return { BinaryData::Digital_Sampler_Noise_wav, BinaryData::Digital_Sampler_Noise_wavSize };
        case 2: return { BinaryData::Reel_To_Reel_Noise_wav, BinaryData::Reel_To_Reel_Noise_wavSize };
        case 3: return { BinaryData::VHS_Noise_wav, BinaryData::VHS_Noise_wavSize };
        case 4: return { BinaryData::Vinyl_Noise_wav, BinaryData::Vinyl_Noise_wavSize };
        // An out-of-range slot gives a null pointer and size zero, which loadSample turns into an
        // empty slot that plays as silence.
        default: return { nullptr, 0 };
    }
}
