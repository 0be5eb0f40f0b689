#pragma once

#include "foundation/ProcessorBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstddef>

namespace Vostrel
{
/** True when no sample of any channel lies above 1e-4 in magnitude; an empty block is silent. */
inline bool isBlockSilent (const juce::AudioBuffer<float>& buffer) noexcept
{
    constexpr float threshold = 1.0e-4f;
    const auto numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < numSamples; ++i)
            if (std::abs (samples[i]) > threshold)
                return false;
    }
    return true;
}

/** The products' silence gate: skips the engine once ten processed blocks in a row left
    silent output and the input is silent with no parameter moved since the last silent block.
    It also owns the rule that resets the engine after a lapse of the audio-running flag or a
    skipped block. Audio thread only; the last-seen values start at a value no parameter holds,
    so the first silent block always counts as a change. */
template <std::size_t NumValues>
class SilenceGate
{
public:
    using Values = std::array<float, NumValues>;

    explicit SilenceGate (const Values& impossibleValues) noexcept : lastValues (impossibleValues) {}

    /** Runs the block-entry steps and returns true when the engine must be skipped.
        resetEngine is called before deciding, when the engine has to start afresh. */
    template <typename ResetEngine>
    bool beginBlock (ProcessorBase& base, int preparedBlockSize, bool inputSilent, const Values& values,
                     ResetEngine&& resetEngine) noexcept
    {
        if (inputSilent)
        {
            if (values != lastValues)
                inputSilent = false;
            lastValues = values;
        }

        const bool wasRunning = base.isAudioActive();
        if (preparedBlockSize != 0)
            base.markAudioActive();
        else
            base.clearAudioActive();

        if (! wasRunning || skippedLastBlock)
        {
            resetEngine();
            skippedLastBlock = false;
        }

        if (silentBlockCount == maxSilentBlocks && inputSilent)
        {
            skippedLastBlock = true;
            return true;
        }
        return false;
    }

    /** Call after the engine ran on the block. */
    void endBlock (const juce::AudioBuffer<float>& processed) noexcept
    {
        if (! isBlockSilent (processed))
            silentBlockCount = 0;
        else
            silentBlockCount = silentBlockCount < maxSilentBlocks ? silentBlockCount + 1 : 0;
    }

    bool hasSkippedLastBlock() const noexcept { return skippedLastBlock; }

private:
    static constexpr int maxSilentBlocks = 10;

    int silentBlockCount = 0;
    bool skippedLastBlock = false;
    Values lastValues;
};
} // namespace Vostrel
