#include "foundation/dsp/LowPassBank.h"

#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
// Eight Butterworth section Qs of a 20th-order low-pass, then two lowered ones for a rounder corner.
constexpr float sectionQ[] = { 0.5015461f, 0.5142076f, 0.5411961f, 0.5864139f, 0.6575435f,
                               0.7698845f, 0.9569404f, 1.306563f,  1.61f,      3.81f };
constexpr int lastSectionQ = int (std::size (sectionQ)) - 1;
} // namespace

LowPassBank::LowPassBank (float cutoffHz) : cutoff (cutoffHz) {}

void LowPassBank::prepare (float newSampleRate, int /*blockSize*/, int /*numChannels*/)
{
    sampleRate = newSampleRate;
    sections.resize (static_cast<size_t> (order / 2));

    for (auto& section : sections)
        section.prepare (sampleRate);

    configureSections();
}

void LowPassBank::setCutoff (float hz)
{
    if (hz == cutoff || std::isnan (hz) || std::isnan (cutoff))
        return;

    cutoff = hz;
    configureSections();
}

void LowPassBank::processBlock (float* left, float* right, int numSamples) noexcept
{
    constexpr int numSections = int (std::size (sectionQ));
    if (int (sections.size()) != numSections)
    {
        // Only an unprepared bank differs; it leaves the block unchanged.
        for (int i = 0; i < numSamples; ++i)
        {
            processSample (left[i], 0);
            processSample (right[i], 1);
        }
        return;
    }

#if VOSTREL_STEREO_PAIR_SSE2
    if (numSamples >= 4 * numSections)
    {
        processBlockStaggered (left, right, numSamples);
        return;
    }
#endif

    using Section = Vostrel::StereoBiquad<float>;
    Section s0 (sections[0]), s1 (sections[1]), s2 (sections[2]), s3 (sections[3]), s4 (sections[4]), s5 (sections[5]),
        s6 (sections[6]), s7 (sections[7]), s8 (sections[8]), s9 (sections[9]);

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = Section::Pair::load (left + i, right + i);
        x = s0.process (x);
        x = s1.process (x);
        x = s2.process (x);
        x = s3.process (x);
        x = s4.process (x);
        x = s5.process (x);
        x = s6.process (x);
        x = s7.process (x);
        x = s8.process (x);
        x = s9.process (x);
        x.store (left + i, right + i);
    }

    const Section* all[] = { &s0, &s1, &s2, &s3, &s4, &s5, &s6, &s7, &s8, &s9 };
    for (int k = 0; k < numSections; ++k)
        all[k]->storeState (sections[(size_t) k]);
}

#if VOSTREL_STEREO_PAIR_SSE2
/*  Sections 2p and 2p + 1 share one register (both channels of each), staggered by a sample:
    at step t section k works on sample t - k, so every pair takes its inputs from the previous
    step and the five pairs run side by side. The first and last nine samples, where the stagger
    is filling and draining, go through the sections one by one. Every section still sees its
    samples in order and computes what processSample computes. */
void LowPassBank::processBlockStaggered (float* left, float* right, int numSamples) noexcept
{
    constexpr int numSections = 10, numPairs = numSections / 2, fill = numSections - 1;

    struct Scalar
    {
        float b0, b1, b2, a1, a2, s1[2], s2[2];

        float process (float x, int ch) noexcept
        {
            const float y = b0 * x + s1[ch];
            s1[ch] = b1 * x - a1 * y + s2[ch];
            s2[ch] = b2 * x - a2 * y;
            return y;
        }
    };

    Scalar scalar[numSections];
    for (int k = 0; k < numSections; ++k)
    {
        const auto s = sections[(size_t) k].getSnapshot();
        scalar[k] = { s.b0, s.b1, s.b2, s.a1, s.a2, { s.s1[0], s.s1[1] }, { s.s2[0], s.s2[1] } };
    }

    float* channels[] = { left, right };
    float waiting[2][numSections + 1]; // waiting[ch][k]: the next input of section k

    // Filling: sample s through sections 0 to fill - 1 - s.
    for (int ch = 0; ch < 2; ++ch)
        for (int sample = 0; sample < fill; ++sample)
        {
            float x = channels[ch][sample];
            for (int k = 0; k < fill - sample; ++k)
                x = scalar[k].process (x, ch);
            waiting[ch][fill - sample] = x;
        }

    const auto pairOf = [] (float l0, float r0, float l1, float r1) { return _mm_setr_ps (l0, r0, l1, r1); };
    __m128 b0[numPairs], b1[numPairs], b2[numPairs], a1[numPairs], a2[numPairs], s1[numPairs], s2[numPairs], y[numPairs];
    for (int p = 0; p < numPairs; ++p)
    {
        const auto& lo = scalar[2 * p];
        const auto& hi = scalar[2 * p + 1];
        b0[p] = pairOf (lo.b0, lo.b0, hi.b0, hi.b0);
        b1[p] = pairOf (lo.b1, lo.b1, hi.b1, hi.b1);
        b2[p] = pairOf (lo.b2, lo.b2, hi.b2, hi.b2);
        a1[p] = pairOf (lo.a1, lo.a1, hi.a1, hi.a1);
        a2[p] = pairOf (lo.a2, lo.a2, hi.a2, hi.a2);
        s1[p] = pairOf (lo.s1[0], lo.s1[1], hi.s1[0], hi.s1[1]);
        s2[p] = pairOf (lo.s2[0], lo.s2[1], hi.s2[0], hi.s2[1]);
        // The last outputs of the pair's sections: the inputs waiting for sections 2p + 1 and 2p + 2.
        const auto next = 2 * p + 2 <= fill ? 2 * p + 2 : 2 * p + 1;
        y[p] = pairOf (waiting[0][2 * p + 1], waiting[1][2 * p + 1], waiting[0][next], waiting[1][next]);
    }

    for (int t = fill; t < numSamples; ++t)
    {
        const auto input = _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (right + t));
        __m128 x[numPairs];
        x[0] = _mm_shuffle_ps (input, y[0], _MM_SHUFFLE (1, 0, 1, 0));
        for (int p = 1; p < numPairs; ++p)
            x[p] = _mm_shuffle_ps (y[p - 1], y[p], _MM_SHUFFLE (1, 0, 3, 2));

        for (int p = 0; p < numPairs; ++p)
        {
            const auto out = _mm_add_ps (_mm_mul_ps (b0[p], x[p]), s1[p]);
            s1[p] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1[p], x[p]), _mm_mul_ps (a1[p], out)), s2[p]);
            s2[p] = _mm_sub_ps (_mm_mul_ps (b2[p], x[p]), _mm_mul_ps (a2[p], out));
            y[p] = out;
        }

        const auto last = y[numPairs - 1];
        _mm_store_ss (left + t - fill, _mm_shuffle_ps (last, last, _MM_SHUFFLE (2, 2, 2, 2)));
        _mm_store_ss (right + t - fill, _mm_shuffle_ps (last, last, _MM_SHUFFLE (3, 3, 3, 3)));
    }

    for (int p = 0; p < numPairs; ++p)
    {
        float v[4];
        _mm_storeu_ps (v, s1[p]);
        scalar[2 * p].s1[0] = v[0], scalar[2 * p].s1[1] = v[1], scalar[2 * p + 1].s1[0] = v[2], scalar[2 * p + 1].s1[1] = v[3];
        _mm_storeu_ps (v, s2[p]);
        scalar[2 * p].s2[0] = v[0], scalar[2 * p].s2[1] = v[1], scalar[2 * p + 1].s2[0] = v[2], scalar[2 * p + 1].s2[1] = v[3];
        _mm_storeu_ps (v, y[p]);
        waiting[0][2 * p + 1] = v[0], waiting[1][2 * p + 1] = v[1], waiting[0][2 * p + 2] = v[2], waiting[1][2 * p + 2] = v[3];
    }

    // Draining: sample n - k waits for section k; it runs through sections k to 9.
    for (int ch = 0; ch < 2; ++ch)
        for (int sample = numSamples - fill; sample < numSamples; ++sample)
        {
            const auto first = numSamples - sample;
            float x = waiting[ch][first];
            for (int k = first; k < numSections; ++k)
                x = scalar[k].process (x, ch);
            channels[ch][sample] = x;
        }

    for (int k = 0; k < numSections; ++k)
        sections[(size_t) k].setState (scalar[k].s1[0], scalar[k].s1[1], scalar[k].s2[0], scalar[k].s2[1]);
}
#endif

void LowPassBank::reset() noexcept
{
    for (auto& section : sections)
        section.reset();
}

float LowPassBank::effectiveCutoff() const noexcept
{
    const double limit = double (sampleRate) * 0.5 - 50.0;
    return limit > double (cutoff) ? cutoff : float (limit);
}

void LowPassBank::configureSections()
{
    const float hz = effectiveCutoff();

    for (size_t i = 0; i < sections.size(); ++i)
        sections[i].setParameters (hz, sectionQ[std::min (int (i), lastSectionQ)], 0.0f);
}
