#pragma once

// Processor test helpers for whichever product the test binary is built with.

#include KORVA_PRODUCT_PROCESSOR_HEADER

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace korva::test
{
/** The same sine on every channel, continuing from startSample. */
inline void fillSine (juce::AudioBuffer<float>& buffer, int startSample, double hz, float amplitude, double rate = 48000.0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i,
                              amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (startSample + i) / rate));
}

/** A processor prepared for stereo blocks of blockSize at 48 kHz. */
struct PreparedProcessor : ::testing::Test
{
    void SetUp() override { p.prepareToPlay (48000.0, blockSize); }

    void processSilentBlock()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        p.processBlock (buffer, midi);
    }

    static constexpr int blockSize = 256;
    P p;
    juce::MidiBuffer midi;
};
} // namespace korva::test
