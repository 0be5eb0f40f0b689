#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoPair.h"

#include <algorithm>
#include <array>

/** Equal two-pole low-pass sections in series on up to two channels, as the reducer's pre-filter.
    One design serves every section, so a moving cutoff costs one design per sample instead of one
    per section; the coefficients and the recursion are those of Vostrel::TwoPoleLowPassFilter<float>,
    bit for bit. The caller keeps a copy of the state in locals for the length of a block. */
template <int numSections>
class PreFilterCascade
{
public:
    struct Coefficients
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    struct ChannelState
    {
        std::array<float, (size_t) numSections> s1 {}, s2 {};
    };

    void prepare (float sampleRate)
    {
        design.prepare (sampleRate);
        reset();
    }

    void reset() noexcept { state = {}; }

    void setCutoff (float hz, float q) noexcept { design.setParameters (hz, q, 0.0f); }

    const Coefficients& coefficients() const noexcept { return design.coefficients; }

    /** One sample of one channel through every section. */
    static float processSample (const Coefficients& k, ChannelState& s, float x) noexcept
    {
        for (int i = 0; i < numSections; ++i)
        {
            const float y = k.b0 * x + s.s1[(size_t) i];
            s.s1[(size_t) i] = k.b1 * x - k.a1 * y + s.s2[(size_t) i];
            s.s2[(size_t) i] = k.b2 * x - k.a2 * y;
            x = y;
        }
        return x;
    }

    /** Both channels of a block through every section, in place, the same as processSample
        on each sample of each channel. Run as a wavefront: at step t section k works on sample
        t - k, so within a step no section waits for another and two sections of both channels
        share one register; the triangles at the start and end of the block run one section and
        channel at a time. */
    static void processStereo (const Coefficients& k, ChannelState& left, ChannelState& right, float* l, float* r, int n) noexcept
    {
        // carry[s][c]: the output of section s - 1 waiting to enter section s.
        float carry[(size_t) numSections][2] {};
        ChannelState* states[2] { &left, &right };
        float* samples[2] { l, r };

        const auto step = [&] (int t, int lowest, int highest) {
            for (int s = highest; s >= lowest; --s)
                for (int c = 0; c < 2; ++c)
                {
                    auto& st = *states[c];
                    const float x = s == 0 ? samples[c][t] : carry[s][c];
                    const auto i = (size_t) s;
                    const float y = k.b0 * x + st.s1[i];
                    st.s1[i] = k.b1 * x - k.a1 * y + st.s2[i];
                    st.s2[i] = k.b2 * x - k.a2 * y;
                    if (s == numSections - 1)
                        samples[c][t - s] = y;
                    else
                        carry[s + 1][c] = y;
                }
        };

        const int last = numSections - 1;
        const int full = std::max (last, 0);
        int t = 0;
        for (; t < std::min (full, n + last); ++t)
            step (t, std::max (0, t - n + 1), std::min (last, t));
        if constexpr (wavefront)
            if (t < n)
                t = runWavefront (k, left, right, l, r, carry, t, n);
        for (; t < n + last; ++t)
            step (t, std::max (0, t - n + 1), std::min (last, t));
    }

    std::array<ChannelState, 2> state {};

private:
#if VOSTREL_STEREO_PAIR_SSE2
    static constexpr bool wavefront = numSections % 2 == 0;
#else
    static constexpr bool wavefront = false;
#endif

    /** Steps from..n - 1, where every section has a sample: register j holds sections 2j and
        2j + 1, left and right. Returns n. */
    static int runWavefront (const Coefficients& k, ChannelState& left, ChannelState& right, float* l, float* r,
                             float (&carry)[(size_t) numSections][2], int from, int n) noexcept
    {
#if VOSTREL_STEREO_PAIR_SSE2
        constexpr int pairs = numSections / 2;
        const __m128 b0 = _mm_set1_ps (k.b0), b1 = _mm_set1_ps (k.b1), b2 = _mm_set1_ps (k.b2);
        const __m128 a1 = _mm_set1_ps (k.a1), a2 = _mm_set1_ps (k.a2);
        __m128 s1[(size_t) pairs], s2[(size_t) pairs], x[(size_t) pairs], y[(size_t) pairs];
        for (int j = 0; j < pairs; ++j)
        {
            const auto lo = (size_t) (2 * j), hi = lo + 1;
            s1[j] = _mm_setr_ps (left.s1[lo], right.s1[lo], left.s1[hi], right.s1[hi]);
            s2[j] = _mm_setr_ps (left.s2[lo], right.s2[lo], left.s2[hi], right.s2[hi]);
            x[j] = _mm_setr_ps (carry[2 * j][0], carry[2 * j][1], carry[2 * j + 1][0], carry[2 * j + 1][1]);
        }

        for (int t = from; t < n; ++t)
        {
            const __m128 input = _mm_unpacklo_ps (_mm_load_ss (l + t), _mm_load_ss (r + t));
            x[0] = _mm_shuffle_ps (input, x[0], _MM_SHUFFLE (3, 2, 1, 0));
            for (int j = 0; j < pairs; ++j)
            {
                y[j] = _mm_add_ps (_mm_mul_ps (b0, x[j]), s1[j]);
                s1[j] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x[j]), _mm_mul_ps (a1, y[j])), s2[j]);
                s2[j] = _mm_sub_ps (_mm_mul_ps (b2, x[j]), _mm_mul_ps (a2, y[j]));
            }
            const __m128 out = _mm_movehl_ps (y[pairs - 1], y[pairs - 1]);
            _mm_store_ss (l + t - (numSections - 1), out);
            _mm_store_ss (r + t - (numSections - 1), _mm_shuffle_ps (out, out, _MM_SHUFFLE (1, 1, 1, 1)));
            // Next step: each section takes what the one before it gave in this step.
            x[0] = _mm_movelh_ps (x[0], y[0]);
            for (int j = pairs - 1; j > 0; --j)
                x[j] = _mm_shuffle_ps (y[j - 1], y[j], _MM_SHUFFLE (1, 0, 3, 2));
        }

        for (int j = 0; j < pairs; ++j)
        {
            alignas (16) float v1[4], v2[4], vx[4];
            _mm_store_ps (v1, s1[j]);
            _mm_store_ps (v2, s2[j]);
            _mm_store_ps (vx, x[j]);
            const auto lo = (size_t) (2 * j), hi = lo + 1;
            left.s1[lo] = v1[0], right.s1[lo] = v1[1], left.s1[hi] = v1[2], right.s1[hi] = v1[3];
            left.s2[lo] = v2[0], right.s2[lo] = v2[1], left.s2[hi] = v2[2], right.s2[hi] = v2[3];
            if (j > 0)
                carry[2 * j][0] = vx[0], carry[2 * j][1] = vx[1];
            carry[2 * j + 1][0] = vx[2], carry[2 * j + 1][1] = vx[3];
        }
#else
        juce::ignoreUnused (k, left, right, l, r, carry, from);
#endif
        return n;
    }

    class Design final : public Vostrel::BiquadFilter<float>
    {
    public:
        void setParameters (float newFrequency, float newQ, float /*gainDb*/) override
        {
            const auto [cs, alpha] = designTerms<true> (newFrequency, newQ);
            const float nb0 = (1.0f - cs) / 2.0f, nb1 = 1.0f - cs, na0 = 1.0f + alpha;
            coefficients = { nb0 / na0, nb1 / na0, nb0 / na0, (-2.0f * cs) / na0, (1.0f - alpha) / na0 };
        }

        Coefficients coefficients;
    };

    Design design;
};
