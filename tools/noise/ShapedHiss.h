#pragma once

#include "noise/NoiseSource.h"
#include "noise/NoiseTexture.h"
#include "noise/StateVariableFilter.h"

namespace KorvaNoise
{
/** The colour of a hiss: a 12 dB/octave high-pass, one or two 12 dB/octave low-pass stages, a
    bell, and how much the two channels share. */
struct HissColour
{
    double highPassHz;
    double lowPassHz, lowPassQ;
    int lowPassStages; // 1 or 2
    double bellHz, bellQ, bellGainDb;
    double correlation; // 0 (independent tracks) .. 1 (mono)
};

/** Stereo band-shaped hiss: white noise, partly shared between the channels, through the same
    filter chain on each; unit RMS per channel at the nominal colour. */
class ShapedHiss
{
public:
    ShapedHiss (const HissColour& colour, uint64_t seed);

    /** Moves the low-pass corner of both channels (a wandering head or tape path); cheap enough
        to call every sample. */
    void setLowPassHz (double hz) noexcept;

    StereoSample process (int64_t index) noexcept;

private:
    struct Chain
    {
        StateVariableFilter highPass, lowPass[2], bell;
        int lowPassStages = 1;
        double bellGain = 1.0;

        double process (double x) noexcept;
    };

    HissColour colour;
    Chain left, right;
    NoiseSource shared, ownLeft, ownRight;
    double sharedGain, ownGain, normalisation;
};
} // namespace KorvaNoise
