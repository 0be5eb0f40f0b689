#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoBiquad.h"
#include "foundation/dsp/StereoPair.h"

/** Two float biquads in series on both channels of a stretch with fixed coefficients, then
    optionally a third, then a gain: exactly Vostrel::StereoBiquad of each section in turn and a
    multiplication, sample by sample. With SSE2 the first two sections share one register as a
    wavefront (while the first works on sample t the second works on sample t - 1), so neither
    waits for the other and each step costs about one section; a third runs in the same loop, so
    that its recursion overlaps theirs. Audio thread; the filters' states are taken and handed
    back. */
struct BiquadPairWavefront
{
    static void process (Vostrel::BiquadFilter<float>& first, Vostrel::BiquadFilter<float>& second, float* left, float* right,
                         int numSamples, float gain) noexcept
    {
        run<false> (first, second, second, left, right, numSamples, gain);
    }

    static void process (Vostrel::BiquadFilter<float>& first, Vostrel::BiquadFilter<float>& second,
                         Vostrel::BiquadFilter<float>& third, float* left, float* right, int numSamples, float gain) noexcept
    {
        run<true> (first, second, third, left, right, numSamples, gain);
    }

private:
    template <bool withThird>
    static void run (Vostrel::BiquadFilter<float>& first, Vostrel::BiquadFilter<float>& second,
                     Vostrel::BiquadFilter<float>& third, float* left, float* right, int numSamples, float gain) noexcept
    {
        if (numSamples <= 0)
            return;
#if VOSTREL_STEREO_PAIR_SSE2
        Vostrel::StereoBiquad<float> last (third);
        const auto a = first.getSnapshot(), b = second.getSnapshot();
        // Lanes: first section left and right, second section left and right.
        const __m128 b0 = _mm_setr_ps (a.b0, a.b0, b.b0, b.b0), b1 = _mm_setr_ps (a.b1, a.b1, b.b1, b.b1);
        const __m128 b2 = _mm_setr_ps (a.b2, a.b2, b.b2, b.b2), a1 = _mm_setr_ps (a.a1, a.a1, b.a1, b.a1);
        const __m128 a2 = _mm_setr_ps (a.a2, a.a2, b.a2, b.a2), g = _mm_set1_ps (gain);
        __m128 s1 = _mm_setr_ps (a.s1[0], a.s1[1], b.s1[0], b.s1[1]);
        __m128 s2 = _mm_setr_ps (a.s2[0], a.s2[1], b.s2[0], b.s2[1]);

        const auto input = [&] (int i) { return _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)); };
        const auto section = [&] (__m128 x) {
            const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
            s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
            s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
            return y;
        };
        const auto storeSecond = [&] (__m128 y, int i) {
            // The second section's lanes moved down, zeros above them.
            Vostrel::FloatPair out { _mm_movehl_ps (_mm_setzero_ps(), y) };
            if constexpr (withThird)
                out = last.process (out);
            (Vostrel::FloatPair { g } * out).store (left + i, right + i);
        };

        // The first sample through the first section alone: the second section's lanes keep
        // their state.
        __m128 keep1 = s1, keep2 = s2;
        __m128 y = section (input (0));
        s1 = _mm_shuffle_ps (s1, keep1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (s2, keep2, _MM_SHUFFLE (3, 2, 1, 0));

        for (int i = 1; i < numSamples; ++i)
        {
            y = section (_mm_movelh_ps (input (i), y));
            storeSecond (y, i - 1);
        }

        // The last sample through the second section alone.
        keep1 = s1;
        keep2 = s2;
        y = section (_mm_movelh_ps (y, y));
        s1 = _mm_shuffle_ps (keep1, s1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (keep2, s2, _MM_SHUFFLE (3, 2, 1, 0));
        storeSecond (y, numSamples - 1);

        alignas (16) float v1[4], v2[4];
        _mm_store_ps (v1, s1);
        _mm_store_ps (v2, s2);
        first.setState (v1[0], v1[1], v2[0], v2[1]);
        second.setState (v1[2], v1[3], v2[2], v2[3]);
        if constexpr (withThird)
            last.storeState (third);
#else
        Vostrel::StereoBiquad<float> one (first), two (second), three (third);
        const auto g = Vostrel::FloatPair::broadcast (gain);
        for (int i = 0; i < numSamples; ++i)
        {
            auto y = two.process (one.process (Vostrel::FloatPair::load (left + i, right + i)));
            if constexpr (withThird)
                y = three.process (y);
            (g * y).store (left + i, right + i);
        }
        one.storeState (first);
        two.storeState (second);
        if constexpr (withThird)
            three.storeState (third);
#endif
    }
};
