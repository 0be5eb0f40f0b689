/*
 * Runs one of five algorithms on each block, fades between them on a switch and sends the result
 * through the output chain. A switch asked for by requestAlgorithm fades the current algorithm out
 * sample by sample, then swaps in and resets the pending one at gain 0, then fades it in from the
 * next block on. Full resets made while nothing has touched the engine since the last one are only
 * counted. catchUpOnResets, called at the start of prepare, process, requestAlgorithm and every
 * set call except setAlgorithm, replays them on the algorithms at once.
 */
#include "engine/ModeEngine.h"

#include <cmath>

ModeEngine::ModeEngine() = default;

float ModeEngine::eggAmountCurve (float amount) noexcept
{
    // The value is clamped to 0..1. The two branches meet at 0.5, where 6 · 0.5^3.585 is about
    // 0.5, so the curve is flat near both ends and steep in the middle; for example 0.25 gives
    // about 0.042.
    const float c = juce::jlimit (0.0f, 1.0f, amount);
    return c < 0.5f ? 6.0f * std::pow (c, 3.585f) : 1.0f - 6.0f * std::pow (1.0f - c, 3.585f);
}

void ModeEngine::prepare (int newSampleRate, int blockSize, int numChannels)
{
    // This clears the untouched mark after replaying any counted resets, so the reset(true) at the
    // end really clears state instead of only being counted.
    catchUpOnResets();
    pizza.prepare (newSampleRate, blockSize, numChannels);
    fish.prepare (newSampleRate, blockSize, numChannels);
    chicken.prepare (newSampleRate, blockSize, numChannels);
    mushroom.prepare (newSampleRate, blockSize, numChannels);
    egg.prepare (newSampleRate, blockSize, numChannels);

    outputChain.prepare (newSampleRate, blockSize);

    // 35 ms in samples, 1680 at 48000 Hz; the fade-out and the fade-in each run for about this
    // many samples.
    fadeLength = (std::int32_t) ((float) newSampleRate * 0.035f);
    fadingOut = fadingIn = false;

    reset (true);
}

void ModeEngine::reset (bool full) noexcept
{
    if (! full)
        return;

    // The reset is counted, not run: catchUpOnResets later hands the count to each algorithm's
    // repeatReset.
    if (untouchedSinceReset)
    {
        ++repeatedResets;
        return;
    }

    pizza.reset();
    fish.reset();
    chicken.reset();
    mushroom.reset();
    egg.reset();

    outputChain.reset();

    fadeCounter = 0;
    fadingOut = fadingIn = false;
    // Further full resets before any other call are only counted from here on.
    untouchedSinceReset = true;
}

void ModeEngine::catchUpOnResets() noexcept
{
    if (! untouchedSinceReset)
        return;

    untouchedSinceReset = false;
    // Each algorithm owes the engine-wide count plus the resets setAlgorithm counted for its slot.
    // For example, three full resets and one setAlgorithm (2) give fish 4 repeats and the others
    // 3.
    auto times = [this] (KorvaMini::ModeSlot slot) { return repeatedResets + repeatedAlgorithmResets[(size_t) slot]; };
    using KorvaMini::ModeSlot;
    pizza.repeatReset (times (ModeSlot::pizza));
    fish.repeatReset (times (ModeSlot::fish));
    chicken.repeatReset (times (ModeSlot::chicken));
    mushroom.repeatReset (times (ModeSlot::mushroom));
    egg.repeatReset (times (ModeSlot::egg));
    repeatedResets = 0;
    repeatedAlgorithmResets.fill (0);
}

void ModeEngine::requestAlgorithm (unsigned int algorithm) noexcept
{
    catchUpOnResets();
    // During a fade-out a request always goes on to retarget it, so asking for the current
    // algorithm again makes the fade-out end by resetting that same algorithm.
    if ((algorithm == currentAlgorithm || algorithm == pendingAlgorithm) && ! fadingOut)
        return;

    // A fade-in runs to its end; the processors repeat their request every block.
    if (fadingIn)
        return;

    // A running fade-out goes on from where it is and leads to the latest request.
    if (! fadingOut)
    {
        fadingOut = true;
        fadeCounter = 0;
    }

    if (isAlgorithm (algorithm))
        pendingAlgorithm = algorithm;
}

void ModeEngine::setAlgorithm (unsigned int algorithm) noexcept
{
    if (isAlgorithm (algorithm))
    {
        currentAlgorithm = algorithm;
        // While untouched, resetting the chosen algorithm would only move its random draws on, so
        // the reset is counted for that slot and replayed by catchUpOnResets.
        if (untouchedSinceReset)
            ++repeatedAlgorithmResets[algorithm];
        else
            resetAlgorithm (algorithm);
    }

    // Pending follows current, so requestAlgorithm ignores a later request for this same
    // algorithm.
    pendingAlgorithm = currentAlgorithm;
    fadingOut = fadingIn = false;
    fadeCounter = 0;
}

void ModeEngine::setFilterTargets (float lowPassHz, float highPassHz) noexcept
{
    catchUpOnResets();
    outputChain.setTargets (lowPassHz, highPassHz);
}

void ModeEngine::setAmount (float amount) noexcept
{
    catchUpOnResets();
    // Only the current algorithm receives the amount; the others keep whatever they last received.
    switch (currentAlgorithm)
    {
        case 0: egg.setAmount (eggAmountCurve (amount)); break;
        case 1: chicken.setAmount (amount); break;
        case 2: fish.setAmount (amount); break;
        case 3: mushroom.setAmount (amount); break;
        case 4: pizza.setAmount (amount); break;
        default: break;
    }
}

void ModeEngine::setModulationDepth (float depth) noexcept
{
    catchUpOnResets();
    pizza.setModulationDepth (depth);
    fish.setModulationDepth (depth);
    chicken.setModulationDepth (depth);
    mushroom.setModulationDepth (depth);
    egg.setModulationDepth (depth);
}

void ModeEngine::setSeed (std::int64_t seed) noexcept
{
    catchUpOnResets();
    // Distinct seeds per algorithm keep their random sources independent.
    pizza.setSeed (seed);
    fish.setSeed (seed + 100);
    chicken.setSeed (seed + 200);
    mushroom.setSeed (seed + 300);
    egg.setSeed (seed + 400);
}

void ModeEngine::processAlgorithm (unsigned int algorithm, juce::AudioBuffer<float>& buffer) noexcept
{
    using KorvaMini::ModeSlot;
    // Numbers above 4 match no case, so nothing runs.
    switch ((ModeSlot) algorithm)
    {
        case ModeSlot::egg: egg.process (buffer); break;
        case ModeSlot::chicken: chicken.process (buffer); break;
        case ModeSlot::fish: fish.process (buffer); break;
        case ModeSlot::mushroom: mushroom.process (buffer); break;
        case ModeSlot::pizza: pizza.process (buffer); break;
    }
}

void ModeEngine::resetAlgorithm (unsigned int algorithm) noexcept
{
    using KorvaMini::ModeSlot;
    switch ((ModeSlot) algorithm)
    {
        case ModeSlot::egg: egg.reset(); break;
        case ModeSlot::chicken: chicken.reset(); break;
        case ModeSlot::fish: fish.reset(); break;
        case ModeSlot::mushroom: mushroom.reset(); break;
        case ModeSlot::pizza: pizza.reset(); break;
    }
}

void ModeEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    catchUpOnResets();
    jassert (buffer.getNumChannels() >= 2);

    // The current algorithm runs on the whole block before any fade, so a swap made inside
    // applyFade plays only from the next block.
    processAlgorithm (currentAlgorithm, buffer);

    const int numSamples = buffer.getNumSamples();
    // An empty block returns here, leaving any fade where it stands.
    if (numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    // The fade only scales the algorithm's output, so it runs as a pass of its own.
    if (fadingOut || fadingIn)
        for (int i = 0; i < numSamples; ++i)
            applyFade (left[i], right[i]);

    outputChain.process (left, right, numSamples);

    // The fade-out ended in this block, so the fade-in starts at gain 0 with the next block, which
    // is where the new algorithm first plays.
    if (switched)
    {
        switched = false;
        fadeCounter = 0;
        fadingOut = false;
        fadingIn = true;
    }
}

void ModeEngine::applyFade (float& left, float& right) noexcept
{
    const auto length = (float) fadeLength;

    if (fadingOut)
    {
        // The gain steps down from 1 by 1/fadeLength each sample. With 1680 it reaches 0 on the
        // 1681st sample of the fade-out, where the swap happens and the counter stops.
        const float g = 1.0f - (float) fadeCounter / length;
        left *= g;
        right *= g;

        // switched limits this to a single swap per fade; process clears it when it turns the fade
        // into a fade-in.
        if (fadeCounter == fadeLength && ! switched)
        {
            // The rest of this block stays at gain 0; the new algorithm plays from the next.
            currentAlgorithm = pendingAlgorithm;
            resetAlgorithm (currentAlgorithm);
            switched = true;
        }
        else if (fadeCounter < fadeLength)
        {
            ++fadeCounter;
        }
    }
    else if (fadingIn)
    {
        // The gain rises from 0 by 1/fadeLength. After fadeLength samples the fade ends, and the
        // last gain applied is (fadeLength − 1)/fadeLength.
        const float g = (float) fadeCounter / length;
        left *= g;
        right *= g;

        if (++fadeCounter >= fadeLength)
        {
            fadingIn = false;
            fadeCounter = 0;
        }
    }
}
