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
        Vostrel::BiquadSectionPair pair (first, &second);
        const auto g = Vostrel::FloatPair::broadcast (gain);

        const auto input = [&] (int i) { return _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)); };
        const auto storeSecond = [&] (__m128 y, int i) {
            // The second section's lanes moved down, zeros above them.
            Vostrel::FloatPair out { _mm_movehl_ps (_mm_setzero_ps(), y) };
            if constexpr (withThird)
                out = last.process (out);
            (g * out).store (left + i, right + i);
        };

        __m128 y = pair.template processOnly<0> (input (0));
        for (int i = 1; i < numSamples; ++i)
        {
            y = pair.process (_mm_movelh_ps (input (i), y));
            storeSecond (y, i - 1);
        }
        storeSecond (pair.template processOnly<1> (_mm_movelh_ps (y, y)), numSamples - 1);

        pair.storeState (first, &second);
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
