#pragma once

#include "foundation/dsp/BiquadFilter.h"

/** A float high shelf at a fixed corner whose gain may change on every sample, run over a block
    with both channels in one register. The coefficients of four samples are designed side by side
    in SSE2 lanes, each lane the same IEEE operations as HighShelfFilter<float>::setParameters, so
    the result is that of setting the filter and processing sample by sample. Audio thread. */
class GainDrivenShelf
{
public:
    using Shelf = Vostrel::HighShelfFilter<float>;

    /** Filters left and right in place. Sample i is filtered with the shelf set to gainsDb[i]
        wherever that differs from the gain it was last set to (lastGainDb, kept up to date); the
        shelf ends with the state and coefficients of the sample-by-sample form. */
    static void process (Shelf& shelf, float hz, float q, Shelf::Angle angle, float& lastGainDb, const float* gainsDb,
                         float* left, float* right, int numSamples) noexcept;

    /** Where four samples' normalised coefficients go, four of each in a row. */
    struct FourCoefficients
    {
        float *b0, *b1, *b2, *a1, *a2;
    };

    /** The coefficients setParameters (hz, q, gainDb, angle) gives, for four gains at once. */
    static void designFour (const float* gainsDb, float hz, float q, Shelf::Angle angle, FourCoefficients out) noexcept;
};
