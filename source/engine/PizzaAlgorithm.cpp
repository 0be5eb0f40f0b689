/*
 * Runs a stereo degradation chain driven by a smoothed amount and a modulation depth: an input
 * trim, then the bands in series, then a modulated delay, then a low shelf followed by eight
 * two-pole low-passes whose cutoffs four oscillators sweep. Each band soft-clips with gains scaled
 * by the amount, blends in a compressed copy by the amount, and passes a nine-filter tone chain
 * whose corners follow the amount. process first writes each sample's smoothed amount into
 * amountBuffer, and every later stage reads it, so prepare must size that buffer before any
 * process call. Each stage caches the amount or oscillator value it last configured for and
 * recomputes coefficients only when that value changes; prepare and reset set these caches to -1
 * so the next sample reconfigures. The low-pass stage keeps filter states in two-lane registers
 * for the block and writes them back into the filters at its end.
 */
#include "engine/PizzaAlgorithm.h"

#include "engine/PizzaToneChain.h"
#include "foundation/dsp/Decibels.h"
#include "foundation/dsp/NyquistGuard.h"
#include "foundation/dsp/StereoBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
// Per-band decibel gains before and after the clipper, indexed by band. updateGains scales them by
// the amount, so at amount 0 every gain is unity, and at amount 1 the third band takes -1.75 dB in
// and -0.75 dB out.
constexpr float bandPreGainsDb[] = { 0.0f, 0.0f, -1.75f, -1.25f };
constexpr float bandPostGainsDb[] = { 0.0f, 0.5f, -0.75f, -0.75f };

// Q of the even and odd LFO low-passes: the first values hold until the oscillators first move
// them, the second once they do.
constexpr float preparedEvenQ = 0.5411061f, preparedOddQ = 1.306563f;
// retuneLowPassPair compares Q as well for the fast oscillators, so because these differ from the
// prepared values, a fast oscillator's first value retunes its filters even when the cutoff stays.
constexpr float drivenEvenQ = 0.541f, drivenOddQ = 1.306f;

// Ceiling for every low-pass cutoff, applied before the Nyquist hold.
constexpr float topCutoffHz = 21500.0f;

// Ramp length in samples, rounded down; 0.025 s at 48000 Hz gives 1200.
int rampSamples (int sampleRate, double seconds) noexcept
{
    return (int) std::floor (seconds * (double) sampleRate);
}
} // namespace

//==============================================================================
void PizzaAlgorithm::Band::setGains (float preGainDecibels, float postGainDecibels) noexcept
{
    preGainDb = preGainDecibels;
    postGainDb = postGainDecibels;
}

void PizzaAlgorithm::Band::prepare (int newSampleRate, int blockSize, int numChannels)
{
    reset();

    sampleRate = (double) newSampleRate;
    highPass.prepare (sampleRate);
    for (auto& f : lowPasses)
        f.prepare ((float) newSampleRate);
    lowShelf.prepare (sampleRate);
    for (auto& f : peaks)
        f.prepare ((float) newSampleRate);

    // The compressor's fixed settings are applied again on every prepare, after its prepare call.
    compressor.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
    compressor.setAttack (attackSeconds);
    compressor.setRelease (releaseSeconds);
    compressor.setThreshold (thresholdDb);
    compressor.setKnee (kneeDb);
    compressor.setRatio (compressionRatio);
    compressor.setMakeupGain (makeupDb, true);
    compressor.setRmsDetection (true);

    // The band copies channels 0 and 1 into this buffer, whatever the channel count.
    compressorBuffer.setSize (juce::jmax (2, numChannels), blockSize);
    compressorBuffer.clear();
}

void PizzaAlgorithm::Band::reset() noexcept
{
    highPass.reset();
    for (auto& f : lowPasses)
        f.reset();
    lowShelf.reset();
    for (auto& f : peaks)
        f.reset();
    compressor.reset();
    compressorBuffer.clear();
    // -1 makes the next sample's amount differ from the cache, so gains and filters are recomputed
    // from it.
    lastGainAmount = -1.0f;
    lastFilterAmount = -1.0f;
}

// Crossfades x with (4/π)·arctan(x), using a polynomial arctangent for |x| ≤ 1. At a = 0 x passes
// unchanged; at a = 1 the full curve applies. For example, x = 1 maps to 1 for any a. For x = 0.5,
// arcTangent ≈ 0.4622 and the curve gives ≈ 0.588, so a = 0.5 returns ≈ 0.544.
float PizzaAlgorithm::Band::clip (float x, float a) noexcept
{
    const float magnitude = std::abs (x);
    const float arcTangent =
        (float) (0.7853981633974483 * (double) x + (double) (x * (1.0f - magnitude) * (0.2447f + 0.0663f * magnitude)));
    return x - a * (x - 1.2732395f * arcTangent);
}

void PizzaAlgorithm::Band::updateGains (float a) noexcept
{
    // Both gains scale in decibels by a, so a = 0.5 on a -1.75 dB band gives -0.875 dB.
    preGain = Vostrel::decibelsToGain (a * preGainDb);
    postGain = Vostrel::decibelsToGain (a * postGainDb);
    lastGainAmount = a;
}

void PizzaAlgorithm::Band::updateFilters (float a) noexcept
{
    const float u = 9.975808f * (1.0f - a) + 8.168203f * a; // ln of 21500 Hz at a = 0, 3527 Hz at a = 1
    // Each low-pass corner is a fixed offset from u in log space, so the three keep fixed ratios.
    // At a = 0 the first and third land above 21500 Hz and are clamped to it, leaving all three at
    // that ceiling.
    const auto lowPassHz = [this] (float lnHz) {
        return KorvaMini::holdBelowNyquist (juce::jmin (topCutoffHz, std::exp (lnHz)), sampleRate);
    };

    // The high-pass rises from 20 Hz at a = 0 to 100 Hz at a = 1 (2^2.321928 ≈ 5), while its Q
    // falls from 0.79 to 0.71.
    highPass.setParameters ((double) (20.0f * std::exp2 (2.321928f * a)), (double) (0.79f * (1.0f - a) + 0.71f * a), 0.0);
    lowPasses[0].setParameters (lowPassHz (u + 0.988842f), 1.05f, 0.0f);
    lowPasses[1].setParameters (lowPassHz (u), 0.75f, 0.0f);
    lowPasses[2].setParameters (lowPassHz (u + 1.208499f), 0.9f, 0.0f);
    // The shelf and peak gains are all proportional to a, so at a = 0 they are flat and only the
    // high-pass and low-passes shape the tone.
    lowShelf.setParameters (111.0, (double) 0.16f, (double) (-2.5f * a));
    // At host rates of 11025 Hz and below the upper peaks would sit at or above Nyquist.
    const auto peakHz = [this] (float hz) { return KorvaMini::holdBelowNyquist (hz, sampleRate); };
    peaks[0].setParameters (peakHz (454.0f), 0.54f, 1.6f * a);
    peaks[1].setParameters (peakHz (6642.0f), 2.82f, -9.6f * a);
    peaks[2].setParameters (peakHz (3490.0f), 0.46f, 4.82f * a);
    peaks[3].setParameters (peakHz (3764.0f), 0.51f, -1.5f * a);
    lastFilterAmount = a;
}

void PizzaAlgorithm::Band::compressCopy (const float* left, const float* right, int n) noexcept
{
    // Writes the compressed copy into compressorBuffer and leaves the inputs untouched, so
    // processWhileGliding can blend per sample.
    compressor.process (left, right, compressorBuffer.getWritePointer (0), compressorBuffer.getWritePointer (1), n);
}

void PizzaAlgorithm::Band::process (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& amounts) noexcept
{
    const int n = buffer.getNumSamples();
    jassert (n <= compressorBuffer.getNumSamples() && buffer.getNumChannels() >= 2);
    const float* amount = amounts.getReadPointer (0);

    // While the amount glides the settings change per sample.
    const float a = n > 0 ? amount[0] : 0.0f;
    // An empty block also takes the gliding path, where no sample is processed; the steady path
    // reads amount[0], which needs at least one sample.
    if (n == 0 || ! std::all_of (amount, amount + n, [a] (float x) { return x == a; }))
    {
        processWhileGliding (buffer, amounts);
        return;
    }

    // A steady amount: the same steps stage by stage, the nine filters in registers.
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    if (a != lastGainAmount)
        updateGains (a);
    const float pre = preGain, post = postGain;
    for (int i = 0; i < n; ++i)
    {
        left[i] = clip (left[i] * pre, a) * post;
        right[i] = clip (right[i] * pre, a) * post;
    }

    // The compressed copy mixed back in by the amount, without the copy.
    compressor.processAndMix (left, right, n, a);

    if (a != lastFilterAmount)
        updateFilters (a);

    PizzaToneChain (highPass, lowPasses, lowShelf, peaks).process (left, right, n);
}

void PizzaAlgorithm::Band::processWhileGliding (juce::AudioBuffer<float>& buffer,
                                                const juce::AudioBuffer<float>& amounts) noexcept
{
    const int n = buffer.getNumSamples();
    jassert (n <= compressorBuffer.getNumSamples() && buffer.getNumChannels() >= 2);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    const float* amount = amounts.getReadPointer (0);

    // Gains are recomputed only when a sample's amount differs from the last one used, so a held
    // value costs no updates.
    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != lastGainAmount)
            updateGains (a);

        left[i] = clip (left[i] * preGain, a) * postGain;
        right[i] = clip (right[i] * preGain, a) * postGain;
    }

    // The whole clipped block is compressed before any blending, so the compressor hears the
    // unblended signal.
    compressCopy (left, right, n);

    const float* compressedLeft = compressorBuffer.getReadPointer (0);
    const float* compressedRight = compressorBuffer.getReadPointer (1);

    // A linear crossfade by each sample's amount: a = 0.25 keeps 75% of the clipped signal and
    // adds 25% of its compressed copy.
    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        left[i] = (1.0f - a) * left[i] + a * compressedLeft[i];
        right[i] = (1.0f - a) * right[i] + a * compressedRight[i];
    }

    for (int i = 0; i < n; ++i)
    {
        const float a = amount[i];
        if (a != lastFilterAmount)
            updateFilters (a);

        // Each channel passes the high-pass, three low-passes, the low shelf and four peaks in
        // turn; c selects each filter's state for that channel.
        for (int c = 0; c < 2; ++c)
        {
            float x = c == 0 ? left[i] : right[i];
            x = (float) highPass.processSample ((double) x, c);
            for (auto& f : lowPasses)
                x = f.processSample (x, c);
            x = (float) lowShelf.processSample ((double) x, c);
            for (auto& f : peaks)
                x = f.processSample (x, c);
            (c == 0 ? left[i] : right[i]) = x;
        }
    }
}

//==============================================================================
PizzaAlgorithm::PizzaAlgorithm()
{
    // Band b takes the b-th entry of both gain tables, which hold four entries each.
    for (size_t b = 0; b < bands.size(); ++b)
        bands[b].setGains (bandPreGainsDb[b], bandPostGainsDb[b]);
}

void PizzaAlgorithm::prepare (int newSampleRate, int blockSize, int numChannels)
{
    sampleRate = (double) newSampleRate;

    for (auto& band : bands)
        band.prepare (newSampleRate, blockSize, numChannels);

    lowShelf.prepare (sampleRate);
    lowShelf.setParameters (474.0, (double) 0.1f, 0.0);

    // The amount and depth ramps both last 25 ms. Jumping each smoother to its target afterwards
    // means no ramp starts from a stale value after prepare.
    const int ramp = rampSamples (newSampleRate, 0.025);
    amountSmoother.reset (ramp);
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getTargetValue());
    modulationDepth.reset (ramp);
    modulationDepth.setCurrentAndTargetValue (modulationDepth.getTargetValue());

    amountBuffer.setSize (1, blockSize);
    amountBuffer.clear();

    delay.prepare (sampleRate, blockSize, numChannels);
    // These delay oscillator settings are fixed here; process later changes only the delay depths
    // and lfo2's rate.
    delay.lfo1Rate.setCurrentAndTargetValue (1.0f);
    delay.lfo2.setWander (25.0f, false);
    delay.lfo2.setSmoothing (0.0f, false);
    delay.lfo1.setWander (25.0f, false);
    delay.lfo1.setSmoothing (1.0f, false);

    for (auto& f : lowPasses)
        f.prepare ((float) newSampleRate);

    // Oscillators 0 and 1 run at 4 and drive filters 0 to 3; 2 and 3 run at 20 and drive filters 4
    // to 7. processCutoffLowPasses treats these as the slow and fast groups.
    for (size_t k = 0; k < cutoffLfos.size(); ++k)
    {
        cutoffLfos[k].prepare (newSampleRate, blockSize);
        cutoffLfos[k].setRate (k < 2 ? 4.0f : 20.0f, false);
        cutoffLfos[k].setSmoothing (2.0f, false);
    }

    // Every low-pass starts at 20 kHz, held below Nyquist, with Qs alternating by index.
    // lowPassFrequencies and lowPassQs mirror what each filter holds, and retuning compares
    // against them.
    const float preparedHz = KorvaMini::holdBelowNyquist (20000.0f, sampleRate);
    for (size_t j = 0; j < lowPasses.size(); ++j)
    {
        lowPassQs[j] = j % 2 == 0 ? preparedEvenQ : preparedOddQ;
        lowPasses[j].setParameters (preparedHz, lowPassQs[j], 0.0f);
        lowPassFrequencies[j] = preparedHz;
    }

    // The settings above replace what the caches describe, so the next sample recomputes them
    // even when prepare runs again without a reset.
    lastGainAmount = -1.0f;
    lastShelfAmount = -1.0f;
    lastLfoValues.fill (-1.0f);
}

void PizzaAlgorithm::reset() noexcept
{
    lowShelf.reset();
    for (auto& f : lowPasses)
        f.reset();
    for (auto& band : bands)
        band.reset();

    // The smoothers stop at their current value, dropping any ramp in progress; inputTrim stays at
    // unity until the next sample recomputes it.
    amountSmoother.setCurrentAndTargetValue (amountSmoother.getCurrentValue());
    modulationDepth.setCurrentAndTargetValue (modulationDepth.getCurrentValue());
    amountBuffer.clear();
    delay.reset();
    for (auto& lfo : cutoffLfos)
        lfo.reset();

    lastGainAmount = -1.0f;
    lastShelfAmount = -1.0f;
    lastLfoValues.fill (-1.0f);
    inputTrim = 1.0f;
}

void PizzaAlgorithm::repeatReset (std::uint64_t times) noexcept
{
    delay.repeatReset (times);
    for (auto& lfo : cutoffLfos)
        lfo.repeatReset (times);
}

void PizzaAlgorithm::setAmount (float amount) noexcept
{
    amountSmoother.setTargetValue (amount);
}

void PizzaAlgorithm::setModulationDepth (float depth) noexcept
{
    // The depth is shaped by the 0.85 power before smoothing, so 0.5 becomes about 0.555 while 0
    // and 1 stay put.
    modulationDepth.setTargetValue (std::pow (depth, 0.85f));
}

void PizzaAlgorithm::setSeed (std::int64_t seed) noexcept
{
    // Oscillator k gets seed + k and the delay gets seed + 4.
    for (size_t k = 0; k < cutoffLfos.size(); ++k)
        cutoffLfos[k].setSeed (seed + (std::int64_t) k);
    delay.setSeed (seed + 4);
}

void PizzaAlgorithm::setLowPassPair (int lfoIndex, float cutoff, bool onlyOnLargerMove) noexcept
{
    // Oscillator lfoIndex drives filters 2·lfoIndex and 2·lfoIndex + 1. With onlyOnLargerMove, a
    // filter whose cached cutoff is within 0.1 Hz of the new one keeps its coefficients, and a NaN
    // cutoff also fails that test.
    for (int j = 2 * lfoIndex; j <= 2 * lfoIndex + 1; ++j)
    {
        auto& frequency = lowPassFrequencies[(size_t) j];
        if (onlyOnLargerMove && ! (std::abs (cutoff - frequency) > 0.1f))
            continue;

        lowPasses[(size_t) j].setParameters (cutoff, j % 2 == 0 ? drivenEvenQ : drivenOddQ, 0.0f);
        frequency = cutoff;
        lowPassQs[(size_t) j] = j % 2 == 0 ? drivenEvenQ : drivenOddQ;
    }
}

bool PizzaAlgorithm::retuneLowPassPair (int k, float v) noexcept
{
    // followLfo's settings, computing one angle for both filters of the pair and skipping a filter
    // whose frequency and Q would not change (its coefficients would come out the same).
    lastLfoValues[(size_t) k] = v;
    // For example, v = 0 gives 21500 Hz, v = -1 gives about 11 kHz (21500 · 2^-0.967), and any
    // positive v clamps to 21500 before the Nyquist hold.
    const float cutoff =
        KorvaMini::holdBelowNyquist (juce::jlimit (0.0f, topCutoffHz, topCutoffHz * std::exp2 (0.9668331f * v)), sampleRate);

    const auto even = (size_t) (2 * k), odd = even + 1;
    // Slow pairs (k < 2) ignore moves of 0.1 Hz or less and never look at Q. Fast pairs retune on
    // any change of cutoff or Q.
    const auto moves = [this, k, cutoff] (size_t j, float q) {
        if (k < 2)
            return std::abs (cutoff - lowPassFrequencies[j]) > 0.1f;
        return cutoff != lowPassFrequencies[j] || q != lowPassQs[j];
    };
    const bool moveEven = moves (even, drivenEvenQ), moveOdd = moves (odd, drivenOddQ);
    if (! moveEven && ! moveOdd)
        return false;

    // The angle is computed once from the even filter and reused for both filters or for the one
    // that moves.
    const auto angle = lowPasses[even].angleFor (cutoff);
    if (moveEven && moveOdd)
    {
        Vostrel::TwoPoleLowPassFilter<float>::setParametersPair (lowPasses[even], drivenEvenQ, lowPasses[odd], drivenOddQ, cutoff,
                                                                 angle);
    }
    else
    {
        auto& moved = moveEven ? lowPasses[even] : lowPasses[odd];
        moved.setParameters (cutoff, moveEven ? drivenEvenQ : drivenOddQ, angle);
    }

    // Only the retuned filters update their caches. A skipped slow filter keeps its stored cutoff,
    // so small moves add up until the gap exceeds 0.1 Hz.
    for (const auto j : { even, odd })
    {
        if (j == even ? moveEven : moveOdd)
        {
            lowPassFrequencies[j] = cutoff;
            lowPassQs[j] = j == even ? drivenEvenQ : drivenOddQ;
        }
    }
    return true;
}

void PizzaAlgorithm::followLfo (int k, float v) noexcept
{
    // Gives the same cutoff as retuneLowPassPair but applies it filter by filter through
    // setLowPassPair without a shared angle; the 0.1 Hz threshold applies only to oscillators 0
    // and 1.
    const float cutoff = juce::jlimit (0.0f, topCutoffHz, topCutoffHz * std::exp2 (0.9668331f * v));
    setLowPassPair (k, KorvaMini::holdBelowNyquist (cutoff, sampleRate), k < 2);
    lastLfoValues[(size_t) k] = v;
}

namespace
{
/** Two one-channel sections side by side: a left-channel filter in lane 0 and a right-channel one
    in lane 1, each with its own coefficients, computing what each filter's processSample computes
    for its channel. */
struct MixedPair
{
    using Pair = Vostrel::FloatPair;
    // Per-lane coefficients, and s1 and s2 as the transposed direct form II state.
    Pair b0, b1, b2, a1, a2, s1, s2;

    void load (const Vostrel::BiquadFilter<float>& left, const Vostrel::BiquadFilter<float>& right) noexcept
    {
        const auto l = left.getSnapshot(), r = right.getSnapshot();
        takeCoefficients (l, r);
        // Lane 0 takes the left filter's channel 0 state and lane 1 the right filter's channel 1
        // state, matching the channel each lane carries.
        s1 = Pair::of (l.s1[0], r.s1[1]);
        s2 = Pair::of (l.s2[0], r.s2[1]);
    }

    /** New coefficients from the filters; the state in the registers stays. */
    void reloadCoefficients (const Vostrel::BiquadFilter<float>& left, const Vostrel::BiquadFilter<float>& right) noexcept
    {
        takeCoefficients (left.getSnapshot(), right.getSnapshot());
    }

    void takeCoefficients (const Vostrel::BiquadFilter<float>::Snapshot& l,
                           const Vostrel::BiquadFilter<float>::Snapshot& r) noexcept
    {
        b0 = Pair::of (l.b0, r.b0);
        b1 = Pair::of (l.b1, r.b1);
        b2 = Pair::of (l.b2, r.b2);
        a1 = Pair::of (l.a1, r.a1);
        a2 = Pair::of (l.a2, r.a2);
    }

    /** Hands each filter back the state of the channel it runs on; the other channel's stays. */
    void store (Vostrel::BiquadFilter<float>& left, Vostrel::BiquadFilter<float>& right) const noexcept
    {
        const auto l = left.getSnapshot(), r = right.getSnapshot();
        left.setState (s1.left(), l.s1[1], s2.left(), l.s2[1]);
        right.setState (r.s1[0], s1.right(), r.s2[0], s2.right());
    }

    Pair process (Pair x) noexcept
    {
        // Transposed direct form II on both lanes at once: with b0 = 1 and every other coefficient
        // 0, the input passes unchanged.
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};
} // namespace

void PizzaAlgorithm::processCutoffLowPasses (float* left, float* right, int numSamples) noexcept
{
    const float* amount = amountBuffer.getReadPointer (0);

    // The left channel runs through filters 0, 1, 4, 5 and the right through 2, 3, 6, 7: pairs
    // (0, 2), (1, 3), (4, 6), (5, 7) share registers, the states staying in them. The oscillators
    // do not hear the signal, so each runs a chunk ahead in one block call; a moving one retunes
    // its two filters, and their register pairs take up the new coefficients. The shelf hands its
    // state back and takes it up again when the amount moves.
    auto& f = lowPasses;
    MixedPair p0, p1, p2, p3;
    p0.load (f[0], f[2]);
    p1.load (f[1], f[3]);
    p2.load (f[4], f[6]);
    p3.load (f[5], f[7]);
    // The shelf runs as a stereo double-precision copy; lowShelf's own state is stale until
    // storeState writes the copy's state back.
    Vostrel::StereoBiquad<double> shelf (lowShelf);

    // Oscillator values are fetched 64 at a time, so a 150-sample block takes chunks of 64, 64 and
    // 22.
    constexpr int chunk = 64;
    float values[4][chunk];

    for (int start = 0; start < numSamples; start += chunk)
    {
        const int m = std::min (chunk, numSamples - start);
        for (size_t k = 0; k < cutoffLfos.size(); ++k)
            cutoffLfos[k].getNextValues (7, values[k], m);

        for (int c = 0; c < m; ++c)
        {
            const int i = start + c;
            const float a = amount[i];
            if (a != lastShelfAmount)
            {
                // Changing the shelf gain (2·a dB, so 1 dB at a = 0.5) first saves the running
                // state into lowShelf and then rebuilds the copy from it. The new coefficients
                // therefore continue from the same state instead of zero.
                shelf.storeState (lowShelf);
                lowShelf.setParameters (474.0, (double) 0.1f, (double) (2.0f * a));
                lastShelfAmount = a;
                shelf = Vostrel::StereoBiquad<double> (lowShelf);
            }

            auto x = shelf.process (Vostrel::DoublePair::widen (Vostrel::FloatPair::load (left + i, right + i))).narrow();

            bool slowMoved = false, fastMoved = false;
            for (int k = 0; k < 4; ++k)
            {
                const float v = values[k][c];
                // Unchanged oscillator values are skipped via the cache; a group counts as moved
                // only if retuneLowPassPair changed at least one filter.
                if (v != lastLfoValues[(size_t) k] && retuneLowPassPair (k, v))
                    (k < 2 ? slowMoved : fastMoved) = true;
            }
            // Coefficients are reloaded before this sample's low-passes, so a retuned cutoff acts
            // from the same sample; the register states are not touched.
            if (slowMoved)
            {
                p0.reloadCoefficients (f[0], f[2]);
                p1.reloadCoefficients (f[1], f[3]);
            }
            if (fastMoved)
            {
                p2.reloadCoefficients (f[4], f[6]);
                p3.reloadCoefficients (f[5], f[7]);
            }

            x = p3.process (p2.process (p1.process (p0.process (x))));
            x.store (left + i, right + i);
        }
    }

    // The filter states go back into the filters, so the next call, which loads them again,
    // continues from them.
    p0.store (f[0], f[2]);
    p1.store (f[1], f[3]);
    p2.store (f[4], f[6]);
    p3.store (f[5], f[7]);
    shelf.storeState (lowShelf);
}

void PizzaAlgorithm::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int n = buffer.getNumSamples();
    jassert (n <= amountBuffer.getNumSamples() && buffer.getNumChannels() >= 2);
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    // The oscillator and delay depths are set from the depth's target once per block, not from its
    // per-sample ramp.
    const float d = modulationDepth.getTargetValue();
    for (auto& lfo : cutoffLfos)
    {
        lfo.setDepth (50.0f * d, false);
        lfo.setOffset (-50.0f * d, false);
    }
    // At full depth the delay depths target 5.25 ms and 0.828 ms.
    delay.depth1Ms.setTargetValue (5.25f * d);
    delay.depth2Ms.setTargetValue (0.828f * d);

    float* amount = amountBuffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
    {
        // This loop must run before the bands and the low-pass stage, because both read each
        // sample's smoothed amount from amountBuffer.
        const float a = amountSmoother.getNextValue();
        amount[i] = a;
        modulationDepth.getNextValue();

        if (a != lastGainAmount)
        {
            // The trim rises 4 dB per unit of amount, up to 1 dB at a = 0.25, and stays there. For
            // example, a = 0.1 gives 0.4 dB, about ×1.047.
            inputTrim = Vostrel::decibelsToGain (a < 0.25f ? 4.0f * a : 1.0f);
            lastGainAmount = a;
        }
        left[i] *= inputTrim;
        right[i] *= inputTrim;
    }

    // Each band works in place on the whole buffer, so each hears the previous band's output, and
    // all read the same per-sample amounts.
    for (auto& band : bands)
        band.process (buffer, amountBuffer);

    // lfo2's rate grows with the square root of the depth: 5 at d = 0, 7.5 at d = 0.25 and 10 at d
    // = 1.
    delay.lfo2Rate.setTargetValue (5.0f + 5.0f * std::sqrt (d));
    delay.process (buffer, 1);

    // The shelf and swept low-passes close the chain, after the delay.
    processCutoffLowPasses (left, right, n);
}
