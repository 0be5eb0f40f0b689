#include "engine/ModeEngine.h"

#include <cmath>

ModeEngine::ModeEngine() = default;

float ModeEngine::eggAmountCurve (float amount) noexcept
{
    const float c = juce::jlimit (0.0f, 1.0f, amount);
    return c < 0.5f ? 6.0f * std::pow (c, 3.585f) : 1.0f - 6.0f * std::pow (1.0f - c, 3.585f);
}

void ModeEngine::prepare (int newSampleRate, int blockSize, int numChannels)
{
    pizza.prepare (newSampleRate, blockSize, numChannels);
    fish.prepare (newSampleRate, blockSize, numChannels);
    chicken.prepare (newSampleRate, blockSize, numChannels);
    mushroom.prepare (newSampleRate, blockSize, numChannels);
    egg.prepare (newSampleRate, blockSize, numChannels);

    outputChain.prepare (newSampleRate, blockSize);

    fadeLength = (std::int32_t) ((float) newSampleRate * 0.035f);
    fadingOut = fadingIn = false;

    reset (true);
}

void ModeEngine::reset (bool full) noexcept
{
    if (! full)
        return;

    pizza.reset();
    fish.reset();
    chicken.reset();
    mushroom.reset();
    egg.reset();

    outputChain.reset();

    fadeCounter = 0;
    fadingOut = fadingIn = false;
}

void ModeEngine::requestAlgorithm (unsigned int algorithm) noexcept
{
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

    if (algorithm <= 4)
        pendingAlgorithm = algorithm;
}

void ModeEngine::setAlgorithm (unsigned int algorithm) noexcept
{
    if (algorithm <= 4)
    {
        currentAlgorithm = algorithm;
        resetAlgorithm (algorithm);
    }

    pendingAlgorithm = currentAlgorithm;
    fadingOut = fadingIn = false;
    fadeCounter = 0;
}

void ModeEngine::setFilterTargets (float lowPassHz, float highPassHz) noexcept
{
    outputChain.setTargets (lowPassHz, highPassHz);
}

void ModeEngine::setAmount (float amount) noexcept
{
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
    pizza.setModulationDepth (depth);
    fish.setModulationDepth (depth);
    chicken.setModulationDepth (depth);
    mushroom.setModulationDepth (depth);
    egg.setModulationDepth (depth);
}

void ModeEngine::setSeed (std::int64_t seed) noexcept
{
    // Distinct seeds per algorithm keep their random sources independent.
    pizza.setSeed (seed);
    fish.setSeed (seed + 100);
    chicken.setSeed (seed + 200);
    mushroom.setSeed (seed + 300);
    egg.setSeed (seed + 400);
}

template <bool reference>
void ModeEngine::processAlgorithm (unsigned int algorithm, juce::AudioBuffer<float>& buffer) noexcept
{
    switch (algorithm)
    {
        case 0: reference ? egg.processReference (buffer) : egg.process (buffer); break;
        case 1: reference ? chicken.processReference (buffer) : chicken.process (buffer); break;
        case 2: fish.process (buffer); break;
        case 3: mushroom.process (buffer); break;
        case 4: reference ? pizza.processReference (buffer) : pizza.process (buffer); break;
        default: break;
    }
}

void ModeEngine::resetAlgorithm (unsigned int algorithm) noexcept
{
    switch (algorithm)
    {
        case 0: egg.reset(); break;
        case 1: chicken.reset(); break;
        case 2: fish.reset(); break;
        case 3: mushroom.reset(); break;
        case 4: pizza.reset(); break;
        default: break;
    }
}

void ModeEngine::process (juce::AudioBuffer<float>& buffer) noexcept
{
    processBlock<false> (buffer);
}

void ModeEngine::processReference (juce::AudioBuffer<float>& buffer) noexcept
{
    processBlock<true> (buffer);
}

template <bool reference>
void ModeEngine::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    jassert (buffer.getNumChannels() >= 2);

    processAlgorithm<reference> (currentAlgorithm, buffer);

    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    if constexpr (reference)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float l = left[i], r = right[i];
            applyFade (l, r);
            outputChain.processSample (l, r);
            left[i] = l;
            right[i] = r;
        }
    }
    else
    {
        // The fade only scales the algorithm's output, so it runs as a pass of its own.
        if (fadingOut || fadingIn)
            for (int i = 0; i < numSamples; ++i)
                applyFade (left[i], right[i]);

        outputChain.process (left, right, numSamples);
    }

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
        const float g = 1.0f - (float) fadeCounter / length;
        left *= g;
        right *= g;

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
