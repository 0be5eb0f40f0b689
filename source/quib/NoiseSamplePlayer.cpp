#include "quib/NoiseSamplePlayer.h"
#include "quib/NoiseRecordings.h"

#include "foundation/dsp/BlockPieces.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

NoiseSamplePlayer::NoiseSamplePlayer()
{
    for (int slot = 0; slot < numSlots; ++slot)
    {
        const auto recording = NoiseRecordings::get (slot);
        slots[(size_t) slot] = loadSample (recording.data, recording.size);
    }
}

NoiseSlot NoiseSamplePlayer::loadSample (const void* data, int size)
{
    NoiseSlot result;
    if (data == nullptr || size <= 0)
        return result;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || reader->lengthInSamples > std::numeric_limits<int>::max())
        return result;

    result.sourceSampleRate = reader->sampleRate;
    result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return result;
}

void NoiseSamplePlayer::updateRatio() noexcept
{
    const auto rate = slots[(size_t) selectedSlot].sourceSampleRate;
    ratio = (rate > 0.0 ? rate : 44100.0) / (double) hostSampleRate;
}

void NoiseSamplePlayer::prepare (int sampleRate, int blockSize, int newNumChannels)
{
    hostSampleRate = juce::jmax (1, sampleRate);
    numChannels = newNumChannels;
    updateRatio();

    interpolators.resize ((size_t) juce::jmax (0, numChannels));
    position = 0.0;
    for (auto& interpolator : interpolators)
        interpolator.reset();

    // Sized for the fastest slot, so a mode change never needs more room.
    double maxRatio = 44100.0 / hostSampleRate;
    for (const auto& slot : slots)
        if (slot.sourceSampleRate > 0.0)
            maxRatio = juce::jmax (maxRatio, slot.sourceSampleRate / hostSampleRate);
    scratch.assign ((size_t) std::ceil (juce::jmax (1, blockSize) * maxRatio) + 4, 0.0f);
}

void NoiseSamplePlayer::reset() noexcept
{
    position = 0.0;
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

void NoiseSamplePlayer::selectSample (int slot) noexcept
{
    selectedSlot = juce::jlimit (0, numSlots - 1, slot);
    updateRatio();
    reset();
}

int NoiseSamplePlayer::renderChannel (const juce::AudioBuffer<float>& source, int sourceChannel,
                                      juce::LinearInterpolator& interpolator, float* destination,
                                      int numSamples) noexcept
{
    const auto length = source.getNumSamples();
    const auto* sourceData = source.getReadPointer (sourceChannel);
    auto readPosition = (int) position;
    int consumedTotal = 0;

    // Blocks normally fit the scratch in one piece; longer ones are rendered in pieces that do.
    const auto maxPiece = juce::jmax (1, (int) std::floor ((double) (scratch.size() - 4) / ratio));

    Vostrel::forEachPiece (numSamples, maxPiece, [&] (int done, int piece) {
        const auto needed = juce::jmin ((int) scratch.size(), (int) std::ceil ((double) piece * ratio) + 4);

        for (int j = 0, index = readPosition; j < needed; ++j)
        {
            scratch[(size_t) j] = sourceData[index];
            if (++index == length)
                index = 0;
        }

        const auto consumed = interpolator.process (ratio, scratch.data(), destination + done, piece);
        readPosition = (readPosition + consumed) % length;
        consumedTotal += consumed;
    });

    return consumedTotal;
}

void NoiseSamplePlayer::render (juce::AudioBuffer<float>& output) noexcept
{
    const auto numSamples = output.getNumSamples();
    const auto& source = slots[(size_t) selectedSlot].samples;
    const auto length = source.getNumSamples();

    if (length == 0 || source.getNumChannels() == 0 || scratch.size() <= 4)
    {
        // A recording that failed to decode plays as silence.
        output.clear();
        return;
    }

    const auto channels = juce::jmin (output.getNumChannels(), (int) interpolators.size());
    int consumed = 0;

    // Every channel starts from the same source frame, which keeps the recording's stereo image.
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto sourceChannel = source.getNumChannels() > ch ? ch : 0;
        const auto used = renderChannel (source, sourceChannel, interpolators[(size_t) ch],
                                         output.getWritePointer (ch), numSamples);
        if (ch == 0)
            consumed = used;
    }

    for (int ch = channels; ch < output.getNumChannels(); ++ch)
        output.clear (ch, 0, numSamples);

    position += consumed;
    if (position >= length)
        position = std::fmod (position, (double) length);
}
