#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoBiquad.h"
#include "foundation/dsp/StereoPair.h"

#include <array>

/** A Pizza band's nine tone filters in series over a block of both channels while their
    coefficients stay fixed: a double high-pass, three float low-passes, a double low shelf and
    four float peaks, each double section taking a widened float and rounded back to float. Each
    section computes exactly what its processSample computes for each channel, in the same order.
    Audio thread; allocates nothing. */
class PizzaToneChain
{
public:
    using HighPass = Vostrel::TwoPoleHighPassFilter<double>;
    using LowPasses = std::array<Vostrel::TwoPoleLowPassFilter<float>, 3>;
    using Shelf = Vostrel::LowShelfFilter<double>;
    using Peaks = std::array<Vostrel::PeakFilter<float>, 4>;

    PizzaToneChain (HighPass& highPassFilter, LowPasses& lowPassFilters, Shelf& shelfFilter, Peaks& peakFilters) noexcept
        : highPass (highPassFilter),
          lowPasses (lowPassFilters),
          shelf (shelfFilter),
          peaks (peakFilters)
    {}

    /** Both channels in place. Nine sections in series take nine latencies per sample, so the
        block runs as a wavefront: at step t section k works on sample t - k, and the sections of
        one step, which do not wait for each other, share registers two float sections of both
        channels at a time. The triangles at the block's start and end run sample by sample. */
    void process (float* left, float* right, int numSamples) noexcept
    {
#if VOSTREL_STEREO_PAIR_SSE2
        if (numSamples >= numSections)
        {
            processWavefront (left, right, numSamples);
            return;
        }
#endif
        processInSeries (left, right, numSamples);
    }

    /** Sample by sample, both channels in one register per section. */
    void processInSeries (float* left, float* right, int numSamples) noexcept
    {
        Sections sections (*this);
        for (int i = 0; i < numSamples; ++i)
            sections.run (0, numSections - 1, Vostrel::FloatPair::load (left + i, right + i)).store (left + i, right + i);
        sections.storeState (*this);
    }

private:
    static constexpr int numSections = 9;

    /** Copies of the nine sections with both channels in one register each: section k is the
        high-pass (0), low-passes 0 to 2 (1 to 3), the shelf (4) or peaks 0 to 3 (5 to 8). */
    struct Sections
    {
        explicit Sections (const PizzaToneChain& chain) noexcept
            : hp (chain.highPass),
              lp { Vostrel::StereoBiquad<float> (chain.lowPasses[0]), Vostrel::StereoBiquad<float> (chain.lowPasses[1]),
                   Vostrel::StereoBiquad<float> (chain.lowPasses[2]) },
              ls (chain.shelf),
              pk { Vostrel::StereoBiquad<float> (chain.peaks[0]), Vostrel::StereoBiquad<float> (chain.peaks[1]),
                   Vostrel::StereoBiquad<float> (chain.peaks[2]), Vostrel::StereoBiquad<float> (chain.peaks[3]) }
        {}

        /** Sections first..last on one frame. */
        Vostrel::FloatPair run (int first, int last, Vostrel::FloatPair x) noexcept
        {
            using Vostrel::DoublePair;
            for (int k = first; k <= last; ++k)
            {
                if (k == 0)
                    x = hp.process (DoublePair::widen (x)).narrow();
                else if (k < 4)
                    x = lp[(size_t) (k - 1)].process (x);
                else if (k == 4)
                    x = ls.process (DoublePair::widen (x)).narrow();
                else
                    x = pk[(size_t) (k - 5)].process (x);
            }
            return x;
        }

        void storeState (PizzaToneChain& chain) const noexcept
        {
            hp.storeState (chain.highPass);
            for (size_t i = 0; i < lp.size(); ++i)
                lp[i].storeState (chain.lowPasses[i]);
            ls.storeState (chain.shelf);
            for (size_t i = 0; i < pk.size(); ++i)
                pk[i].storeState (chain.peaks[i]);
        }

        Vostrel::StereoBiquad<double> hp;
        std::array<Vostrel::StereoBiquad<float>, 3> lp;
        Vostrel::StereoBiquad<double> ls;
        std::array<Vostrel::StereoBiquad<float>, 4> pk;
    };

#if VOSTREL_STEREO_PAIR_SSE2
    void processWavefront (float* left, float* right, int n) noexcept
    {
        constexpr int last = numSections - 1;
        using Vostrel::FloatPair;

        // carry[k]: what section k - 1 gave for the frame section k takes next.
        FloatPair carry[numSections] {};
        {
            Sections sections (*this);
            for (int j = 0; j < last; ++j)
                carry[last - j] = sections.run (0, last - 1 - j, FloatPair::load (left + j, right + j));
            sections.storeState (*this);
        }

        // Registers: the high-pass, low-passes 0 and 1, low-pass 2 with peak 0, the shelf,
        // peaks 1 and 2, and peak 3 alone.
        Vostrel::StereoBiquad<double> hp (highPass), ls (shelf);
        Vostrel::BiquadSectionPair f0 (lowPasses[0], &lowPasses[1]);
        Vostrel::BiquadSectionPair f1 (lowPasses[2], &peaks[0]);
        Vostrel::BiquadSectionPair f2 (peaks[1], &peaks[2]);
        Vostrel::BiquadSectionPair f3 (peaks[3], nullptr);

        __m128 x0 = _mm_movelh_ps (carry[1].v, carry[2].v);
        __m128 x1 = _mm_movelh_ps (carry[3].v, carry[5].v);
        __m128d xs = _mm_cvtps_pd (carry[4].v);
        __m128 x2 = _mm_movelh_ps (carry[6].v, carry[7].v);
        __m128 x3 = _mm_movelh_ps (carry[8].v, _mm_setzero_ps());

        for (int t = last; t < n; ++t)
        {
            const __m128d xh = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t)));
            const __m128 yh = _mm_cvtpd_ps (hp.process ({ xh }).v);
            const __m128 y0 = f0.process (x0);
            const __m128 y1 = f1.process (x1);
            const __m128 ys = _mm_cvtpd_ps (ls.process ({ xs }).v);
            const __m128 y2 = f2.process (x2);
            const __m128 y3 = f3.process (x3);

            _mm_store_ss (left + t - last, y3);
            _mm_store_ss (right + t - last, _mm_shuffle_ps (y3, y3, _MM_SHUFFLE (1, 1, 1, 1)));

            // Each section takes next what the one before it gave in this step.
            x0 = _mm_movelh_ps (yh, y0);
            x1 = _mm_shuffle_ps (y0, ys, _MM_SHUFFLE (1, 0, 3, 2));
            xs = _mm_cvtps_pd (y1);
            x2 = _mm_shuffle_ps (y1, y2, _MM_SHUFFLE (1, 0, 3, 2));
            x3 = _mm_movehl_ps (_mm_setzero_ps(), y2);
        }

        hp.storeState (highPass);
        ls.storeState (shelf);
        f0.storeState (lowPasses[0], &lowPasses[1]);
        f1.storeState (lowPasses[2], &peaks[0]);
        f2.storeState (peaks[1], &peaks[2]);
        f3.storeState (peaks[3], nullptr);

        carry[1] = { x0 };
        carry[2] = { _mm_movehl_ps (x0, x0) };
        carry[3] = { x1 };
        carry[5] = { _mm_movehl_ps (x1, x1) };
        carry[4] = { _mm_cvtpd_ps (xs) };
        carry[6] = { x2 };
        carry[7] = { _mm_movehl_ps (x2, x2) };
        carry[8] = { x3 };

        // Frame n - k still has sections k..8 to go.
        Sections sections (*this);
        for (int k = last; k >= 1; --k)
            sections.run (k, last, carry[k]).store (left + n - k, right + n - k);
        sections.storeState (*this);
    }
#endif

    HighPass& highPass;
    LowPasses& lowPasses;
    Shelf& shelf;
    Peaks& peaks;
};
