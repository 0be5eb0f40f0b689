#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoPair.h"

#include <type_traits>

namespace Vostrel
{
/** A copy of one BiquadFilter's coefficients and state with both channels in one register, for
    loops over a block while the coefficients stay fixed. It computes exactly what the filter's
    processSample computes for channel 0 and channel 1, in the same order; storeState hands the
    state back to the filter at the end of the loop.
*/
template <typename T>
class StereoBiquad
{
public:
    using Pair = std::conditional_t<std::is_same_v<T, float>, FloatPair, DoublePair>;

    explicit StereoBiquad (const BiquadFilter<T>& filter) noexcept
    {
        const auto s = filter.getSnapshot();
        b0 = Pair::broadcast (s.b0);
        b1 = Pair::broadcast (s.b1);
        b2 = Pair::broadcast (s.b2);
        a1 = Pair::broadcast (s.a1);
        a2 = Pair::broadcast (s.a2);
        s1 = Pair::of (s.s1[0], s.s1[1]);
        s2 = Pair::of (s.s2[0], s.s2[1]);
    }

    Pair process (Pair x) noexcept
    {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void storeState (BiquadFilter<T>& filter) const noexcept { filter.setState (s1.left(), s1.right(), s2.left(), s2.right()); }

private:
    Pair b0, b1, b2, a1, a2, s1, s2;
};

#if VOSTREL_STEREO_PAIR_SSE2
/** Two float biquads with both channels of each in one SSE2 register (lanes: the first section's
    left and right, then the second's), for cascades run as a wavefront, where the second section
    works on an earlier sample than the first and neither waits for the other. process is each
    section's own recursion on its lanes, so each computes exactly what StereoBiquad computes for
    it. Without a second section its lanes hold zero coefficients and state. */
class BiquadSectionPair
{
public:
    BiquadSectionPair (const BiquadFilter<float>& first, const BiquadFilter<float>* second) noexcept
    {
        const auto s = first.getSnapshot();
        BiquadFilter<float>::Snapshot t {};
        if (second != nullptr)
            t = second->getSnapshot();
        const auto two = [] (float x, float y) { return _mm_setr_ps (x, x, y, y); };
        b0 = two (s.b0, t.b0);
        b1 = two (s.b1, t.b1);
        b2 = two (s.b2, t.b2);
        a1 = two (s.a1, t.a1);
        a2 = two (s.a2, t.a2);
        s1 = _mm_setr_ps (s.s1[0], s.s1[1], t.s1[0], t.s1[1]);
        s2 = _mm_setr_ps (s.s2[0], s.s2[1], t.s2[0], t.s2[1]);
    }

    __m128 process (__m128 x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }

    /** process for one section alone (the first on the wavefront's first sample, the second on
        its last): the other keeps its state, and the result's lanes of the other mean nothing. */
    template <int section>
    __m128 processOnly (__m128 x) noexcept
    {
        static_assert (section == 0 || section == 1);
        const __m128 keep1 = s1, keep2 = s2;
        const __m128 y = process (x);
        const auto merge = [] (__m128 now, __m128 kept) {
            // Lanes 0-1 belong to the first section, 2-3 to the second.
            if constexpr (section == 0)
                return _mm_shuffle_ps (now, kept, _MM_SHUFFLE (3, 2, 1, 0));
            else
                return _mm_shuffle_ps (kept, now, _MM_SHUFFLE (3, 2, 1, 0));
        };
        s1 = merge (s1, keep1);
        s2 = merge (s2, keep2);
        return y;
    }

    void storeState (BiquadFilter<float>& first, BiquadFilter<float>* second) const noexcept
    {
        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1);
        _mm_store_ps (v2, s2);
        first.setState (v1[0], v1[1], v2[0], v2[1]);
        if (second != nullptr)
            second->setState (v1[2], v1[3], v2[2], v2[3]);
    }

private:
    __m128 b0, b1, b2, a1, a2, s1, s2;
};
#endif
} // namespace Vostrel
