/*
 * Tests NoiseTextureEngine, which filters its input and adds a looped recording scaled by an
 * envelope of the filtered signal. Most tests isolate the added noise with EnginePair: two engines
 * given the same input and settings, one with amount 0, whose outputs are subtracted sample by
 * sample. A parameterised suite shows that cutting a prepared-size block into shorter host blocks
 * leaves the output unchanged; it reuses two engines across its 15 cases, so each case must leave
 * both in the same state. ReferenceEngine restates the chain one sample and one channel at a time,
 * and the engine must match it bit for bit. Every test calls the setters before each process.
 */
#include "quib/NoiseTextureEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// 441 samples at 44100 Hz make each block 10 ms, so 100 blocks are one second.
constexpr int rate = 44100;
constexpr int blockSize = 441;

/** Two engines fed the same input, one with noise and one without: their difference is the
    noise the first one added, since the filter chain is deterministic. */
struct EnginePair
{
    // Both engines are prepared and set to the mode identically, so any difference between them
    // comes from the amount alone.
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
        // Each engine works on its own copy, leaving input untouched for the caller's next block.
        juce::AudioBuffer<float> a (input), b (input);
        // Every setter is applied to both engines each block. Only the amount differs: wetAmount
        // for wet and 0 for dry.
        for (auto [e, amount, buffer] : { std::tuple { &wet, wetAmount, &a }, std::tuple { &dry, 0.0f, &b } })
        {
            e->setFilterTargets (21500.0f, 10.0f);
            e->setNoisePlacement (1);
            e->setAmount (amount);
            e->setRiseFall (rise, fall);
            e->setLevel (1.0f);
            e->process (*buffer);
        }
        // noise is the wet output minus the dry one. dryOut keeps the dry output for tests that
        // check the filter chain by itself.
        noise.makeCopyOf (a);
        for (int ch = 0; ch < 2; ++ch)
            noise.addFrom (ch, 0, b, ch, 0, b.getNumSamples(), -1.0f);
        dryOut.makeCopyOf (b);
    }

    NoiseTextureEngine wet, dry;
    juce::AudioBuffer<float> dryOut;
    float wetAmount = 1.0f;
};

// start is the absolute index of the block's first sample, so consecutive blocks carry on the
// sine's phase without a jump.
void fillSine (juce::AudioBuffer<float>& b, int start, float amplitude, double hz = 1000.0)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (start + i) / rate));
}

float rms (const juce::AudioBuffer<float>& b)
{
    // Measures channel 0 only.
    return b.getRMSLevel (0, 0, b.getNumSamples());
}
} // namespace

TEST (NoiseTextureEngine, ModesMapToTheirRecordingsAndLevels)
{
    NoiseTextureEngine engine;
    engine.prepare (rate, blockSize, 2);
    // Indexed by mode: mode 0 plays slot 4 and mode 4 plays slot 0. The levels are compared
    // exactly, not within a tolerance.
    const int slots[] = { 4, 2, 1, 3, 0 };
    const float levels[] = { 0.6683439f, 1.4962356f, 0.13335215f, 1.1885022f, 1.8836491f };
    for (unsigned mode = 0; mode < 5; ++mode)
    {
        engine.setMode (mode);
        EXPECT_EQ (engine.getCurrentMode(), (int) mode);
        EXPECT_EQ (engine.getPlayer().getSelectedSlot(), slots[mode]);
        EXPECT_EQ (engine.getModeLevel(), levels[mode]);
    }
    // A mode past the last one is clamped to 4, and selecting it leaves the player at position 0.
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
        // With zero input the wet engine must match the dry one exactly, not just closely.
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
                // % length follows the recording across its loop point.
                const double s = recording.getSample (0, (start + i) % length);
                energy += n * n;
                sourceEnergy += s * s;
                // Delay 1 compares against the previous source frame. Adding length keeps the
                // index non-negative when start + i - 1 is -1.
                for (int delay = 0; delay < 2; ++delay)
                    cross[delay] += n * recording.getSample (0, (start + i - delay + length) % length);
            }
        }
        // Normalised cross-correlation of the added noise with the recording. Above 0.98 means the
        // noise is essentially that recording times one gain.
        const auto correlation = juce::jmax (cross[0], cross[1]) / std::sqrt (energy * sourceEnergy);
        EXPECT_GT (correlation, 0.98) << "mode " << mode;
        // The noise's RMS over the source's RMS, divided by the mode's level. If the engine scales
        // each mode by modeLevels, this value is the same for every mode.
        normalised[mode] = (float) (std::sqrt (energy / sourceEnergy) / NoiseTextureEngine::modeLevels[(size_t) mode]);
    }

    // Every mode must agree with mode 0 within 2%.
    for (int mode = 1; mode < 5; ++mode)
        EXPECT_NEAR (normalised[mode] / normalised[0], 1.0f, 0.02f) << "mode " << mode;
}

TEST (NoiseTextureEngine, NoiseRisesAndFallsWithTheInputFollowingRiseAndFall)
{
    // A tone from block 20 to block 99 (0.2 s to 1 s); the added noise per block.
    auto noiseEnvelope = [] (float rise, float fall) {
        // Mode 3. The input is silent for blocks 0 to 19 and 100 to 199.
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
    // Before the tone starts there must be no noise at all.
    EXPECT_EQ (fast[10], 0.0f);
    EXPECT_GT (fast[90], 1.0e-4f);
    // 60 blocks (0.6 s) after the tone stops, the fast fall must have brought the noise under a
    // thousandth of its level during the tone.
    EXPECT_LT (fast[160], fast[90] * 1.0e-3f);

    const auto slowRise = noiseEnvelope (200.0f, 10.0f);
    // Five blocks into the tone, a slow rise must be under half the fast rise's level, and it must
    // still be growing late in the tone.
    EXPECT_LT (slowRise[25], fast[25] * 0.5f);
    EXPECT_GT (slowRise[99], slowRise[50] * 1.2f);

    const auto slowFall = noiseEnvelope (10.0f, 200.0f);
    // The fall setting must not change the rise, so during the tone both runs agree within 10%.
    // Ten blocks after the tone, the slow fall must still have over three times the noise.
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
        // With amount 0 on both engines, the outputs must be identical in every block.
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
        // A negative level and a NaN must both give a factor of exactly 0.
        EXPECT_EQ (engine.getLevelFactor(), 0.0f);
    }
}

TEST (NoiseTextureEngine, ABlockAdvancesTheRecordingByItsOwnLength)
{
    NoiseTextureEngine engine;
    engine.prepare (rate, 512, 2);
    // Mode 0 plays slot 4, recorded at 44100 Hz, so at this rate the position moves by exactly n.
    engine.setMode (0);
    // Includes an empty block, which must leave the position unchanged, and blocks shorter than
    // the prepared 512.
    for (int n : { 100, 0, 512, 1 })
    {
        const auto before = engine.getPlayer().getPosition();
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        engine.setNoisePlacement (1);
        engine.process (block);
        EXPECT_EQ (engine.getPlayer().getPosition() - before, (double) n) << n;
    }
}

namespace
{
/** How a test splits each prepared-size block into host blocks. */
enum class Split
{
    sixtyFour,
    single,
    random
};

struct SplitCase
{
    int mode;
    Split split;
};

std::string describe (const SplitCase& row)
{
    // Indexed by the enum's value, so this order must follow Split's.
    const char* names[] = { "Blocks64", "Blocks1", "RandomBlocks" };
    return "Mode" + std::to_string (row.mode) + names[(int) row.split];
}

// gtest appends this to each case's name, for example Mode3RandomBlocks, so it must contain only
// letters and digits.
std::string splitName (const ::testing::TestParamInfo<SplitCase>& info)
{
    return describe (info.param);
}

// gtest finds this by argument-dependent lookup when it prints a case's parameter.
void PrintTo (const SplitCase& row, std::ostream* out)
{
    *out << describe (row);
}

/** Engines prepared for long blocks, shared by the cases below: decoding is slow under the
    sanitizers, and prepare followed by the same setters leaves two engines in the same state. */
struct LongBlockEngines
{
    // The split runs process pieces of 64, 1, or 0 to 512 samples, all within one block of this
    // size.
    static constexpr int prepared = 2048;
    NoiseTextureEngine whole, split;
};
// Created by the first parameterised case and released by the environment's TearDown.
std::unique_ptr<LongBlockEngines> longBlockEngines;

struct LongBlockEnvironment : ::testing::Environment
{
    void TearDown() override { longBlockEngines.reset(); }
};
const auto* const longBlockEnvironment = ::testing::AddGlobalTestEnvironment (new LongBlockEnvironment);

/** A seeded tone burst and noise mix whose level moves, so the envelope rises and falls. */
juce::AudioBuffer<float> movingInput (int length, std::mt19937& rng)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    juce::AudioBuffer<float> input (2, length);
    for (int i = 0; i < length; ++i)
    {
        // The level is 0.3 * sin^2 (7 pi t): a swell from 0 to 0.3 and back every 1/7 s, about
        // 6857 samples. Time is measured at 48000 Hz whatever rate the engine runs at.
        const auto t = (double) i / 48000.0;
        const auto level = 0.3f * (float) std::pow (std::sin (juce::MathConstants<double>::pi * t * 7.0), 2.0);
        const auto tone = (float) std::sin (juce::MathConstants<double>::twoPi * 330.0 * t);
        // Two draws per frame, left then right, so the same seed always gives the same buffer.
        input.setSample (0, i, level * (0.8f * tone + 0.2f * noise (rng)));
        input.setSample (1, i, level * (0.6f * tone + 0.3f * noise (rng)));
    }
    return input;
}
} // namespace

struct HostBlocksShorterThanPrepared : ::testing::TestWithParam<SplitCase>
{};

TEST_P (HostBlocksShorterThanPrepared, GiveTheOutputOfPreparedSizeBlocks)
{
    if (longBlockEngines == nullptr)
        longBlockEngines = std::make_unique<LongBlockEngines>();

    constexpr int prepared = LongBlockEngines::prepared;
    constexpr int blocks = 6;
    // A fresh seed each run. The trace adds it to any failure message so the run can be repeated.
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);

    // 6 blocks of 2048 make 12288 samples, copied into the two buffers the engines overwrite.
    const auto input = movingInput (prepared * blocks, rng);
    juce::AudioBuffer<float> whole (input), split (input);

    for (auto* e : { &longBlockEngines->whole, &longBlockEngines->split })
    {
        e->prepare (48000, prepared, 2);
        e->setEnvelopeLimits (1.0f, 1.0f);
        e->reset (true);
        e->setMode ((unsigned) GetParam().mode);
    }

    // The settings change between prepared blocks, where both runs have a block boundary.
    auto run = [] (NoiseTextureEngine& engine, juce::AudioBuffer<float>& buffer, int start, int n, int block) {
        // Refers to n samples of buffer from start without copying, so processing writes straight
        // into whole or split.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, start, n);
        engine.setFilterTargets (21500.0f, 10.0f);
        engine.setNoisePlacement (1);
        // Amount, rise and level change at blocks 3, 4 and 2. The split run repeats the same
        // values before every piece, so the repeated setter calls must not change the result
        // either.
        engine.setAmount (block < 3 ? 1.0f : 0.4f);
        engine.setRiseFall (block < 4 ? 20.0f : 150.0f, 36.0f);
        engine.setLevel (block < 2 ? 1.0f : 1.3f);
        engine.process (piece);
    };

    std::uniform_int_distribution<int> randomLength (0, prepared);
    for (int block = 0; block < blocks; ++block)
    {
        // The whole run processes one 2048-sample block, then the split run covers the same range
        // in pieces.
        run (longBlockEngines->whole, whole, block * prepared, prepared, block);

        for (int done = 0; done < prepared;)
        {
            // Random pieces are 0 to 512 samples long, from a draw of 0 to 2048 divided by 4.
            auto n = GetParam().split == Split::sixtyFour ? 64 : GetParam().split == Split::single ? 1 : randomLength (rng) / 4;
            // A second draw below 200 happens with probability 200/2049, about one piece in ten.
            if (GetParam().split == Split::random && randomLength (rng) < 200)
                n = 0; // zero-length blocks now and then
            // Trims the last piece so that no piece crosses into the next prepared block.
            n = juce::jmin (n, prepared - done);
            run (longBlockEngines->split, split, block * prepared + done, n, block);
            done += n;
        }
    }

    // Exact equality: splitting must not change a single bit.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < whole.getNumSamples(); ++i)
            ASSERT_EQ (split.getSample (ch, i), whole.getSample (ch, i)) << "channel " << ch << " sample " << i;

    // The comparison means something only if noise was added: the same input with amount 0. Both
    // engines run it, so that the next case finds them with the same history.
    juce::AudioBuffer<float> dry;
    for (auto* e : { &longBlockEngines->whole, &longBlockEngines->split })
    {
        e->prepare (48000, prepared, 2);
        e->reset (true);
        e->setMode ((unsigned) GetParam().mode);
        dry.makeCopyOf (input);
        for (int block = 0; block < blocks; ++block)
        {
            juce::AudioBuffer<float> piece (dry.getArrayOfWritePointers(), 2, block * prepared, prepared);
            e->setFilterTargets (21500.0f, 10.0f);
            e->setNoisePlacement (1);
            e->setAmount (0.0f);
            e->process (piece);
        }
    }
    for (int ch = 0; ch < 2; ++ch)
        dry.addFrom (ch, 0, whole, ch, 0, whole.getNumSamples(), -1.0f);
    // Checks blocks 1 to 5, from sample 2048 on; the difference between the two runs there is the
    // noise that was added.
    EXPECT_GT (dry.getRMSLevel (0, prepared, prepared * (blocks - 1)), 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (EveryMode, HostBlocksShorterThanPrepared, ::testing::ValuesIn ([] {
                              // 5 modes times 3 splits give 15 cases.
                              std::vector<SplitCase> cases;
                              for (int mode = 0; mode < 5; ++mode)
                                  for (auto split : { Split::sixtyFour, Split::single, Split::random })
                                      cases.push_back ({ mode, split });
                              return cases;
                          }()),
                          splitName);

namespace
{
/** The engine in its straightforward form: every filter sample by sample and channel by channel
    through the units' own processSample, coefficients checked on every sample, each stage of the
    noise in a pass of its own. The engine computes the same operations in the same order, with
    both channels together and states in registers, so the two must agree bit for bit. */
struct ReferenceEngine
{
    // Each ramp glides over floor (0.025 * rate) samples, for example 1200 at 48000 Hz. Every
    // buffer and filter is sized for maxBlock.
    void prepare (int sampleRate, int maxBlock)
    {
        fs = (float) sampleRate;
        for (auto* ramp : { &lowPassCutoff, &highPassCutoff, &peakFrequency })
            ramp->reset ((int) std::floor (0.025 * sampleRate));
        lowPass.prepare (fs, maxBlock, 2);
        highPass1.prepare (sampleRate);
        highPass2.prepare (sampleRate);
        peak.prepare (fs);
        // The peak starts at 20000 Hz, held 50 Hz below Nyquist, so at 32000 Hz it becomes 15950.
        peakInUse = peakLimit (20000.0f);
        peak.setParameters (peakInUse, 1.25f, 1.25f);
        player.prepare (sampleRate, maxBlock, 2);
        noiseBuffer.setSize (2, maxBlock);
        noiseGain.prepare (sampleRate, maxBlock, 2);
        detectorBuffer.setSize (2, maxBlock);
        envelope.prepare (sampleRate);
        envelope.setAttack (100.0f);
        envelope.setRelease (36.0f);
        detectorShelf.prepare (fs);
        detectorShelf.setParameters (450.0f, 0.1f, -18.0f);
        setHighPass (highPassCutoff.getCurrentValue());
        envelope.setAttackLimit (1.0f);
        envelope.setReleaseLimit (1.0f);
        // Ends with reset, so prepare by itself leaves the filters, player and envelope cleared.
        reset();
    }

    // Snaps the low-pass and peak ramps to their targets. The high-pass ramp is left as it is.
    void reset()
    {
        player.reset();
        noiseGain.reset();
        detectorShelf.reset();
        envelope.reset();
        lowPass.reset();
        lowPassCutoff.setCurrentAndTargetValue (lowPassCutoff.getTargetValue());
        peakFrequency.setCurrentAndTargetValue (peakFrequency.getTargetValue());
        highPass1.reset();
        highPass2.reset();
        peak.reset();
    }

    // Clears the noise path (player, gain, shelf and envelope) but keeps the main filters' state,
    // then takes the mode's slot and level.
    void setMode (int mode)
    {
        player.reset();
        noiseGain.reset();
        detectorShelf.reset();
        envelope.reset();
        player.selectSample (NoiseTextureEngine::modeSlots[(size_t) mode]);
        modeLevel = NoiseTextureEngine::modeLevels[(size_t) mode];
    }

    // At 44100 Hz the limit is 22000, so 21500 Hz passes; at 32000 Hz it is held at 15950.
    float peakLimit (float hz) const { return juce::jmin (hz, fs * 0.5f - 50.0f); }

    // Both sections share one cutoff. highPassInUse records it so process recomputes coefficients
    // only when the ramp has moved.
    void setHighPass (float hz)
    {
        highPassInUse = (double) hz;
        highPass1.setParameters (highPassInUse, 0.5411961, 0.0);
        highPass2.setParameters (highPassInUse, 1.306563, 0.0);
    }

    void process (juce::AudioBuffer<float>& buffer, float amount, float rise, float fall, float level)
    {
        // These are the same targets the tests give the engine each block. Setting a target that
        // is unchanged does not restart a juce::SmoothedValue ramp.
        lowPassCutoff.setTargetValue (21500.0f);
        peakFrequency.setTargetValue (21500.0f);
        highPassCutoff.setTargetValue (10.0f);
        envelope.setAttack (rise);
        envelope.setRelease (fall);

        const auto n = buffer.getNumSamples();
        // Each ramp steps once per sample, before both channels of that sample are filtered with
        // the new coefficients.
        for (int i = 0; i < n; ++i)
        {
            lowPass.setCutoff (lowPassCutoff.getNextValue());
            const auto p = peakLimit (peakFrequency.getNextValue());
            // Coefficients are recomputed only when the clamped frequency changes, so once the
            // ramp settles they stay fixed.
            if (p != peakInUse)
                peak.setParameters (peakInUse = p, 1.25f, 1.25f);
            const auto h = highPassCutoff.getNextValue();
            if ((double) h != highPassInUse)
                setHighPass (h);

            for (int ch = 0; ch < 2; ++ch)
            {
                float x = buffer.getSample (ch, i);
                lowPass.processSample (x, ch);
                x = peak.processSample (x, ch);
                x = (float) highPass1.processSample ((double) x, ch);
                x = (float) highPass2.processSample ((double) x, ch);
                buffer.setSample (ch, i, x);
            }
        }

        // Uses the first n samples of noiseBuffer, with no allocation.
        juce::AudioBuffer<float> noise (noiseBuffer.getArrayOfWritePointers(), 2, n);
        player.render (noise);
        // The gain is max (level, 0) * amount^0.8. For example, level 1.2 and amount 0.3 give 1.2
        // * 0.3817, about 0.458.
        noiseGain.setGainLinear (juce::jmax (level, 0.0f) * std::pow (amount, 0.8f));
        noiseGain.process (noise);
        for (int ch = 0; ch < 2; ++ch)
        {
            // The detector reads the filtered signal through the low shelf, so the envelope
            // follows the chain's output rather than the raw input.
            for (int i = 0; i < n; ++i)
                detectorBuffer.setSample (ch, i, detectorShelf.processSample (buffer.getSample (ch, i), ch));
            detectorBuffer.applyGain (ch, 0, n, 50.118725f);
            noise.applyGain (ch, 0, n, modeLevel);
        }
        // One envelope value per frame, computed from both channels, scales left and right alike.
        for (int i = 0; i < n; ++i)
        {
            const auto e = envelope.processStereo (detectorBuffer.getSample (0, i), detectorBuffer.getSample (1, i));
            noise.setSample (0, i, noise.getSample (0, i) * e);
            noise.setSample (1, i, noise.getSample (1, i) * e);
        }
        // The noise is added after filtering, so it never passes through the filters.
        buffer.addFrom (0, 0, noise, 0, 0, n);
        buffer.addFrom (1, 0, noise, 1, 0, n);
    }

    float fs = 44100.0f;
    LowPassBank lowPass { 20000.0f };
    Vostrel::TwoPoleHighPassFilter<double> highPass1, highPass2;
    NoiseSamplePlayer player;
    juce::AudioBuffer<float> noiseBuffer, detectorBuffer;
    SmoothedGain noiseGain;
    EnvelopeFollower envelope;
    Vostrel::LowShelfFilter<float> detectorShelf;
    Vostrel::PeakFilter<float> peak;
    juce::SmoothedValue<float> lowPassCutoff { 20000.0f }, highPassCutoff { 20.0f }, peakFrequency { 20000.0f };
    // -1 means no coefficients have been set yet.
    float modeLevel = 0.0f, peakInUse = -1.0f;
    double highPassInUse = -1.0;
};
} // namespace

TEST (NoiseTextureEngine, ComputesBitForBitWhatTheStraightforwardFormComputes)
{
    // From the first prepare (the cutoffs glide for 25 ms, then stand still), through a second
    // prepare, every mode, rates where the peak is held under Nyquist, and uneven blocks; the
    // straightforward form follows the envelope unbounded, so the loud rows (peaks of 2.7, about
    // +8.6 dBFS) show that the engine's bound leaves every real signal's envelope as it was.
    NoiseTextureEngine engine;
    ReferenceEngine reference;
    const auto seed = std::random_device {}();
    SCOPED_TRACE ("seed " + std::to_string (seed));
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> uneven (0, 512);

    for (auto [sampleRate, mode, gain] : { std::tuple { 48000, 1, 1.0f },
                                           { 44100, 0, 1.0f },
                                           { 32000, 2, 1.0f },
                                           { 96000, 3, 1.0f },
                                           { 48000, 4, 1.0f },
                                           { 48000, 1, 9.0f },
                                           { 44100, 4, 9.0f } })
    {
        SCOPED_TRACE (std::to_string (sampleRate) + " Hz, mode " + std::to_string (mode) + ", gain " + std::to_string (gain));
        // The same objects are prepared again for each row, so every row after the first also
        // tests a second prepare.
        engine.prepare (sampleRate, 512, 2);
        engine.setEnvelopeLimits (1.0f, 1.0f);
        engine.reset (true);
        engine.setMode ((unsigned) mode);
        reference.prepare (sampleRate, 512);
        reference.setMode (mode);

        // Half a second at each rate, so rows at higher rates run more samples.
        auto input = movingInput (sampleRate / 2, rng);
        input.applyGain (gain);
        juce::AudioBuffer<float> a (input), b (input);
        for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
        {
            // Pieces of 0 to 512 samples, with the last one cut to what remains; zero-length
            // pieces are included.
            const auto n = juce::jmin (uneven (rng), input.getNumSamples() - start);
            // The amount changes at block 20 and the rise at block 30, partway through the run.
            const auto amount = block < 20 ? 1.0f : 0.3f;
            const auto rise = block < 30 ? 40.0f : 180.0f;
            juce::AudioBuffer<float> pieceA (a.getArrayOfWritePointers(), 2, start, n),
                pieceB (b.getArrayOfWritePointers(), 2, start, n);
            engine.setFilterTargets (21500.0f, 10.0f);
            engine.setNoisePlacement (1);
            engine.setAmount (amount);
            engine.setRiseFall (rise, 36.0f);
            engine.setLevel (1.2f);
            engine.process (pieceA);
            reference.process (pieceB, amount, rise, 36.0f, 1.2f);
            start += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

TEST (NoiseTextureEngine, PeakFilterStaysStableBelow43kHz)
{
    // At 22050 and 32000 Hz the 21500 Hz peak target is held at 10975 and 15950 Hz; at 44100 Hz it
    // stays at 21500.
    for (int lowRate : { 22050, 32000, 44100 })
    {
        NoiseTextureEngine engine;
        engine.prepare (lowRate, 256, 2);
        engine.setEnvelopeLimits (1.0f, 1.0f);
        engine.setMode (0);
        std::mt19937 rng (1234);
        // Uniform noise in ±0.5 has an RMS of 0.5 / sqrt (3), about 0.289. After 400 blocks the
        // output must still be finite and below 1.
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
    // The scope opens after prepare and the first setMode, so only the per-block setters, process
    // and the switch to mode 4 at block 50 are counted.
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
