#pragma once

#include "engine/Lfo.h"

/** Up to four oscillators advanced together on their own phases, one per SSE2 lane. Each lane
    computes exactly what its oscillator's own block call computes: the same values, the same
    state afterwards and the same random draws in the same order, the rare steps (new warble
    slopes, wander targets, phase wraps) taken lane by lane in the oscillator's scalar code.

    Lanes that cannot run in a register (a shape other than 1 and 8, a setting that ramps, or no
    SSE2) run through their oscillator's own block call; the oscillators share nothing, so that
    changes no value. Audio thread only; allocates nothing. */
class LfoLanes
{
public:
    static constexpr int maxLanes = 4;

    struct Lane
    {
        Lfo* lfo;
        int shape;
        /** nullptr, or each sample's depth in percent, set at once before that sample (as
            Lfo::getNextValues with depths does). */
        const float* depthPercents;
        float* out;
    };

    /** n outputs of each of the numLanes (at most maxLanes) oscillators on its own phase. */
    static void getNextValues (const Lane* lanes, int numLanes, int n) noexcept;

private:
    static bool fitsALane (const Lane& lane) noexcept;
    static void runAlone (const Lane& lane, int n) noexcept;
    /** The shapes of a group's lanes: cosines only, warbles only, or both. */
    enum Shapes
    {
        cosines,
        warbles,
        mixedShapes
    };
    template <int shapes, bool depthPerSample>
    static void runTogether (const Lane* const* lanes, int count, int n) noexcept;
};
