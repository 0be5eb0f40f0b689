/*
 * Filters a stereo block through a high shelf whose gain follows a per-sample array, designing its
 * coefficients four gains at a time. process walks the block in chunks of 64 samples. For each
 * chunk it first designs, into one array per coefficient, every group of four whose gains differ
 * from the gain before them. It then runs a transposed direct form II biquad over left and right
 * together, switching coefficients at each sample whose gain changed. The shelf object supplies
 * the starting coefficients and state and receives the final ones, and lastGainDb carries the
 * current gain from block to block.
 */
#include "engine/GainDrivenShelf.h"

#include "foundation/dsp/StereoPair.h"

#include <algorithm>
#include <cmath>

void GainDrivenShelf::designFour (const float* gainsDb, float hz, float q, Shelf::Angle angle, FourCoefficients out) noexcept
{
    // The terms of the shelf's design in the order its setParameters computes them.
    constexpr auto log2Of10 = (float) 3.321928094887362347870319429489390175864831393;
    // alpha is the design's bandwidth term sin / (2q): with q = 0.707 and a sine of 0.5 it is
    // about 0.354.
    const float cs = angle.cosine, alpha = angle.sine / (2.0f * q);
#if VOSTREL_STEREO_PAIR_SSE2
    juce::ignoreUnused (hz);
    alignas (16) float amplitude[4];
    // Each lane becomes gainDb x log2(10) / 40, so the exp2 below gives 10^(gainDb/40): 6 dB gives
    // 0.498 and an amplitude of about 1.413.
    _mm_store_ps (amplitude, _mm_div_ps (_mm_mul_ps (_mm_loadu_ps (gainsDb), _mm_set1_ps (log2Of10)), _mm_set1_ps (40.0f)));
    for (auto& a : amplitude)
        a = std::exp2 (a);

    const __m128 A = _mm_load_ps (amplitude), one = _mm_set1_ps (1.0f), two = _mm_set1_ps (2.0f), cosine = _mm_set1_ps (cs);
    // beta = 2 sqrt(A) alpha is added to and taken from the two sums to form the outer numerator
    // and denominator terms.
    const __m128 beta = _mm_mul_ps (_mm_mul_ps (two, _mm_sqrt_ps (A)), _mm_set1_ps (alpha));
    const __m128 plus = _mm_add_ps (A, one), minus = _mm_sub_ps (A, one);
    const __m128 top = _mm_add_ps (plus, _mm_mul_ps (minus, cosine)), bottom = _mm_sub_ps (plus, _mm_mul_ps (minus, cosine));
    const __m128 na0 = _mm_add_ps (bottom, beta);
    const __m128 nb0 = _mm_mul_ps (A, _mm_add_ps (top, beta));
    const __m128 nb1 = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (-2.0f), A), _mm_add_ps (minus, _mm_mul_ps (plus, cosine)));
    const __m128 nb2 = _mm_mul_ps (A, _mm_sub_ps (top, beta));
    const __m128 na1 = _mm_mul_ps (two, _mm_sub_ps (minus, _mm_mul_ps (plus, cosine)));
    const __m128 na2 = _mm_sub_ps (bottom, beta);

    // Every coefficient is divided by a0, so the filter loop needs no division and treats a0 as 1.
    _mm_storeu_ps (out.b0, _mm_div_ps (nb0, na0));
    _mm_storeu_ps (out.b1, _mm_div_ps (nb1, na0));
    _mm_storeu_ps (out.b2, _mm_div_ps (nb2, na0));
    _mm_storeu_ps (out.a1, _mm_div_ps (na1, na0));
    _mm_storeu_ps (out.a2, _mm_div_ps (na2, na0));
#else
    juce::ignoreUnused (log2Of10, cs, alpha);
    // One scalar shelf is set once per lane and its snapshot copied, so each lane holds exactly
    // what setParameters produces.
    Shelf design;
    for (int lane = 0; lane < 4; ++lane)
    {
        design.setParameters (hz, q, gainsDb[lane], angle);
        const auto k = design.getSnapshot();
        out.b0[lane] = k.b0, out.b1[lane] = k.b1, out.b2[lane] = k.b2, out.a1[lane] = k.a1, out.a2[lane] = k.a2;
    }
#endif
}

void GainDrivenShelf::process (Shelf& shelf, float hz, float q, Shelf::Angle angle, float& lastGainDb, const float* gainsDb,
                               float* left, float* right, int numSamples) noexcept
{
    using Vostrel::FloatPair;
    const auto snapshot = shelf.getSnapshot();
    float b0 = snapshot.b0, b1 = snapshot.b1, b2 = snapshot.b2, a1 = snapshot.a1, a2 = snapshot.a2;
    auto s1 = FloatPair::of (snapshot.s1[0], snapshot.s1[1]), s2 = FloatPair::of (snapshot.s2[0], snapshot.s2[1]);
    // last is the gain the current coefficients belong to; set records whether any sample changed
    // it, which decides whether the shelf is redesigned at the end.
    float last = lastGainDb;
    bool set = false;

    constexpr int chunkLength = 64;
    // One array per coefficient, four spare entries for a short last group.
    float designed[5][chunkLength + 4];
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        // Only the final chunk is shorter: 150 samples give chunks of 64, 64 and 22.
        const int m = std::min (chunkLength, numSamples - start);
        const float* g = gainsDb + start;
        float* l = left + start;
        float* r = right + start;

        // Designs only for groups of four in which the gain moves; a short last group repeats
        // its final gain in the unused lanes.
        float previous = last;
        for (int j = 0; j < m; j += 4)
        {
            float four[4];
            bool moves = false;
            for (int lane = 0; lane < 4; ++lane)
            {
                // The index is clamped to m - 1, so a group starting at 20 in a 22-sample chunk
                // designs g[20], g[21], g[21], g[21].
                four[lane] = g[std::min (j + lane, m - 1)];
                // previous follows the same gain sequence that last follows in the loop below, so
                // every sample found changed there lies in a group designed here; groups without a
                // change keep stale entries that are never read.
                moves = moves || four[lane] != previous;
                previous = four[lane];
            }
            if (moves)
                designFour (four, hz, q, angle,
                            { designed[0] + j, designed[1] + j, designed[2] + j, designed[3] + j, designed[4] + j });
        }

        for (int i = 0; i < m; ++i)
        {
            if (g[i] != last)
            {
                b0 = designed[0][i], b1 = designed[1][i], b2 = designed[2][i], a1 = designed[3][i], a2 = designed[4][i];
                last = g[i];
                set = true;
            }
            const auto x = FloatPair::load (l + i, r + i);
            // Both channels share one set of coefficients; the two state updates use this sample's
            // input and its output y.
            const auto y = FloatPair::broadcast (b0) * x + s1;
            s1 = FloatPair::broadcast (b1) * x - FloatPair::broadcast (a1) * y + s2;
            s2 = FloatPair::broadcast (b2) * x - FloatPair::broadcast (a2) * y;
            y.store (l + i, r + i);
        }
    }

    // The filter keeps the coefficients of its last setting, which the design reproduces.
    if (set)
        shelf.setParameters (hz, q, last, angle);
    // The running state is written after setParameters, so the shelf continues from the state this
    // block reached.
    shelf.setState (s1.left(), s1.right(), s2.left(), s2.right());
    lastGainDb = last;
}
