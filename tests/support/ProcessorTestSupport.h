#pragma once

// Processor test helpers for whichever product the test binary is built with.

#include KORVA_PRODUCT_PROCESSOR_HEADER

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <string>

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
/** A block five prepared sizes and a bit long through `whole`, and the same input in prepared-size
    pieces through `pieces` (two processors prepared alike): equal sample for sample. */
inline void expectLongBlockEqualsPreparedPieces (P& whole, P& pieces, int prepared, const std::string& what = {})
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> big (2, prepared * 5 + 37);
    fillSine (big, 0, 220.0, 0.4f, 44100.0);
    juce::AudioBuffer<float> reference (big);

    whole.processBlock (big, midi);
    for (int start = 0; start < reference.getNumSamples(); start += prepared)
    {
        const auto n = juce::jmin (prepared, reference.getNumSamples() - start);
        juce::AudioBuffer<float> piece (reference.getArrayOfWritePointers(), 2, start, n);
        pieces.processBlock (piece, midi);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < big.getNumSamples(); ++i)
            ASSERT_EQ (big.getSample (ch, i), reference.getSample (ch, i)) << what << " " << ch << ":" << i;
}
} // namespace korva::test
