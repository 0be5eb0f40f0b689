#pragma once

#include "foundation/dsp/StereoPair.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <type_traits>

namespace Vostrel
{
/** Second-order IIR section (transposed direct form II, two channels) whose subclasses turn
    frequency, Q and gain into Audio EQ Cookbook coefficients. A default filter is silent until
    setParameters has run. Owned by value by one engine and used on the audio thread only;
    setParameters is cheap and allocation-free, so owners may call it per sample while a ramp
    moves.
*/
template <typename T>
class BiquadFilter
{
    static_assert (std::is_floating_point_v<T>, "BiquadFilter runs on float or double samples");

public:
    BiquadFilter() = default;
    BiquadFilter (const BiquadFilter&) = default;
    BiquadFilter& operator= (const BiquadFilter&) = default;
    virtual ~BiquadFilter() = default;

    /** Stores the parameters the kind uses and recomputes the coefficients; the state is kept. */
    virtual void setParameters (T newFrequency, T newQ, T newGainDb) = 0;

    /** Stores the rate, recomputes the coefficients from the stored parameters and clears the
        state. A filter that has never had a positive Q keeps its (silent) coefficients instead
        of computing non-finite ones. */
    void prepare (T newSampleRate)
    {
        sampleRate = newSampleRate;

        if (q > T (0))
            setParameters (frequency, q, gain);

        reset();
    }

    /** One step of the recursion for channel 0 (left) or 1 (right). */
    T processSample (T x, int channel) noexcept
    {
        jassert (channel == 0 || channel == 1);
        const T y = b0 * x + s1[channel];
        s1[channel] = b1 * x - a1 * y + s2[channel];
        s2[channel] = b2 * x - a2 * y;
        return y;
    }

    /** Clears both channels' state; the coefficients stay. */
    void reset() noexcept
    {
        s1[0] = s1[1] = T (0);
        s2[0] = s2[1] = T (0);
    }

    /** The normalised coefficients and both channels' state, for loops that hold them in
        registers over many samples while the coefficients stay fixed (StereoBiquad). */
    struct Snapshot
    {
        T b0, b1, b2, a1, a2;
        T s1[2], s2[2];
    };

    Snapshot getSnapshot() const noexcept { return { b0, b1, b2, a1, a2, { s1[0], s1[1] }, { s2[0], s2[1] } }; }

    /** Takes back the state of both channels from such a loop. */
    void setState (T left1, T right1, T left2, T right2) noexcept
    {
        s1[0] = left1;
        s1[1] = right1;
        s2[0] = left2;
        s2[1] = right2;
    }

    /** cos(w0) and sin(w0) of one frequency at the filter's rate, as setParameters computes
        them: filters of one kind and rate that are set to the same frequency can share it. */
    struct Angle
    {
        T cosine, sine;
    };

protected:
    struct Terms
    {
        T cosine, alpha; // cos(w0) and sin(w0) / (2 q)
    };

    struct GainTerms
    {
        T cosine, alpha, amplitude;
    };

    /** Stores gain, frequency and q, then returns the cookbook terms with A (designTerms and
        amplitude) for the filters whose shape has a gain. */
    template <bool useFastApproximation>
    [[nodiscard]] GainTerms gainDesignTerms (T newFrequency, T newQ, T newGainDb) noexcept
    {
        return gainDesignTerms (newFrequency, newQ, newGainDb, angleOf<useFastApproximation> (newFrequency));
    }

    [[nodiscard]] GainTerms gainDesignTerms (T newFrequency, T newQ, T newGainDb, Angle angle) noexcept
    {
        gain = newGainDb;
        const auto [cs, alpha] = designTerms (newFrequency, newQ, angle);
        return { cs, alpha, amplitude() };
    }

    /** The cookbook shelf, high for side 1 and low for side -1: the low shelf's coefficients are
        the high shelf's with the cosine and the odd-order terms negated, which IEEE arithmetic
        does exactly, so both come out as their own formulas would give them. */
    void setShelfCoefficients (GainTerms t, T side) noexcept
    {
        const T A = t.amplitude, cs = side * t.cosine;
        const T beta = T (2) * std::sqrt (A) * t.alpha;

        setNormalisedCoefficients (A * ((A + T (1)) + (A - T (1)) * cs + beta),
                                   T (-2) * side * A * ((A - T (1)) + (A + T (1)) * cs),
                                   A * ((A + T (1)) + (A - T (1)) * cs - beta), (A + T (1)) - (A - T (1)) * cs + beta,
                                   T (2) * side * ((A - T (1)) - (A + T (1)) * cs), (A + T (1)) - (A - T (1)) * cs - beta);
    }

    /** Stores frequency and q, then returns the cookbook terms of w0 = 2 pi f / fs, with the
        framework's Pade sine and cosine when asked. Close to Nyquist the approximated cosine
        leaves [-1, 1] (at 15950 Hz and 32 kHz it reads -1.0000224), which puts a pole outside
        the unit circle; there the exact pair is used. */
    template <bool useFastApproximation>
    [[nodiscard]] Terms designTerms (T newFrequency, T newQ) noexcept
    {
        return designTerms (newFrequency, newQ, angleOf<useFastApproximation> (newFrequency));
    }

    /** The same from an angle already computed for this frequency at this rate. */
    [[nodiscard]] Terms designTerms (T newFrequency, T newQ, Angle angle) noexcept
    {
        storeFrequencyAndQ (newFrequency, newQ);
        return { angle.cosine, angle.sine / (T (2) * q) };
    }

    void storeFrequencyAndQ (T newFrequency, T newQ) noexcept
    {
        frequency = newFrequency;
        q = newQ;
    }

    /** Stores coefficients already divided by their a0. */
    void storeNormalisedCoefficients (T nb0, T nb1, T nb2, T na1, T na2) noexcept
    {
        b0 = nb0;
        b1 = nb1;
        b2 = nb2;
        a0 = T (1);
        a1 = na1;
        a2 = na2;
    }

    template <bool useFastApproximation>
    [[nodiscard]] Angle angleOf (T newFrequency) const noexcept
    {
        const T w0 = juce::MathConstants<T>::twoPi * newFrequency / sampleRate;

        if constexpr (useFastApproximation)
        {
            const T cosine = juce::dsp::FastMathApproximations::cos (w0);
            if (cosine > T (-1) && cosine < T (1))
                return { cosine, juce::dsp::FastMathApproximations::sin (w0) };
        }

        return { std::cos (w0), std::sin (w0) };
    }

    /** A = 10^(gain / 40), as 2^(gain * log2(10) / 40). */
    T amplitude() const noexcept { return std::exp2 (gain * T (3.321928094887362347870319429489390175864831393) / T (40)); }

    /** Stores the cookbook coefficients divided by their a0. */
    void setNormalisedCoefficients (T nb0, T nb1, T nb2, T na0, T na1, T na2) noexcept
    {
        b0 = nb0 / na0;
        b1 = nb1 / na0;
        b2 = nb2 / na0;
        a0 = T (1);
        a1 = na1 / na0;
        a2 = na2 / na0;
    }

private:
    T sampleRate = T (44100);
    T frequency = T (0);
    T q = T (0);
    T gain = T (0);
    T b0 = T (0), b1 = T (0), b2 = T (0);
    T a0 = T (1);
    T a1 = T (0), a2 = T (0);
    T s1[2] = { T (0), T (0) };
    T s2[2] = { T (0), T (0) };
};

/** Peaking EQ: gain in dB at the centre frequency, bandwidth set by Q. The float instance
    uses the fast sine and cosine. */
template <typename T>
class PeakFilter final : public BiquadFilter<T>
{
public:
    void setParameters (T newFrequency, T newQ, T newGainDb) override
    {
        const auto [cs, alpha, A] = this->template gainDesignTerms<std::is_same_v<T, float>> (newFrequency, newQ, newGainDb);

        this->setNormalisedCoefficients (T (1) + alpha * A, T (-2) * cs, T (1) - alpha * A, T (1) + alpha / A, T (-2) * cs,
                                         T (1) - alpha / A);
    }
};

/** Low shelf with the cookbook's Q form of alpha (small Q gives a very gentle shelf); exact
    sine and cosine in both precisions. */
template <typename T>
class LowShelfFilter final : public BiquadFilter<T>
{
public:
    void setParameters (T newFrequency, T newQ, T newGainDb) override
    {
        this->setShelfCoefficients (this->template gainDesignTerms<false> (newFrequency, newQ, newGainDb), T (-1));
    }
};

/** High shelf with the cookbook's Q form of alpha; fast sine and cosine in float. */
template <typename T>
class HighShelfFilter final : public BiquadFilter<T>
{
public:
    void setParameters (T newFrequency, T newQ, T newGainDb) override
    {
        setParameters (newFrequency, newQ, newGainDb, angleFor (newFrequency));
    }

    /** The angle setParameters uses for a frequency: for an owner that moves only the gain of a
        shelf at a fixed frequency, to compute once. */
    typename BiquadFilter<T>::Angle angleFor (T newFrequency) const noexcept
    {
        return this->template angleOf<std::is_same_v<T, float>> (newFrequency);
    }

    /** setParameters with the angle of newFrequency from angleFor: the same coefficients. */
    void setParameters (T newFrequency, T newQ, T newGainDb, typename BiquadFilter<T>::Angle angle) noexcept
    {
        this->setShelfCoefficients (this->gainDesignTerms (newFrequency, newQ, newGainDb, angle), T (1));
    }
};

/** Second-order high-pass with exact sine and cosine; the gain argument is ignored and the
    stored gain kept. */
template <typename T>
class TwoPoleHighPassFilter final : public BiquadFilter<T>
{
public:
    void setParameters (T newFrequency, T newQ, T /*gainDb*/) override
    {
        const auto [cs, alpha] = this->template designTerms<false> (newFrequency, newQ);

        this->setNormalisedCoefficients ((T (1) + cs) / T (2), -(T (1) + cs), (T (1) + cs) / T (2), T (1) + alpha, T (-2) * cs,
                                         T (1) - alpha);
    }
};

/** Second-order low-pass, fast sine and cosine in float; the gain argument is ignored and the
    stored gain kept. */
template <typename T>
class TwoPoleLowPassFilter final : public BiquadFilter<T>
{
public:
    void setParameters (T newFrequency, T newQ, T /*gainDb*/) override
    {
        setParameters (newFrequency, newQ, angleFor (newFrequency));
    }

    /** The angle setParameters uses for a frequency, to be computed once for several low-passes
        of this rate. */
    typename BiquadFilter<T>::Angle angleFor (T newFrequency) const noexcept
    {
        return this->template angleOf<std::is_same_v<T, float>> (newFrequency);
    }

    /** setParameters with the angle of newFrequency from angleFor: the same coefficients. */
    void setParameters (T newFrequency, T newQ, typename BiquadFilter<T>::Angle angle) noexcept
    {
        const auto [cs, alpha] = this->designTerms (newFrequency, newQ, angle);

        this->setNormalisedCoefficients ((T (1) - cs) / T (2), T (1) - cs, (T (1) - cs) / T (2), T (1) + alpha, T (-2) * cs,
                                         T (1) - alpha);
    }

    /** Two low-passes of one rate set to one frequency, each with its own Q: what their
        setParameters with the shared angle computes, with the two designs' divisions side by side
        in SSE2 lanes (each lane the same IEEE division). */
    static void setParametersPair (TwoPoleLowPassFilter& first, T firstQ, TwoPoleLowPassFilter& second, T secondQ, T newFrequency,
                                   typename BiquadFilter<T>::Angle angle) noexcept
    {
#if VOSTREL_STEREO_PAIR_SSE2
        if constexpr (std::is_same_v<T, float>)
        {
            const float cs = angle.cosine;
            first.storeFrequencyAndQ (newFrequency, firstQ);
            second.storeFrequencyAndQ (newFrequency, secondQ);

            const __m128 one = _mm_set1_ps (1.0f);
            const __m128 alpha = _mm_div_ps (_mm_set1_ps (angle.sine), _mm_setr_ps (2.0f * firstQ, 2.0f * secondQ, 1.0f, 1.0f));
            const __m128 na0 = _mm_add_ps (one, alpha);
            const __m128 numerators = _mm_setr_ps ((1.0f - cs) / 2.0f, 1.0f - cs, (1.0f - cs) / 2.0f, -2.0f * cs);

            alignas (16) float a[4], b[4], lastTerms[4];
            _mm_store_ps (a, _mm_div_ps (numerators, _mm_shuffle_ps (na0, na0, _MM_SHUFFLE (0, 0, 0, 0))));
            _mm_store_ps (b, _mm_div_ps (numerators, _mm_shuffle_ps (na0, na0, _MM_SHUFFLE (1, 1, 1, 1))));
            _mm_store_ps (lastTerms, _mm_div_ps (_mm_sub_ps (one, alpha), na0));

            first.storeNormalisedCoefficients (a[0], a[1], a[2], a[3], lastTerms[0]);
            second.storeNormalisedCoefficients (b[0], b[1], b[2], b[3], lastTerms[1]);
            return;
        }
#endif
        first.setParameters (newFrequency, firstQ, angle);
        second.setParameters (newFrequency, secondQ, angle);
    }
};
} // namespace Vostrel
