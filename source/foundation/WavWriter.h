#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace Vostrel
{
/** A WAV writer on the stream, which it then owns (the stream is left empty); nullptr, with the
    stream still the caller's, when the format does not take these settings. 32 bits write floats.
*/
inline std::unique_ptr<juce::AudioFormatWriter> makeWavWriter (std::unique_ptr<juce::OutputStream>& stream, double sampleRate,
                                                               int numChannels, int bitsPerSample)
{
    juce::WavAudioFormat wav;
#if JUCE_MAJOR_VERSION >= 8
    return wav.createWriterFor (stream, juce::AudioFormatWriterOptions {}
                                            .withSampleRate (sampleRate)
                                            .withNumChannels (numChannels)
                                            .withBitsPerSample (bitsPerSample));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bitsPerSample, {}, 0));
    if (writer != nullptr)
        stream.release();
    return writer;
#endif
}
} // namespace Vostrel
