/*
 * Runs algorithm 1 on channels 0 and 1 of each block: a high shelf whose gain follows a
 * high-passed envelope of the input, then four bands in series with amount-driven trims after the
 * first, second and fourth, a low shelf that cuts only above amount 0.75, a depth trim, and last
 * the delay. The smoothed amount is first written per sample into amountBuffer, which the bands
 * and trims all read. Each derived gain is cached against the setting it was made for, so
 * coefficients and decibel conversions are redone only on change. prepare must run before process,
 * and it ends by calling reset.
 */
#include "engine/ChickenAlgorithm.h"

#include "engine/GainDrivenShelf.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
// Corner and Q shared by the detector's high-pass and the dynamic shelf, so the detector hears the
// band the shelf acts on.
constexpr float dynamicShelfHz = 391.0f, dynamicShelfQ = 0.34f;
} // namespace

//==============================================================================
float ChickenAlgorithm::trim1Db (float a) noexcept
{
    // Zero up to amount 0.25, then falls linearly to -10 dB at 0.5 and holds there; at 0.4 it
    // gives 10 - 16 = -6 dB.
    if (a <= 0.25f)
        return 0.0f;
    return a < 0.5f ? 10.0f - 40.0f * a : -10.0f;
}

float ChickenAlgorithm::trim2Db (float a) noexcept
{
    // Zero up to 0.5, -4 dB at 0.75 and -9 dB at 1; the two sloped pieces meet at 0.75.
    if (a <= 0.5f)
        return 0.0f;
    return a <= 0.75f ? 8.0f - 16.0f * a : -4.0f - 5.0f * (4.0f * a - 3.0f);
}

float ChickenAlgorithm::trim3Db (float a) noexcept
{
    // Each piece meets the next, so the trim is continuous in the amount: -2 dB at 0.25, 7 dB at
    // 0.5, 12.25 dB at 0.75 and 18.5 dB at 1.
    if (a < 0.25f)
        return -8.0f * a;
    if (a <= 0.5f)
        return 36.0f * a - 11.0f;
    return a <= 0.75f ? 21.0f * a - 3.5f : 25.0f * a - 6.5f;
}

void ChickenAlgorithm::prepare (int sampleRate, int blockSize, int numChannels)
{
    const auto fs = (double) sampleRate;
    // A 25 ms glide: at 48 kHz, floor(0.025 x 48000) = 1200 samples.
    amountSmoother.reset ((int) std::floor (0.025f * (float) sampleRate));
    amountBuffer.setSize (1, blockSize);
    depthBuffer.setSize (1, blockSize);
    detectorBuffer.setSize (1, blockSize);

    delay.prepare (fs, blockSize, numChannels);

    lowShelf.prepare (fs);
    // A gain of 0 dB leaves the shelf flat, and lowShelfGainDb matches it, so process recomputes
    // coefficients only once the amount first asks for a cut.
    lowShelf.setParameters (100.0, 0.1, 0.0);
    lowShelfGainDb = 0.0;

    for (auto& band : bands)
        band.prepare (sampleRate, blockSize, numChannels);

    // Flat until the first gain other than 0 dB moves it to its working corner.
    dynamicShelf.prepare ((float) sampleRate);
    dynamicShelf.setParameters (6000.0f, 0.25f, 0.0f);
    dynamicShelfGainDb = 0.0f;
    // The angle for 391 Hz is computed once here and handed to GainDrivenShelf on every block.
    dynamicShelfAngle = dynamicShelf.angleFor (dynamicShelfHz);

    sidechainHighPass.prepare (fs);
    sidechainHighPass.setParameters ((double) dynamicShelfHz, (double) dynamicShelfQ, 0.0);

    envelope.prepare (fs);
    envelope.setInputGainDecibels (-9.0f);
    envelope.setAttack (0.0f);
    envelope.setRelease (20.0f);

    // Clears every filter state and snaps the smoother, so nothing from before prepare carries
    // into the first block.
    reset();
}

void ChickenAlgorithm::reset() noexcept
{
    // Jumps to the target, so the block after a reset does not glide.
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    amountBuffer.clear();
    depthBuffer.clear();
    lowShelf.reset();
    dynamicShelf.reset();
    sidechainHighPass.reset();
    delay.reset();
    envelope.reset();
    for (auto& band : bands)
        band.reset();
    // The -1 sentinels force the next trim and depth lookups to recompute their gains.
    trimAmounts = { -1.0f, -1.0f, -1.0f };
    depthGainFor = -1.0f;
}

void ChickenAlgorithm::repeatReset (std::uint64_t times) noexcept
{
    delay.repeatReset (times);
}

void ChickenAlgorithm::setAmount (float amount) noexcept
{
    amountSmoother.setTargetValue (amount);
}

void ChickenAlgorithm::setModulationDepth (float depth) noexcept
{
    modulationDepth = depth;
    delay.setMix (depth, false);
}

void ChickenAlgorithm::setSeed (juce::int64 seed) noexcept
{
    delay.setSeed (seed);
}

float ChickenAlgorithm::trimGainFor (int index, float a, float (*trimDb) (float)) noexcept
{
    auto& lastTrimAmount = trimAmounts[(size_t) index];
    auto& gain = trimGains[(size_t) index];
    // Converts only when the amount changes, so a held amount reuses the cached gain. For trim1Db
    // at 0.4 this is -6 dB, a gain of about 0.50.
    if (a != lastTrimAmount)
    {
        gain = Vostrel::decibelsToGain (trimDb (a));
        lastTrimAmount = a;
    }
    return gain;
}

void ChickenAlgorithm::applyTrim (juce::AudioBuffer<float>& buffer, int index, float (*trimDb) (float), bool steady) noexcept
{
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    const auto* amounts = amountBuffer.getReadPointer (0);
    const int numSamples = buffer.getNumSamples();

    if (steady)
    {
        // The gain of the first sample holds for the block.
        const float gain = trimGainFor (index, amounts[0], trimDb);
        juce::FloatVectorOperations::multiply (left, gain, numSamples);
        juce::FloatVectorOperations::multiply (right, gain, numSamples);
        return;
    }

    // While gliding, each sample looks up its own gain; runs of equal amounts still hit the cache.
    for (int i = 0; i < numSamples; ++i)
    {
        const float gain = trimGainFor (index, amounts[i], trimDb);
        left[i] *= gain;
        right[i] *= gain;
    }
}

void ChickenAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Needs both channels, and no more samples than prepare sized the scratch buffers for.
    jassert (buffer.getNumChannels() >= 2 && buffer.getNumSamples() <= amountBuffer.getNumSamples());

    const int numSamples = buffer.getNumSamples();
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto* amounts = amountBuffer.getWritePointer (0);
    auto* depths = depthBuffer.getWritePointer (0);

    const auto runBand = [this, &buffer] (Band& band) { band.process (buffer, amountBuffer); };

    // Envelope-driven shelf: the detector hears the signal above 391 Hz. It depends on the input
    // alone: its high-pass and the follower run as passes of their own, and only the shelf whose
    // gain they drive stays serial.
    if (amountSmoother.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            amounts[i] = amountSmoother.getNextValue();
    else
        std::fill (amounts, amounts + numSamples, amountSmoother.getTargetValue());
    // The depth is constant within a block, but a buffer of it lets the gliding depth trim below
    // read it per sample.
    std::fill (depths, depths + numSamples, modulationDepth);

    auto* detector = detectorBuffer.getWritePointer (0);
    {
        using Vostrel::DoublePair, Vostrel::FloatPair;
        Vostrel::StereoBiquad<double> highPass (sidechainHighPass);
        for (int i = 0; i < numSamples; ++i)
        {
            // The sidechain filter runs in double on both channels. The detector takes the larger
            // magnitude of the two, so both channels drive one shared shelf gain.
            const auto d = highPass.process (DoublePair::widen (FloatPair::load (left + i, right + i))).narrow();
            detector[i] = std::max (std::abs (d.left()), std::abs (d.right()));
        }
        // The state goes back to the member so the next block continues the filter.
        highPass.storeState (sidechainHighPass);
    }
    // Follows the detector in place, then scales it by amount x 14.5 into the values
    // GainDrivenShelf reads. At amount 0 every value is 0; at 0.5 a level of 0.2 gives 1.45.
    envelope.processBlock (detector, detector, numSamples);
    for (int i = 0; i < numSamples; ++i)
        detector[i] = amounts[i] * 14.5f * detector[i];

    // The envelope moves only the gain: the shelf keeps its corner's angle.
    GainDrivenShelf::process (dynamicShelf, dynamicShelfHz, dynamicShelfQ, dynamicShelfAngle, dynamicShelfGainDb, detector, left,
                              right, numSamples);

    // A steady amount holds every amount-driven gain and the low shelf's setting for the block.
    const bool steady =
        numSamples > 0 && std::all_of (amounts, amounts + numSamples, [a = amounts[0]] (float x) { return x == a; });

    // Each band reads amountBuffer itself and picks its own steady or per-sample path. On an empty
    // block steady is false, and the per-sample loops below do nothing.
    runBand (bands[0]);
    applyTrim (buffer, 0, trim1Db, steady);
    runBand (bands[1]);

    if (steady)
    {
        // Trim 2 and the low shelf in one pass, both channels in one register.
        using Vostrel::DoublePair, Vostrel::FloatPair;
        const float a = amounts[0];
        const auto gain = FloatPair::broadcast (trimGainFor (1, a, trim2Db));
        // The shelf cuts only above amount 0.75: at 0.875, q = 0.5 and gainDb = -0.75; at 1 it is
        // -1.5 dB.
        const float q = a > 0.75f ? 4.0f * a - 3.0f : 0.0f;
        const double gainDb = -1.5 * (double) q;
        // Coefficients are recomputed only when the gain differs from the last one set.
        if (gainDb != lowShelfGainDb)
        {
            lowShelf.setParameters (100.0, 0.1, gainDb);
            lowShelfGainDb = gainDb;
        }
        Vostrel::StereoBiquad<double> shelf (lowShelf);
        for (int i = 0; i < numSamples; ++i)
            shelf.process (DoublePair::widen (FloatPair::load (left + i, right + i) * gain)).narrow().store (left + i, right + i);
        shelf.storeState (lowShelf);
    }
    else
    {
        // The trim runs per sample first, then the shelf below works on the trimmed samples.
        applyTrim (buffer, 1, trim2Db, false);
        // The shelf's state in a local copy: the buffer writes could alias the member.
        auto shelf = lowShelf;
        for (int i = 0; i < numSamples; ++i)
        {
            const float a = amounts[i];
            const float q = a > 0.75f ? 4.0f * a - 3.0f : 0.0f;
            const double gainDb = -1.5 * (double) q;
            // lowShelfGainDb is shared with the steady branch, so a change of gain is caught even
            // when consecutive blocks take different branches.
            if (gainDb != lowShelfGainDb)
            {
                shelf.setParameters (100.0, 0.1, gainDb);
                lowShelfGainDb = gainDb;
            }
            // Channel indices 0 and 1 keep the two channels' states apart within the one filter.
            left[i] = (float) shelf.processSample ((double) left[i], 0);
            right[i] = (float) shelf.processSample ((double) right[i], 1);
        }
        // Writes the advanced state and any new coefficients back to the member.
        lowShelf = shelf;
    }

    runBand (bands[2]);
    runBand (bands[3]);

    const auto updateDepthGain = [this] (float m) {
        if (m != depthGainFor)
        {
            // -1.4 dB per unit of depth: depth 1 gives a gain of about 0.851.
            depthGain = Vostrel::decibelsToGain (-1.4f * m);
            depthGainFor = m;
        }
    };
    if (steady)
    {
        // Trim 3 and the depth trim in one pass; the depth holds for the block too.
        const float trimGain = trimGainFor (2, amounts[0], trim3Db);
        // Only the first sample's depth is used, since the depth is constant within the block.
        updateDepthGain (depths[0]);
        const float depth = depthGain;
        for (auto* channel : { left, right })
            for (int i = 0; i < numSamples; ++i)
                channel[i] = channel[i] * trimGain * depth;
    }
    else
    {
        applyTrim (buffer, 2, trim3Db, false);
        for (int i = 0; i < numSamples; ++i)
        {
            updateDepthGain (depths[i]);
            left[i] *= depthGain;
            right[i] *= depthGain;
        }
    }

    // The delay runs last on the whole buffer, with the wet mix that setModulationDepth set.
    delay.process (buffer);
}
