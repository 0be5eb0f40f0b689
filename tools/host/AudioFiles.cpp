/*
 * Reads audio files through the framework's basic formats and writes WAV files through the
 * project's writer, resolving every path against the current working directory. Each check that
 * fails throws HostError with the path in its message.
 */
#include "AudioFiles.h"

#include "HostError.h"
#include "foundation/WavWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <memory>

namespace korva::host
{
namespace
{
juce::File fileFor (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

AudioClip AudioFiles::read (const juce::String& path)
{
    const auto file = fileFor (path);
    if (! file.existsAsFile())
        throw HostError ("no such audio file: " + path.toStdString());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        throw HostError ("not a readable audio file: " + path.toStdString());
    // Empty files are rejected here, so a returned clip always holds at least one channel and one
    // sample.
    if (reader->numChannels < 1 || reader->lengthInSamples < 1)
        throw HostError ("audio file holds no samples: " + path.toStdString());
    // AudioBuffer sizes are ints, so longer files are refused before the casts below, and the
    // 64-channel cap bounds the buffer allocated.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() || reader->numChannels > 64)
        throw HostError ("audio file too large: " + path.toStdString());

    AudioClip clip;
    clip.sampleRate = reader->sampleRate;
    clip.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    if (! reader->read (&clip.samples, 0, clip.samples.getNumSamples(), 0, true, true))
        throw HostError ("could not read the samples of " + path.toStdString());
    return clip;
}

void AudioFiles::writeWav (const juce::String& path, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    const auto file = fileFor (path);
    if (! file.getParentDirectory().isDirectory())
        throw HostError ("no folder for the output file: " + path.toStdString());

    // Written next to the target and moved over it, so a failure never leaves half a file.
    juce::TemporaryFile temporary (file);
    {
        // Everything made in this block is destroyed at its closing brace, which closes the
        // temporary file before it is moved over the target.
        auto output = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! output->openedOk())
            throw HostError ("cannot write " + path.toStdString());

        // The writer factory takes a unique_ptr to the base OutputStream type, so the file stream
        // is moved into one.
        std::unique_ptr<juce::OutputStream> stream (std::move (output));
        const auto writer = Vostrel::makeWavWriter (stream, sampleRate, samples.getNumChannels(), bits);
        if (writer == nullptr)
            throw HostError ("cannot make a " + std::to_string (bits) + "-bit WAV writer for " + path.toStdString());

        if (! writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()))
            throw HostError ("could not write the samples to " + path.toStdString());
    }

    // The target is replaced only here; if anything above throws, the TemporaryFile destructor
    // removes the temporary copy.
    if (! temporary.overwriteTargetFileWithTemporary())
        throw HostError ("cannot replace " + path.toStdString());
}
} // namespace korva::host
