/*
 * Sends each channel through two modulated delay stages in series. Each stage reads at
 * 0.5·D·(1+w), where w comes from its own oscillator or from values the caller supplies. The work
 * runs a chunk at a time: fillChunk fills every sample's w and depth D for both stages, then
 * runLines or runLinePairs moves the lines through cursors and writes their positions back with
 * take. Rates and depths glide over ramps whose lengths prepare sets, and reset snaps them to
 * their targets. oscillatorLanes prepares the oscillators for LfoLanes, whose results can come
 * back through processWithOscillators.
 */
#include "engine/ModulatedDelay.h"

#include <cmath>
#include <tuple>
#include <utility>

ModulatedDelay::ModulatedDelay() = default;

void ModulatedDelay::setSeed (juce::int64 seed) noexcept
{
    lfo1.setSeed (seed);
    lfo2.setSeed (seed + 1);
}

void ModulatedDelay::prepare (double newSampleRate, int blockSize, int numChannels)
{
    sampleRate = (float) newSampleRate;

    // Each line holds 20 ms, which is 960 samples at 48000 Hz, rounded up; every read delay is
    // clamped to this.
    const int maximumDelay = (int) std::ceil (0.02f * sampleRate);
    for (auto* lines : { &stage1Lines, &stage2Lines })
    {
        lines->clear();
        // Clearing before resizing drops the old lines, so every line is built and prepared
        // afresh.
        lines->resize ((size_t) numChannels);
        for (auto& line : *lines)
            line.prepare (maximumDelay);
    }

    lfo1.prepare ((int) sampleRate, blockSize);
    lfo2.prepare ((int) sampleRate, blockSize);

    // Ramp lengths in samples, rounded down. At 48000 Hz the rates glide over 2400 samples, depth
    // 1 over 24000 and depth 2 over 4800.
    const auto steps = [this] (double seconds) { return (int) std::floor (seconds * (double) sampleRate); };
    lfo1Rate.reset (steps (0.05));
    lfo2Rate.reset (steps (0.05));
    depth1Ms.reset (steps (0.5));
    depth2Ms.reset (steps (0.1));

    reset();
}

void ModulatedDelay::reset() noexcept
{
    lfo1.reset();
    lfo2.reset();
    for (auto* value : { &lfo1Rate, &depth1Ms, &lfo2Rate, &depth2Ms })
        value->setCurrentAndTargetValue (value->getTargetValue());
    for (auto* lines : { &stage1Lines, &stage2Lines })
        for (auto& line : *lines)
            line.reset();
}

void ModulatedDelay::repeatReset (std::uint64_t times) noexcept
{
    // Only the oscillators are moved on; the lines and ramps are not touched here.
    lfo1.repeatReset (times);
    lfo2.repeatReset (times);
}

/** One stretch of the block: each sample's stage values and depths in samples. */
struct ModulatedDelay::Chunk
{
    // w holds a stage's sweep value for each sample, and D holds its depth in samples.
    float w1[chunkLength], w2[chunkLength], D1[chunkLength], D2[chunkLength];
};

void ModulatedDelay::fillChunk (Chunk& chunk, int numSamples, int shape, const float* values1, const float* values2) noexcept
{
    // On this path the rate ramps do not advance. A disabled stage's w is left unwritten, which is
    // never read because runLines compiles that stage out.
    if (values1 != nullptr || values2 != nullptr)
    {
        // Worked out already, for the stages that are enabled.
        for (auto [enabled, values, w] :
             { std::tuple (stage1Enabled, values1, chunk.w1), std::tuple (stage2Enabled, values2, chunk.w2) })
            if (enabled)
                for (int i = 0; i < numSamples; ++i)
                    w[i] = 0.5f + 0.5f * values[i];
    }
    else if (lfo1Rate.isSmoothing() || lfo2Rate.isSmoothing())
    {
        // The oscillators' rates move sample by sample: each oscillator's own ramp is retargeted
        // before each of its samples.
        for (int i = 0; i < numSamples; ++i)
        {
            // A disabled stage still takes its rate on every sample, but its oscillator does not
            // advance.
            lfo1.setRate (lfo1Rate.getNextValue(), false);
            lfo2.setRate (lfo2Rate.getNextValue(), false);
            chunk.w1[i] = stage1Enabled ? 0.5f + 0.5f * lfo1.getNextValue (shape, Lfo::ownPhase) : 0.0f;
            chunk.w2[i] = stage2Enabled ? 0.5f + 0.5f * lfo2.getNextValue (shape, Lfo::ownPhase) : 0.0f;
        }
    }
    else
    {
        // The same target every sample: only the first setRate can change anything.
        lfo1.setRate (lfo1Rate.getTargetValue(), false);
        lfo2.setRate (lfo2Rate.getTargetValue(), false);
        for (auto [enabled, lfo, w] :
             { std::tuple (stage1Enabled, &lfo1, chunk.w1), std::tuple (stage2Enabled, &lfo2, chunk.w2) })
        {
            if (! enabled)
                continue;
            // The oscillator's block call fills w with raw values, which the next loop maps to 0.5
            // + 0.5x in place, turning -1..1 into 0..1.
            lfo->getNextValues (shape, w, numSamples);
            for (int i = 0; i < numSamples; ++i)
                w[i] = 0.5f + 0.5f * w[i];
        }
    }

    // Depths glide on every sample whether or not their stage is enabled; 5 ms at 48000 Hz gives D
    // = 240.
    for (auto [depth, D] : { std::pair (&depth1Ms, chunk.D1), std::pair (&depth2Ms, chunk.D2) })
        for (int i = 0; i < numSamples; ++i)
            D[i] = depth->getNextValue() * 0.001f * sampleRate;
}

template <bool stage1, bool stage2, bool mirror>
void ModulatedDelay::runLines (float* samples, size_t channel, const Chunk& chunk, int numSamples) noexcept
{
    // The cursors hold the positions for the chunk; the line objects hold them again only after
    // take.
    auto line1 = stage1Lines[channel].cursor();
    auto line2 = stage2Lines[channel].cursor();
    const float limit1 = (float) stage1Lines[channel].getMaximumDelayInSamples();
    const float limit2 = (float) stage2Lines[channel].getMaximumDelayInSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        float x = samples[i];
        if constexpr (stage1)
        {
            const float w1 = chunk.w1[i];
            line1.push (x);
            // The read delay runs from D/2 at w = 0 to D at w = 1, and the mirrored channel uses 1
            // − w. With D = 240 and w = 0.25 that is 150 samples, or 210 when mirrored. Stage 2
            // reads stage 1's output.
            x = line1.pop (juce::jlimit (0.0f, limit1, 0.5f * chunk.D1[i] * (1.0f + (mirror ? 1.0f - w1 : w1))));
        }
        if constexpr (stage2)
        {
            const float w2 = chunk.w2[i];
            line2.push (x);
            x = line2.pop (juce::jlimit (0.0f, limit2, 0.5f * chunk.D2[i] * (1.0f + (mirror ? 1.0f - w2 : w2))));
        }
        samples[i] = x;
    }

    // Both cursors are taken back, even for a stage compiled out, whose positions did not move.
    stage1Lines[channel].take (line1);
    stage2Lines[channel].take (line2);
}

template <bool stage1, bool stage2>
void ModulatedDelay::runLinePairs (float* left, float* right, const Chunk& chunk, int numSamples) noexcept
{
    // One pair of cursors serves both channels, which read at the same place.
    auto lines1 = stage1Lines[0].pairWith (stage1Lines[1]);
    auto lines2 = stage2Lines[0].pairWith (stage2Lines[1]);
    const float limit1 = (float) stage1Lines[0].getMaximumDelayInSamples();
    const float limit2 = (float) stage2Lines[0].getMaximumDelayInSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        float l = left[i], r = right[i];
        if constexpr (stage1)
        {
            lines1.push (l, r);
            lines1.pop (juce::jlimit (0.0f, limit1, 0.5f * chunk.D1[i] * (1.0f + chunk.w1[i])), l, r);
        }
        if constexpr (stage2)
        {
            lines2.push (l, r);
            lines2.pop (juce::jlimit (0.0f, limit2, 0.5f * chunk.D2[i] * (1.0f + chunk.w2[i])), l, r);
        }
        left[i] = l;
        right[i] = r;
    }

    // Both lines take the first cursor's positions, which keeps them in lockstep for the next
    // block's check.
    for (auto* line : { &stage1Lines[0], &stage1Lines[1] })
        line->take (lines1.first);
    for (auto* line : { &stage2Lines[0], &stage2Lines[1] })
        line->take (lines2.first);
}

bool ModulatedDelay::linesInLockstep() const noexcept
{
    return stage1Lines[0].inLockstepWith (stage1Lines[1]) && stage2Lines[0].inLockstepWith (stage2Lines[1]);
}

bool ModulatedDelay::oscillatorRatesHeld() const noexcept
{
    return ! lfo1Rate.isSmoothing() && ! lfo2Rate.isSmoothing();
}

int ModulatedDelay::oscillatorLanes (int shape, float* values1, float* values2, LfoLanes::Lane* lanes) noexcept
{
    // Held rates only: while a ramp runs, fillChunk sets each oscillator's rate before every
    // sample instead.
    jassert (oscillatorRatesHeld());
    // This is the same rate setting as fillChunk's held-rate path, so the lanes match what its
    // block calls would give.
    lfo1.setRate (lfo1Rate.getTargetValue(), false);
    lfo2.setRate (lfo2Rate.getTargetValue(), false);
    int count = 0;
    // Lanes follow stage order and skip disabled stages, so the count is 0, 1 or 2 and lanes needs
    // room for two.
    if (stage1Enabled)
        lanes[count++] = { &lfo1, shape, nullptr, values1 };
    if (stage2Enabled)
        lanes[count++] = { &lfo2, shape, nullptr, values2 };
    return count;
}

void ModulatedDelay::process (juce::AudioBuffer<float>& buffer, int shape) noexcept
{
    run (buffer, shape, nullptr, nullptr);
}

void ModulatedDelay::processWithOscillators (juce::AudioBuffer<float>& buffer, const float* values1,
                                             const float* values2) noexcept
{
    jassert (values1 != nullptr && values2 != nullptr);
    // The shape is passed as 0 but goes unused, because fillChunk takes supplied values before it
    // looks at the shape.
    run (buffer, 0, values1, values2);
}

void ModulatedDelay::run (juce::AudioBuffer<float>& buffer, int shape, const float* values1, const float* values2) noexcept
{
    const int numChannels = buffer.getNumChannels();
    jassert ((size_t) numChannels <= stage1Lines.size());
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    float* const* channels = buffer.getArrayOfWritePointers();
    // Mirroring needs a second channel; a mono block runs unmirrored.
    const bool mirrored = mirrorRight && numChannels > 1;

    // A chunk at a time: first both oscillators and the depths over the chunk, then each
    // channel through its lines with the positions in registers. The channels share nothing
    // but those values, so the order of the work does not change a sample.
    // Two unmirrored channels whose lines stand at the same positions read at the same places:
    // both go through the lines together. (A mono block moves channel 0 alone and ends that.)
    const bool paired = numChannels == 2 && ! mirrored && linesInLockstep();
    Chunk chunk;
    for (int start = 0; start < n; start += chunkLength)
    {
        // m is the chunk's length; only the last chunk can be shorter.
        const int m = std::min (chunkLength, n - start);
        fillChunk (chunk, m, shape, values1 == nullptr ? nullptr : values1 + start,
                   values2 == nullptr ? nullptr : values2 + start);

        // paired was fixed before the loop. The paired path moves both channels' lines together,
        // so the choice holds for every chunk.
        if (paired)
        {
            float* left = channels[0] + start;
            float* right = channels[1] + start;
            // With no stage enabled neither path changes the samples, though fillChunk has still
            // moved the depth ramps.
            if (stage1Enabled && stage2Enabled)
                runLinePairs<true, true> (left, right, chunk, m);
            else if (stage1Enabled)
                runLinePairs<true, false> (left, right, chunk, m);
            else if (stage2Enabled)
                runLinePairs<false, true> (left, right, chunk, m);
            continue;
        }

        for (int c = 0; c < numChannels; ++c)
        {
            float* samples = channels[c] + start;
            const auto ch = (size_t) c;
            // Only channel 1 mirrors; any later channels run like channel 0.
            const bool mirror = mirrored && c == 1;
            // Each combination has its own instantiation, so the stage and mirror tests are
            // settled at compile time rather than on each sample.
            if (stage1Enabled && stage2Enabled)
                mirror ? runLines<true, true, true> (samples, ch, chunk, m) : runLines<true, true, false> (samples, ch, chunk, m);
            else if (stage1Enabled)
                mirror ? runLines<true, false, true> (samples, ch, chunk, m)
                       : runLines<true, false, false> (samples, ch, chunk, m);
            else if (stage2Enabled)
                mirror ? runLines<false, true, true> (samples, ch, chunk, m)
                       : runLines<false, true, false> (samples, ch, chunk, m);
        }
    }
}
