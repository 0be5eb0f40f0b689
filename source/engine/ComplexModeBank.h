#pragma once

#include "foundation/dsp/StereoPair.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Eight complex one-pole modes that together form a fixed continuous-time low-pass near 20 kHz
    (poles fixed in Hz, so the band limit does not move with the sample rate). A step inserted at
    a fractional instant of a sample enters the output band-limited: the modes' responses to it
    are read from a 128-row phasor table with linear interpolation.

    Built (allocating) in its owner's prepare; addStep, advance and output run on the audio
    thread. Complex values are kept as separate real and imaginary arrays so the eight modes
    stay in vector registers; every product is the plain single-precision complex product. */
class ComplexModeBank
{
public:
    static constexpr int numModes = 8;

    struct ModeValues
    {
        std::array<float, numModes> re {}, im {};
    };

    explicit ComplexModeBank (float sampleRate);

    /** Adds a step of the given height that happened fraction (0 inclusive .. 1 exclusive) of a
        sample ago: state_k += height x (phasor(fraction) x c_k). */
    void addStep (float height, float fraction) noexcept { addStep (state, height, fraction); }

    /** A step at the present instant (fraction 0, whose phasor is exactly 1). */
    void addStepNow (float height) noexcept { addStepNow (state, height); }

    /** One sample of decay and rotation of every mode. */
    void advance() noexcept { advance (state); }

    /** The real parts of the states added in mode order, starting from start. */
    float outputPlus (float start) const noexcept { return outputPlus (state, start); }

    /** The sum of the real parts of the eight states. */
    float output() const noexcept { return outputPlus (state, 0.0f); }

    // The same operations on a state held elsewhere (a copy in the caller's locals for the
    // length of a block, which the compiler can keep in registers).
    void addStep (ModeValues& s, float height, float fraction) const noexcept
    {
        ModeValues product;
        stepProduct (fraction, product);
        addProduct (s, product, height);
    }

    void addStepNow (ModeValues& s, float height) const noexcept { addProduct (s, stepWeight, height); }

    void advance (ModeValues& s) const noexcept { rotate (s, phasorTable[resolution]); }

    /** The interpolated phasor times the step weight of every mode for a step fraction of a
        sample ago: the part of addStep that does not depend on the height, for channels whose
        steps fall at the same instant. */
    void stepProduct (float fraction, ModeValues& product) const noexcept
    {
        const float x = fraction * (float) resolution;
        // A fraction just below 1 can round to x = resolution; row resolution - 1 with f = 1
        // then reads the last row exactly instead of one past the table.
        const auto n = std::min ((std::size_t) x, (std::size_t) resolution - 1);
        const float f = x - (float) n;
        const auto& r0 = phasorTable[n];
        const auto& r1 = phasorTable[n + 1];

        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            const float pr = r0.re[k] + f * (r1.re[k] - r0.re[k]);
            const float pi = r0.im[k] + f * (r1.im[k] - r0.im[k]);
            product.re[k] = pr * stepWeight.re[k] - pi * stepWeight.im[k];
            product.im[k] = pr * stepWeight.im[k] + pi * stepWeight.re[k];
        }
    }

    /** state += height x product, the last step of addStep. */
    static void addProduct (ModeValues& s, const ModeValues& product, float height) noexcept
    {
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            s.re[k] += height * product.re[k];
            s.im[k] += height * product.im[k];
        }
    }

    /** One sample's decay and rotation by r (the last phasor row), as advance. */
    static void rotate (ModeValues& s, const ModeValues& r) noexcept
    {
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            const float re = s.re[k], im = s.im[k];
            s.re[k] = re * r.re[k] - im * r.im[k];
            s.im[k] = re * r.im[k] + im * r.re[k];
        }
    }

    static float outputPlus (const ModeValues& s, float start) noexcept
    {
        float sum = start;
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
            sum += s.re[k];
        return sum;
    }

#if VOSTREL_STEREO_PAIR_SSE2
    /** A state in four SSE2 registers (real and imaginary parts of modes 0-3 and 4-7), for a
        loop that keeps it out of memory; every lane does the operation of the scalar forms
        above, so the results are theirs bit for bit. */
    struct Lanes
    {
        __m128 re0, re1, im0, im1;
    };

    static Lanes load (const ModeValues& v) noexcept
    {
        return { _mm_loadu_ps (v.re.data()), _mm_loadu_ps (v.re.data() + 4), _mm_loadu_ps (v.im.data()),
                 _mm_loadu_ps (v.im.data() + 4) };
    }

    static void store (const Lanes& s, ModeValues& v) noexcept
    {
        _mm_storeu_ps (v.re.data(), s.re0);
        _mm_storeu_ps (v.re.data() + 4, s.re1);
        _mm_storeu_ps (v.im.data(), s.im0);
        _mm_storeu_ps (v.im.data() + 4, s.im1);
    }

    void addStep (Lanes& s, float height, float fraction) const noexcept
    {
        Lanes product;
        stepProduct (fraction, product);
        addProduct (s, product, height);
    }

    void stepProduct (float fraction, Lanes& product) const noexcept
    {
        const float x = fraction * (float) resolution;
        const auto n = std::min ((std::size_t) x, (std::size_t) resolution - 1);
        const auto f = _mm_set1_ps (x - (float) n);
        const auto r0 = load (phasorTable[n]), r1 = load (phasorTable[n + 1]), w = load (stepWeight);
        const auto half = [&] (__m128& re, __m128& im, __m128 a0, __m128 a1, __m128 b0, __m128 b1, __m128 wr, __m128 wi) {
            const auto pr = _mm_add_ps (a0, _mm_mul_ps (f, _mm_sub_ps (a1, a0)));
            const auto pi = _mm_add_ps (b0, _mm_mul_ps (f, _mm_sub_ps (b1, b0)));
            re = _mm_sub_ps (_mm_mul_ps (pr, wr), _mm_mul_ps (pi, wi));
            im = _mm_add_ps (_mm_mul_ps (pr, wi), _mm_mul_ps (pi, wr));
        };
        half (product.re0, product.im0, r0.re0, r1.re0, r0.im0, r1.im0, w.re0, w.im0);
        half (product.re1, product.im1, r0.re1, r1.re1, r0.im1, r1.im1, w.re1, w.im1);
    }

    static void addProduct (Lanes& s, const Lanes& product, float height) noexcept
    {
        const auto h = _mm_set1_ps (height);
        s.re0 = _mm_add_ps (s.re0, _mm_mul_ps (h, product.re0));
        s.re1 = _mm_add_ps (s.re1, _mm_mul_ps (h, product.re1));
        s.im0 = _mm_add_ps (s.im0, _mm_mul_ps (h, product.im0));
        s.im1 = _mm_add_ps (s.im1, _mm_mul_ps (h, product.im1));
    }

    void addStepNow (Lanes& s, float height) const noexcept
    {
        addProduct (s, load (stepWeight), height);
    }

    void advance (Lanes& s) const noexcept
    {
        rotate (s, load (phasorTable[resolution]));
    }

    static void rotate (Lanes& s, const Lanes& r) noexcept
    {
        const auto re0 = s.re0, re1 = s.re1, im0 = s.im0, im1 = s.im1;
        s.re0 = _mm_sub_ps (_mm_mul_ps (re0, r.re0), _mm_mul_ps (im0, r.im0));
        s.re1 = _mm_sub_ps (_mm_mul_ps (re1, r.re1), _mm_mul_ps (im1, r.im1));
        s.im0 = _mm_add_ps (_mm_mul_ps (re0, r.im0), _mm_mul_ps (im0, r.re0));
        s.im1 = _mm_add_ps (_mm_mul_ps (re1, r.im1), _mm_mul_ps (im1, r.re1));
    }

    /** The real parts added one by one in mode order, starting from start. */
    static float outputPlus (const Lanes& s, float start) noexcept
    {
        alignas (16) float re[numModes];
        _mm_store_ps (re, s.re0);
        _mm_store_ps (re + 4, s.re1);
        float sum = start;
        for (float x : re)
            sum += x;
        return sum;
    }

    /** outputPlus of four states at once: lane j is state j's sum from starts lane j, the same
        additions in the same order. */
    static __m128 outputsPlus (const Lanes& a, const Lanes& b, const Lanes& c, const Lanes& d, __m128 starts) noexcept
    {
        __m128 m0 = a.re0, m1 = b.re0, m2 = c.re0, m3 = d.re0;
        __m128 m4 = a.re1, m5 = b.re1, m6 = c.re1, m7 = d.re1;
        _MM_TRANSPOSE4_PS (m0, m1, m2, m3);
        _MM_TRANSPOSE4_PS (m4, m5, m6, m7);
        __m128 sum = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (starts, m0), m1), m2), m3);
        return _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (sum, m4), m5), m6), m7);
    }
#else
    /** Without a vector unit a state in "lanes" is the plain arrays. */
    using Lanes = ModeValues;
    static Lanes load (const ModeValues& v) noexcept
    {
        return v;
    }
    static void store (const Lanes& s, ModeValues& v) noexcept
    {
        v = s;
    }
#endif

    /** Zeroes the state; tables and weights stay. */
    void clear() noexcept
    {
        state = {};
    }

    const ModeValues& getStepWeights() const noexcept
    {
        return stepWeight;
    }
    const ModeValues& getPhasorRow (std::size_t row) const noexcept
    {
        return phasorTable[row];
    }

    ModeValues state;
    ModeValues stepWeight;
    std::uint64_t resolution = 127;
    std::vector<ModeValues> phasorTable;
};
