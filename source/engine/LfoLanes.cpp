/*
 * Runs several oscillators' own-phase block outputs side by side, one per SSE lane, each with the
 * outputs, state and random draws its own getNextValues would give. getNextValues sorts the lanes
 * first. A lane whose shape is not 1 or 8, or whose settings ramp (depth excepted when it comes
 * per sample), runs alone through the scalar block call. If two or more lanes remain, runTogether
 * copies their held settings and Running state into four-wide vectors, steps them in lockstep, and
 * writes the state and depth caches back. Random draws are rare in the loop and are taken out of
 * the vectors: each lane draws from its own oscillator's generator, warble slopes before wander
 * targets, as in the scalar step.
 */
#include "engine/LfoLanes.h"

#include "engine/LfoSteps.h"
#include "foundation/dsp/StereoPair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

bool LfoLanes::fitsALane (const Lane& lane) noexcept
{
    const Lfo& l = *lane.lfo;
    // Only shape 1 (cosine) and shape 8 (warble) have a lane form, and only with held settings; a
    // per-sample depth may ramp because each sample sets it at once. Without SSE2 no lane fits.
    return VOSTREL_STEREO_PAIR_SSE2 && (lane.shape == 1 || lane.shape == 8) && ! l.wander.isSmoothing()
           && ! l.smoothing.isSmoothing() && ! l.offset.isSmoothing()
           && (lane.depthPercents != nullptr || ! l.depth.isSmoothing()) && ! l.rate.isSmoothing();
}

void LfoLanes::runAlone (const Lane& lane, int n) noexcept
{
    // Calls the depth-driven or the plain block call, whichever the lane asks for.
    if (lane.depthPercents != nullptr)
        lane.lfo->getNextValues (lane.shape, lane.depthPercents, lane.out, n);
    else
        lane.lfo->getNextValues (lane.shape, lane.out, n);
}

#if VOSTREL_STEREO_PAIR_SSE2
namespace
{
inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    // Bitwise blend: a where the mask bits are set, b elsewhere.
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

/** table[index j] in lane j, for indices that are not negative. */
inline __m128 gather (const float* table, __m128i index) noexcept
{
    alignas (16) std::uint32_t i[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (i), index);
    // The indices pass through memory because SSE2 has no gather instruction.
    return _mm_setr_ps (table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
}

/** The lane form of floorOf: a truncation, one down where it rounded up. */
inline __m128 floorOf (__m128 x) noexcept
{
    // Truncation toward zero lands above x for negative non-integers: -0.25 truncates to 0, which
    // is above it, so the result is -1.
    const __m128 t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (x));
    return select (_mm_cmpgt_ps (t, x), _mm_sub_ps (t, _mm_set1_ps (1.0f)), t);
}

/** The lane form of roundHalfUp. */
inline __m128i roundHalfUp (__m128 x) noexcept
{
    const __m128i t = _mm_cvttps_epi32 (x);
    // up is all ones where the fraction is at least 0.5: 2047.75 gives t = 2047 and a result of
    // 2048. Truncation makes this hold only for non-negative x, which windowAt's clamp ensures.
    const __m128 up = _mm_cmpge_ps (_mm_sub_ps (x, _mm_cvtepi32_ps (t)), _mm_set1_ps (0.5f));
    return _mm_sub_epi32 (t, _mm_castps_si128 (up)); // a true mask is -1
}

/** The window read of a position, as the warble's windowAt. */
inline __m128 windowAt (const float* window, __m128 position) noexcept
{
    const float last = (float) (Lfo::tableSize - 1);
    // The position is scaled and clamped to 0..8191.
    const __m128 index =
        _mm_min_ps (_mm_max_ps (_mm_mul_ps (_mm_set1_ps (last), position), _mm_setzero_ps()), _mm_set1_ps (last));
    return gather (window, roundHalfUp (index));
}

/** The sine of x cycles, as Lfo::cycleLookup. */
inline __m128 cycleLookup (const float* sines, __m128 cycles) noexcept
{
    const __m128 fraction = _mm_sub_ps (cycles, floorOf (cycles));
    // The fraction times 8192 is masked to 0..8191, so a fraction that rounds to 1 reads entry 0.
    const __m128i index = _mm_and_si128 (_mm_cvttps_epi32 (_mm_mul_ps (fraction, _mm_set1_ps ((float) Lfo::tableSize))),
                                         _mm_set1_epi32 (Lfo::tableSize - 1));
    return gather (sines, index);
}

struct alignas (16) Quad
{
    // Sixteen-byte alignment lets load and store use aligned moves.
    float v[4];

    __m128 load() const noexcept { return _mm_load_ps (v); }
    void store (__m128 x) noexcept { _mm_store_ps (v, x); }
};
} // namespace

template <int shapes, bool depthPerSample>
void LfoLanes::runTogether (const Lane* const* lanes, int count, int n) noexcept
{
    // warble means some lane has shape 8; mixed means both shapes are present, so per-lane masks
    // choose between them.
    constexpr bool warble = shapes != cosines, mixed = shapes == mixedShapes;
    // Lanes beyond count hold a still copy of lane 0 (no step, no draw, never written back).
    Quad warbleA {}, warbleB {}, inFirst {}, inSecond {}, clock {}, from {}, to {}, position {}, last {}, phase {}, previous {};
    Quad wanderStep {}, wanderAmount {}, depthScale {}, offsetScale {}, pole {}, increment {}, depthPercent {};
    int warbleLanes = 0, smoothedLanes = 0;
    float* outs[maxLanes];
    // Each lane's depths: its own per-sample ones, or its held depth read at index 0 (i & 0).
    const float* depths[maxLanes];
    // All ones for a lane with its own depths, so u & mask reads sample u; zero for a held depth,
    // so every sample reads entry 0.
    unsigned depthIndexMask[maxLanes];
    Lfo::Held held[maxLanes];
    Lfo::Running states[maxLanes];

    for (int j = 0; j < maxLanes; ++j)
    {
        // Lanes beyond count point their output at lane 0's and read their depth from
        // depthPercent.v[0], which is already filled because lane 0 comes first.
        const int k = j < count ? j : 0;
        Lfo& l = *lanes[k]->lfo;
        outs[j] = lanes[k]->out;
        if (j >= count)
        {
            depths[j] = depthPercent.v;
            depthIndexMask[j] = 0;
            continue;
        }

        // Lanes without per-sample depths bring their held depth to its target; the phase is
        // always the own one, so external is false.
        held[j] = l.heldSettings (lanes[j]->depthPercents == nullptr, false);
        states[j] = l.running();
        const auto& h = held[j];
        const auto& s = states[j];
        warbleA.v[j] = s.warbleA;
        warbleB.v[j] = s.warbleB;
        inFirst.v[j] = s.warbleInFirstHalf;
        inSecond.v[j] = s.warbleInSecondHalf;
        clock.v[j] = s.wanderClock;
        from.v[j] = s.wanderFrom;
        to.v[j] = s.wanderTo;
        position.v[j] = s.wanderPosition;
        last.v[j] = s.lastOutput;
        phase.v[j] = s.phase;
        previous.v[j] = s.previousPhase;
        wanderStep.v[j] = l.wanderStep;
        wanderAmount.v[j] = h.wanderAmount;
        depthScale.v[j] = h.depthScale;
        depthPercent.v[j] = h.depthPercent;
        offsetScale.v[j] = h.offsetScale;
        pole.v[j] = h.pole;
        increment.v[j] = h.increment;
        // One bit per lane: bit j is set when lane j is a warble, and in the next mask when it
        // smooths its output.
        warbleLanes |= (lanes[j]->shape == 8 ? 1 : 0) << j;
        smoothedLanes |= (h.smoothed ? 1 : 0) << j;
        const bool ownDepths = lanes[j]->depthPercents != nullptr;
        depths[j] = ownDepths ? lanes[j]->depthPercents : depthPercent.v + j;
        depthIndexMask[j] = ownDepths ? ~0u : 0u;
    }

    const auto maskOf = [] (int bits) {
        return _mm_castsi128_ps (_mm_setr_epi32 (bits & 1 ? -1 : 0, bits & 2 ? -1 : 0, bits & 4 ? -1 : 0, bits & 8 ? -1 : 0));
    };
    // The bits of the real lanes: count 3 gives 0b0111, so no spare lane draws or wraps.
    const int active = (1 << count) - 1;
    const __m128 isWarble = maskOf (warbleLanes), isSmoothed = maskOf (smoothedLanes);
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f), two = _mm_set1_ps (2.0f);
    // Every oscillator builds the same tables: lane 0's serve all lanes.
    const float* const window = lanes[0]->lfo->window.data();
    const float* const sines = lanes[0]->lfo->sineTable.get();

    __m128 A = warbleA.load(), B = warbleB.load(), first = inFirst.load(), second = inSecond.load();
    __m128 wClock = clock.load(), wFrom = from.load(), wTo = to.load(), wPosition = position.load();
    __m128 out = last.load(), p = phase.load(), p0 = previous.load();
    const __m128 step = wanderStep.load(), amount = wanderAmount.load(), offsets = offsetScale.load(), poles = pole.load(),
                 increments = increment.load();
    __m128 scales = depthScale.load();

    for (int i = 0; i < n; ++i)
    {
        __m128 cycles = _mm_add_ps (p, _mm_set1_ps (0.25f));
        if constexpr (warble)
        {
            // An own phase lies in 0..1, so q = p + 1/2 less its whole part is never negative
            // (the scalar step's wrap of a negative q never applies).
            __m128 q = _mm_add_ps (p, half);
            q = _mm_sub_ps (q, _mm_cvtepi32_ps (_mm_cvttps_epi32 (q)));

            const __m128 pLow = _mm_cmple_ps (p, half), qLow = _mm_cmple_ps (q, half);
            // drawA has a bit for each warble lane whose p enters 0..0.5 with its flag clear;
            // cosine lanes never draw, so they are masked out.
            const int drawA = _mm_movemask_ps (_mm_and_ps (_mm_cmpeq_ps (first, _mm_setzero_ps()), pLow)) & warbleLanes;
            const int drawB = _mm_movemask_ps (_mm_and_ps (_mm_cmpeq_ps (second, _mm_setzero_ps()), qLow)) & warbleLanes;
            if ((drawA | drawB) != 0)
            {
                warbleA.store (A);
                warbleB.store (B);
                // Within each lane A is drawn before B, as warbleValue draws them, each from that
                // lane's own generator.
                for (int j = 0; j < count; ++j)
                {
                    if ((drawA >> j) & 1)
                        warbleA.v[j] = LfoSteps::warbleSlope (lanes[j]->lfo->random);
                    if ((drawB >> j) & 1)
                        warbleB.v[j] = LfoSteps::warbleSlope (lanes[j]->lfo->random);
                }
                A = warbleA.load();
                B = warbleB.load();
            }
            if constexpr (mixed)
            {
                // Cosine lanes keep their flags, which the cosine shape never touches.
                first = select (isWarble, _mm_and_ps (pLow, one), first);
                second = select (isWarble, _mm_and_ps (qLow, one), second);
            }
            else
            {
                first = _mm_and_ps (pLow, one);
                second = _mm_and_ps (qLow, one);
            }

            const __m128 wA = windowAt (window, p), wB = windowAt (window, q);
            const __m128 g =
                _mm_mul_ps (half, _mm_add_ps (_mm_mul_ps (_mm_mul_ps (A, wA), _mm_sub_ps (_mm_mul_ps (two, p), one)),
                                              _mm_mul_ps (_mm_mul_ps (B, wB), _mm_sub_ps (_mm_mul_ps (two, q), one))));
            const __m128 warbleCycles = _mm_mul_ps (_mm_set1_ps (0.36605635f), g);
            // Warble lanes take the warble's cycles and cosine lanes p + 0.25, so one table read
            // serves both shapes.
            cycles = mixed ? select (isWarble, warbleCycles, cycles) : warbleCycles;
        }
        const __m128 v = _mm_add_ps (half, _mm_mul_ps (half, cycleLookup (sines, cycles)));

        // The wander: a new target every 10 ms, reached linearly.
        wClock = _mm_add_ps (wClock, step);
        wPosition = _mm_min_ps (_mm_add_ps (wPosition, step), one);
        // turn marks the real lanes whose clock reached 1. The step was applied to every lane; a
        // turning lane's position is then reset, which leaves the others with the scalar
        // else-branch result.
        const int turn = _mm_movemask_ps (_mm_cmpge_ps (wClock, one)) & active;
        if (turn != 0)
        {
            // The position was stepped for every lane; a turning lane starts again from 0.
            clock.store (wClock);
            from.store (wFrom);
            to.store (wTo);
            position.store (wPosition);
            // Each turning lane draws its new target after this sample's warble draws, the order
            // of the scalar step.
            for (int j = 0; j < count; ++j)
                if ((turn >> j) & 1)
                {
                    clock.v[j] -= 1.0f;
                    from.v[j] = to.v[j];
                    to.v[j] = LfoSteps::bipolarDraw (lanes[j]->lfo->random);
                    position.v[j] = 0.0f;
                }
            wClock = clock.load();
            wFrom = from.load();
            wTo = to.load();
            wPosition = position.load();
        }
        const __m128 W = _mm_add_ps (wFrom, _mm_mul_ps (wPosition, _mm_sub_ps (wTo, wFrom)));

        if constexpr (depthPerSample)
        {
            // Limited to 0..100 as setDepth limits (max and min in this order keep a NaN).
            const auto u = (unsigned) i;
            // Each lane reads its own depth for sample i, or its held depth at entry 0.
            const __m128 d = _mm_setr_ps (depths[0][u & depthIndexMask[0]], depths[1][u & depthIndexMask[1]],
                                          depths[2][u & depthIndexMask[2]], depths[3][u & depthIndexMask[3]]);
            scales = _mm_div_ps (_mm_min_ps (_mm_set1_ps (100.0f), _mm_max_ps (_mm_setzero_ps(), d)), _mm_set1_ps (100.0f));
        }

        // A lane without wander adds W x 0 / 150, a zero, to a shaped value 2v - 1 that is never
        // -0: the sum is the shaped value itself, as the scalar step leaves it.
        __m128 shaped = _mm_sub_ps (_mm_mul_ps (two, v), one);
        shaped = _mm_add_ps (shaped, _mm_div_ps (_mm_mul_ps (W, amount), _mm_set1_ps (150.0f)));
        const __m128 y = _mm_add_ps (_mm_mul_ps (scales, shaped), offsets);
        // Lanes with smoothing take the one-pole step toward y; the others output y unchanged.
        out = select (isSmoothed, _mm_add_ps (y, _mm_mul_ps (poles, _mm_sub_ps (out, y))), y);

        // Every lane stored, the spare lanes first: they write into lane 0's output, which lane
        // 0 then overwrites with its own value.
        _mm_store_ss (outs[3] + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (3, 3, 3, 3)));
        _mm_store_ss (outs[2] + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (2, 2, 2, 2)));
        _mm_store_ss (outs[1] + i, _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
        _mm_store_ss (outs[0] + i, out);

        // p0 keeps this sample's phase, which becomes the previous phase after the step.
        p0 = p;
        const __m128 next = _mm_add_ps (p, increments);
        // Only lanes whose plain sum leaves 0..1 go through the scalar advanced for their wrap;
        // the rest keep the sum.
        const int wraps = _mm_movemask_ps (_mm_or_ps (_mm_cmpge_ps (next, one), _mm_cmplt_ps (next, _mm_setzero_ps()))) & active;
        if (wraps != 0)
        {
            phase.store (p);
            increment.store (increments);
            Quad advanced;
            advanced.store (next);
            for (int j = 0; j < count; ++j)
                if ((wraps >> j) & 1)
                    advanced.v[j] = LfoSteps::advanced (phase.v[j], increment.v[j]);
            p = advanced.load();
        }
        else
        {
            p = next;
        }
    }

    // With n = 0, every depth stays as it was.
    if constexpr (depthPerSample)
    {
        if (n > 0)
        {
            // The last sample's depths, as limited above.
            const auto u = (unsigned) (n - 1);
            for (int j = 0; j < count; ++j)
                if (lanes[j]->depthPercents != nullptr)
                    depthPercent.v[j] = LfoSteps::limited (depths[j][u], 0.0f, 100.0f);
        }
    }

    warbleA.store (A);
    warbleB.store (B);
    inFirst.store (first);
    inSecond.store (second);
    clock.store (wClock);
    from.store (wFrom);
    to.store (wTo);
    position.store (wPosition);
    last.store (out);
    phase.store (p);
    previous.store (p0);
    // Only the real lanes are written back: each Running copy gets the vector fields, and take
    // installs it.
    for (int j = 0; j < count; ++j)
    {
        Lfo& l = *lanes[j]->lfo;
        auto& s = states[j];
        s.warbleA = warbleA.v[j];
        s.warbleB = warbleB.v[j];
        s.warbleInFirstHalf = inFirst.v[j];
        s.warbleInSecondHalf = inSecond.v[j];
        s.wanderClock = clock.v[j];
        s.wanderFrom = from.v[j];
        s.wanderTo = to.v[j];
        s.wanderPosition = position.v[j];
        s.lastOutput = last.v[j];
        s.phase = phase.v[j];
        s.previousPhase = previous.v[j];
        l.take (s);

        if (lanes[j]->depthPercents != nullptr && n > 0)
        {
            // As the block call leaves it: the last sample's depth, set at once.
            l.depth.setCurrentAndTargetValue (depthPercent.v[j]);
            l.depthInUse = depthPercent.v[j];
            l.depthFactor = depthPercent.v[j] / 100.0f;
        }
        else
        {
            // Otherwise the depth caches are those held during the block, as nextValuesHeld leaves
            // them.
            l.depthInUse = held[j].depthNow;
            l.depthFactor = held[j].depthScale;
        }
    }
}
#endif

void LfoLanes::getNextValues (const Lane* lanes, int numLanes, int n) noexcept
{
    jassert (numLanes <= maxLanes);
    const Lane* together[maxLanes];
    int count = 0;
    int warbleCount = 0;
    bool depthPerSample = false;
    // Lanes past maxLanes are ignored; a lane that does not fit runs on its own at once.
    for (int j = 0; j < std::min (numLanes, maxLanes); ++j)
    {
        if (! fitsALane (lanes[j]))
        {
            runAlone (lanes[j], n);
            continue;
        }
        together[count++] = lanes + j;
        warbleCount += lanes[j].shape == 8 ? 1 : 0;
        depthPerSample = depthPerSample || lanes[j].depthPercents != nullptr;
    }

    // A lone oscillator runs faster on its own.
    if (count == 1)
        runAlone (*together[0], n);
    // With no lane, or only the one already run, nothing is left to run together.
    if (count < 2)
        return;

#if VOSTREL_STEREO_PAIR_SSE2
    // The template choice drops the warble work when no lane needs it, and the per-lane selects
    // when every lane is a warble.
    if (warbleCount == 0)
        depthPerSample ? runTogether<cosines, true> (together, count, n) : runTogether<cosines, false> (together, count, n);
    else if (warbleCount == count)
        depthPerSample ? runTogether<warbles, true> (together, count, n) : runTogether<warbles, false> (together, count, n);
    else
        depthPerSample ? runTogether<mixedShapes, true> (together, count, n)
                       : runTogether<mixedShapes, false> (together, count, n);
#else
    juce::ignoreUnused (warbleCount, depthPerSample); // fitsALane let no lane through
#endif
}
