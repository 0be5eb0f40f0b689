/*
 * Provides two value types that carry one left and one right sample through the same arithmetic.
 * The compiler's target picks the form: an SSE2 register when SSE2 is available, a pair of plain
 * scalars otherwise. Both forms have the same members: build from two values or from one, read
 * each side, and add, subtract or multiply lane by lane. FloatPair also loads and stores through
 * two separate pointers, and DoublePair widens from and narrows to FloatPair, so code written
 * against these members compiles unchanged under either form.
 */
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// SSE2 is assumed when GCC or Clang define __SSE2__, for every x64 MSVC build, and for 32-bit MSVC
// built with /arch:SSE2 or higher (_M_IX86_FP of 2 or more).
#define VOSTREL_STEREO_PAIR_SSE2 1
#include <emmintrin.h>
#else
// Defined as 0 rather than left undefined, so `#if VOSTREL_STEREO_PAIR_SSE2` elsewhere picks the
// scalar branches cleanly.
#define VOSTREL_STEREO_PAIR_SSE2 0
#endif

namespace Vostrel
{
/** The left and right sample of one frame, in one SSE2 register where there is one (two lanes
    used) and as two scalars elsewhere. Each operation is the same IEEE operation on each lane as
    the scalar code it replaces, so results are bit for bit those of the channel-by-channel form.
*/
struct FloatPair
{
#if VOSTREL_STEREO_PAIR_SSE2
    // Lane 0 holds the left sample and lane 1 the right; lanes 2 and 3 only ride along through the
    // arithmetic and are never read back by left, right or store.
    __m128 v;

    static FloatPair of (float left, float right) noexcept
    {
        // The unused upper lanes are set to zero rather than left undefined.
        return { _mm_setr_ps (left, right, 0.0f, 0.0f) };
    }
    static FloatPair broadcast (float x) noexcept
    {
        // All four lanes get x; only the first two are ever read.
        return { _mm_set1_ps (x) };
    }
    static FloatPair load (const float* left, const float* right) noexcept
    {
        // _mm_load_ss reads exactly one float from each pointer and zeroes the rest, and unpacklo
        // interleaves them into (left, right, 0, 0), so the two channels may live in separate
        // buffers at any alignment.
        return { _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right)) };
    }
    void store (float* left, float* right) const noexcept
    {
        _mm_store_ss (left, v);
        // The shuffle copies lane 1 into lane 0, because _mm_store_ss writes only lane 0.
        _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }
    float left() const noexcept
    {
        return _mm_cvtss_f32 (v);
    }
    float right() const noexcept
    {
        // Same move of lane 1 into lane 0, so _mm_cvtss_f32 can read it.
        return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    // Lane-wise, like the scalar branch's per-channel arithmetic: left only meets left and right
    // only meets right.
    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept
    {
        return { _mm_add_ps (a.v, b.v) };
    }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept
    {
        return { _mm_sub_ps (a.v, b.v) };
    }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept
    {
        return { _mm_mul_ps (a.v, b.v) };
    }
#else
    // Scalar fallback with the same members, so callers never test the macro themselves.
    float l, r;

    static FloatPair of (float left, float right) noexcept
    {
        return { left, right };
    }
    static FloatPair broadcast (float x) noexcept
    {
        return { x, x };
    }
    static FloatPair load (const float* left, const float* right) noexcept
    {
        return { *left, *right };
    }
    void store (float* left, float* right) const noexcept
    {
        *left = l;
        *right = r;
    }
    float left() const noexcept
    {
        return l;
    }
    float right() const noexcept
    {
        return r;
    }

    friend FloatPair operator+ (FloatPair a, FloatPair b) noexcept
    {
        return { a.l + b.l, a.r + b.r };
    }
    friend FloatPair operator- (FloatPair a, FloatPair b) noexcept
    {
        return { a.l - b.l, a.r - b.r };
    }
    friend FloatPair operator* (FloatPair a, FloatPair b) noexcept
    {
        return { a.l * b.l, a.r * b.r };
    }
#endif
};

/** Two doubles, one per channel; widened from and narrowed to FloatPair exactly as a float is
    widened to and rounded from a double. */
struct DoublePair
{
#if VOSTREL_STEREO_PAIR_SSE2
    // Lane 0 is left and lane 1 is right; unlike FloatPair, both lanes are used.
    __m128d v;

    static DoublePair of (double left, double right) noexcept
    {
        return { _mm_setr_pd (left, right) };
    }
    static DoublePair broadcast (double x) noexcept
    {
        return { _mm_set1_pd (x) };
    }
    static DoublePair widen (FloatPair x) noexcept
    {
        // _mm_cvtps_pd converts only the two low float lanes, the left and right samples, so
        // FloatPair's unused upper lanes are dropped.
        return { _mm_cvtps_pd (x.v) };
    }
    FloatPair narrow() const noexcept
    {
        // _mm_cvtpd_ps rounds each double to float and zeroes the upper two lanes, giving the same
        // layout that FloatPair::of builds.
        return { _mm_cvtpd_ps (v) };
    }
    double left() const noexcept
    {
        return _mm_cvtsd_f64 (v);
    }
    double right() const noexcept
    {
        // unpackhi moves the high double into the low lane, where _mm_cvtsd_f64 reads it.
        return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v));
    }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept
    {
        return { _mm_add_pd (a.v, b.v) };
    }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept
    {
        return { _mm_sub_pd (a.v, b.v) };
    }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept
    {
        return { _mm_mul_pd (a.v, b.v) };
    }
#else
    // Scalar fallback mirroring the SSE2 members one for one.
    double l, r;

    static DoublePair of (double left, double right) noexcept
    {
        return { left, right };
    }
    static DoublePair broadcast (double x) noexcept
    {
        return { x, x };
    }
    static DoublePair widen (FloatPair x) noexcept
    {
        return { (double) x.l, (double) x.r };
    }
    FloatPair narrow() const noexcept
    {
        return { (float) l, (float) r };
    }
    double left() const noexcept
    {
        return l;
    }
    double right() const noexcept
    {
        return r;
    }

    friend DoublePair operator+ (DoublePair a, DoublePair b) noexcept
    {
        return { a.l + b.l, a.r + b.r };
    }
    friend DoublePair operator- (DoublePair a, DoublePair b) noexcept
    {
        return { a.l - b.l, a.r - b.r };
    }
    friend DoublePair operator* (DoublePair a, DoublePair b) noexcept
    {
        return { a.l * b.l, a.r * b.r };
    }
#endif
};
} // namespace Vostrel
