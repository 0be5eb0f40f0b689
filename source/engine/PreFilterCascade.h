#pragma once

#include "foundation/dsp/BiquadFilter.h"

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

    std::array<ChannelState, 2> state {};

private:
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
