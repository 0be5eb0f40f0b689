#pragma once

// An algorithm seen through its straightforward form, for the algorithm driver: the same
// setters, and processReference in place of process.

#include "AlgorithmDriver.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace korva::test
{
template <typename Algorithm>
struct ReferenceForm
{
    Algorithm& algorithm;

    void setAmount (float amount) noexcept { algorithm.setAmount (amount); }
    void setModulationDepth (float depth) noexcept { algorithm.setModulationDepth (depth); }
    void process (juce::AudioBuffer<float>& buffer) noexcept { algorithm.processReference (buffer); }
};

/** One run of an algorithm against its reference: sample rate, block sizes (cycled), the
    settings from given samples on, and the length in samples. */
struct FastPathRun
{
    const char* name;
    int sampleRate;
    std::vector<int> blockSizes;
    std::vector<SettingChange> changes;
    int length;
};

inline void PrintTo (const FastPathRun& run, std::ostream* os)
{
    *os << run.name;
}

inline std::string fastPathRunName (const ::testing::TestParamInfo<FastPathRun>& testInfo)
{
    std::string name = testInfo.param.name;
    for (auto& ch : name)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return name;
}
} // namespace korva::test
