// The reducer's pre-filter cascade against the twelve two-pole low-passes it stands for: the
// reducer's straightforward form runs the cascade per sample, so its sections must equal the
// filters bit for bit, per sample while the cutoff moves and over whole stereo blocks.

#include "engine/PreFilterCascade.h"

#include "EngineTestSupport.h"

#include <array>
#include <cmath>

namespace
{
using namespace korva::test;
constexpr int sections = 12;
using Cascade = PreFilterCascade<sections>;

struct TwelveLowPasses
{
    explicit TwelveLowPasses (float sampleRate)
    {
        for (auto& f : filters)
            f.prepare (sampleRate);
    }

    void setCutoff (float hz, float q)
    {
        for (auto& f : filters)
            f.setParameters (hz, q, 0.0f);
    }

    float process (float x, int channel)
    {
        for (auto& f : filters)
            x = f.processSample (x, channel);
        return x;
    }

    std::array<Vostrel::TwoPoleLowPassFilter<float>, sections> filters;
};
} // namespace

TEST (PreFilterCascade, EqualsTwelveTwoPoleLowPassesBitForBit)
{
    const auto input = stereoNoise (6000, testSeed());
    for (const float sampleRate : { 44100.0f, 96000.0f })
    {
        Cascade cascade;
        cascade.prepare (sampleRate);
        TwelveLowPasses filters (sampleRate);

        auto left = input.left, right = input.right;
        auto expectedLeft = input.left, expectedRight = input.right;
        const int n = (int) input.size();
        const int gliding = n / 2;

        // First half: a new cutoff every sample, one sample of each channel at a time.
        for (int i = 0; i < gliding; ++i)
        {
            const float hz = 2000.0f + 3.0f * (float) i;
            cascade.setCutoff (hz, 0.79f);
            filters.setCutoff (hz, 0.79f);
            left[(size_t) i] = Cascade::processSample (cascade.coefficients(), cascade.state[0], left[(size_t) i]);
            right[(size_t) i] = Cascade::processSample (cascade.coefficients(), cascade.state[1], right[(size_t) i]);
            expectedLeft[(size_t) i] = filters.process (expectedLeft[(size_t) i], 0);
            expectedRight[(size_t) i] = filters.process (expectedRight[(size_t) i], 1);
        }

        // Second half: a fixed cutoff, both channels as a block, in uneven pieces.
        cascade.setCutoff (7000.0f, 0.79f);
        filters.setCutoff (7000.0f, 0.79f);
        for (int start = gliding, piece = 1; start < n; start += piece, piece = piece * 3 % 509 + 1)
        {
            const int length = std::min (piece, n - start);
            Cascade::processStereo (cascade.coefficients(), cascade.state[0], cascade.state[1], left.data() + start,
                                    right.data() + start, length);
        }
        for (int i = gliding; i < n; ++i)
        {
            expectedLeft[(size_t) i] = filters.process (expectedLeft[(size_t) i], 0);
            expectedRight[(size_t) i] = filters.process (expectedRight[(size_t) i], 1);
        }

        EXPECT_EQ (left, expectedLeft) << sampleRate << " Hz";
        EXPECT_EQ (right, expectedRight) << sampleRate << " Hz";
        EXPECT_GT (maxMagnitude (left), 0.01f);
    }
}
