#include "quib/NoiseTextureEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
constexpr int rate = 44100;
constexpr int blockSize = 441;

/** Two engines fed the same input, one with noise and one without: their difference is the
    noise the first one added, since the filter chain is deterministic. */
struct EnginePair
{
    EnginePair (float amount, int mode)
    {
        for (auto* e : { &wet, &dry })
        {
            e->prepare (rate, blockSize, 2);
            e->setEnvelopeLimits (1.0f, 1.0f);
            e->reset (true);
            e->setMode ((unsigned) mode);
        }
        setAmount (amount);
    }

    void setAmount (float amount) { wetAmount = amount; }

    /** Processes one block of input; returns the added noise in noise (2 channels). */
    void process (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& noise, float rise = 100.0f, float fall = 36.0f)
    {
        juce::AudioBuffer<float> a (input), b (input);
        for (auto [e, amount, buffer] : { std::tuple { &wet, wetAmount, &a }, std::tuple { &dry, 0.0f, &b } })
        {
            e->setFilterTargets (21500.0f, 10.0f);
            e->setNoisePlacement (1);
            e->setAmount (amount);
            e->setRiseFall (rise, fall);
            e->setLevel (1.0f);
            e->process (*buffer);
        }
        noise.makeCopyOf (a);
        for (int ch = 0; ch < 2; ++ch)
            noise.addFrom (ch, 0, b, ch, 0, b.getNumSamples(), -1.0f);
        dryOut.makeCopyOf (b);
    }

    NoiseTextureEngine wet, dry;
    juce::AudioBuffer<float> dryOut;
    float wetAmount = 1.0f;
};

void fillSine (juce::AudioBuffer<float>& b, int start, float amplitude, double hz = 1000.0)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (start + i) / rate));
}

float rms (const juce::AudioBuffer<float>& b) { return b.getRMSLevel (0, 0, b.getNumSamples()); }
} // namespace

TEST (NoiseTextureEngine, ModesMapToTheirRecordingsAndLevels)
{
    NoiseTextureEngine engine;
    engine.prepare (rate, blockSize, 2);
    const int slots[] = { 4, 2, 1, 3, 0 };
    const float levels[] = { 0.6683439f, 1.4962356f, 0.13335215f, 1.1885022f, 1.8836491f };
    for (unsigned mode = 0; mode < 5; ++mode)
    {
        engine.setMode (mode);
        EXPECT_EQ (engine.getCurrentMode(), (int) mode);
        EXPECT_EQ (engine.getPlayer().getSelectedSlot(), slots[mode]);
        EXPECT_EQ (engine.getModeLevel(), levels[mode]);
    }
    engine.setMode (7);
    EXPECT_EQ (engine.getCurrentMode(), 4);
    EXPECT_EQ (engine.getPlayer().getPosition(), 0.0);
}

TEST (NoiseTextureEngine, SilenceInGivesNoNoise)
{
    EnginePair pair (1.0f, 1);
    juce::AudioBuffer<float> input (2, blockSize), noise;
    input.clear();
    for (int block = 0; block < 100; ++block)
    {
        pair.process (input, noise);
        ASSERT_EQ (noise.getMagnitude (0, blockSize), 0.0f) << block;
    }
}

TEST (NoiseTextureEngine, EachModeAddsItsOwnRecordingAtItsOwnLevel)
{
    // A steady tone gives a steady envelope; the added noise divided by the recording's level
    // must then be the same for every mode, and correlate with that mode's recording.
    float normalised[5] {};
    for (int mode = 0; mode < 5; ++mode)
    {
        EnginePair pair (1.0f, mode);
        juce::AudioBuffer<float> input (2, blockSize), noise;
        for (int block = 0; block < 60; ++block) // 0.6 s: gain ramp and envelope settle
        {
            fillSine (input, block * blockSize, 0.1f);
            pair.process (input, noise);
        }

        // The player's position before a block is the source frame that block starts at; the
        // interpolator may delay by a sample, so the best of the two alignments is taken.
        const auto& recording = pair.wet.getPlayer().getSlot (NoiseTextureEngine::modeSlots[(size_t) mode]).samples;
        const auto length = recording.getNumSamples();
        double energy = 0.0, sourceEnergy = 0.0, cross[2] {};
        for (int block = 0; block < 20; ++block)
        {
            const auto start = (int) pair.wet.getPlayer().getPosition();
            fillSine (input, (60 + block) * blockSize, 0.1f);
            pair.process (input, noise);
            for (int i = 0; i < blockSize; ++i)
            {
                const double n = noise.getSample (0, i);
                const double s = recording.getSample (0, (start + i) % length);
                energy += n * n;
                sourceEnergy += s * s;
                for (int delay = 0; delay < 2; ++delay)
                    cross[delay] += n * recording.getSample (0, (start + i - delay + length) % length);
            }
        }
        const auto correlation = juce::jmax (cross[0], cross[1]) / std::sqrt (energy * sourceEnergy);
        EXPECT_GT (correlation, 0.98) << "mode " << mode;
        normalised[mode] = (float) (std::sqrt (energy / sourceEnergy) / NoiseTextureEngine::modeLevels[(size_t) mode]);
    }

    for (int mode = 1; mode < 5; ++mode)
        EXPECT_NEAR (normalised[mode] / normalised[0], 1.0f, 0.02f) << "mode " << mode;
}

TEST (NoiseTextureEngine, NoiseRisesAndFallsWithTheInputFollowingRiseAndFall)
{
    // A tone from block 20 to block 99 (0.2 s to 1 s); the added noise per block.
    auto noiseEnvelope = [] (float rise, float fall)
    {
        EnginePair pair (1.0f, 3);
        juce::AudioBuffer<float> input (2, blockSize), noise;
        std::vector<float> perBlock;
        for (int block = 0; block < 200; ++block)
        {
            fillSine (input, block * blockSize, block >= 20 && block < 100 ? 0.1f : 0.0f);
            pair.process (input, noise, rise, fall);
            perBlock.push_back (rms (noise));
        }
        return perBlock;
    };

    const auto fast = noiseEnvelope (10.0f, 10.0f);
    EXPECT_EQ (fast[10], 0.0f);
    EXPECT_GT (fast[90], 1.0e-4f);
    EXPECT_LT (fast[160], fast[90] * 1.0e-3f);

    const auto slowRise = noiseEnvelope (200.0f, 10.0f);
    EXPECT_LT (slowRise[25], fast[25] * 0.5f);
    EXPECT_GT (slowRise[99], slowRise[50] * 1.2f);

    const auto slowFall = noiseEnvelope (10.0f, 200.0f);
    EXPECT_NEAR (slowFall[30], fast[30], fast[30] * 0.1f);
    EXPECT_GT (slowFall[110], fast[110] * 3.0f);
}

TEST (NoiseTextureEngine, AmountZeroLeavesTheFilteredInputAlone)
{
    EnginePair pair (0.0f, 1);
    juce::AudioBuffer<float> input (2, blockSize), noise;
    for (int block = 0; block < 30; ++block)
    {
        fillSine (input, block * blockSize, 0.3f);
        pair.process (input, noise);
        ASSERT_EQ (noise.getMagnitude (0, blockSize), 0.0f);
    }
    // And the chain is nearly transparent in the middle of the band.
    EXPECT_NEAR (rms (pair.dryOut), 0.3f / std::sqrt (2.0f), 0.01f);
}

TEST (NoiseTextureEngine, NegativeOrNanLevelSilencesTheNoise)
{
    for (float level : { -1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        NoiseTextureEngine engine;
        engine.setLevel (level);
        EXPECT_EQ (engine.getLevelFactor(), 0.0f);
    }
}

TEST (NoiseTextureEngine, ShortBlocksStillAdvanceTheRecordingByAPreparedBlock)
{
    NoiseTextureEngine engine;
    engine.prepare (rate, 512, 2);
    engine.setMode (0);
    for (int n : { 100, 0, 512 })
    {
        const auto before = engine.getPlayer().getPosition();
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        engine.setNoisePlacement (1);
        engine.process (block);
        EXPECT_EQ (engine.getPlayer().getPosition() - before, 512.0) << n;
    }
}

TEST (NoiseTextureEngine, PeakFilterStaysStableBelow43kHz)
{
    for (int lowRate : { 22050, 32000, 44100 })
    {
        NoiseTextureEngine engine;
        engine.prepare (lowRate, 256, 2);
        engine.setEnvelopeLimits (1.0f, 1.0f);
        engine.setMode (0);
        std::mt19937 rng (1234);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        juce::AudioBuffer<float> block (2, 256);
        for (int b = 0; b < 400; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    block.setSample (ch, i, dist (rng));
            engine.setFilterTargets (21500.0f, 10.0f);
            engine.setAmount (1.0f);
            engine.process (block);
        }
        const auto level = block.getRMSLevel (0, 0, 256);
        EXPECT_TRUE (std::isfinite (level) && level < 1.0f) << lowRate << " Hz: " << level;
    }
}

TEST (NoiseTextureEngine, ProcessingAllocatesNothing)
{
    NoiseTextureEngine engine;
    engine.prepare (48000, 480, 2);
    engine.setEnvelopeLimits (1.0f, 1.0f);
    engine.setMode (2);
    juce::AudioBuffer<float> block (2, 480);
    korva::test::AllocationCounter::Scope scope;
    for (int b = 0; b < 100; ++b)
    {
        fillSine (block, b * 480, 0.2f);
        engine.setFilterTargets (21500.0f, 10.0f);
        engine.setNoisePlacement (1);
        engine.setAmount (0.5f);
        engine.setRiseFall (50.0f, 20.0f);
        engine.setLevel (1.0f);
        if (b == 50)
            engine.setMode (4);
        engine.process (block);
    }
    EXPECT_EQ (scope.allocations(), 0u);
}
