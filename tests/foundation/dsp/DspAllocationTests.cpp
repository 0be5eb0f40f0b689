// After prepare, processing and the per-block setters of every shared DSP unit stay off the heap.

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/Compressor.h"
#include "foundation/dsp/EnvelopeFollower.h"
#include "foundation/dsp/FastDecibels.h"
#include "foundation/dsp/LowPassBank.h"
#include "foundation/dsp/SmoothedGain.h"

#include "DspTestSupport.h"
#include "support/AllocationCounter.h"

namespace
{
// Sets new parameters before every sample, the first one rising by one each step, so any work a
// parameter change triggers falls inside the counted scope. Both channels' outputs are summed so
// the processing feeds a result.
template <typename T, typename Filter>
T sweep (Filter& filter, const std::vector<float>& input)
{
    T sum = 0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        filter.setParameters (T (200 + n), T (0.7), T (3));
        sum += filter.processSample (T (input[n]), 0) + filter.processSample (T (input[n]), 1);
    }
    return sum;
}

TEST (DspAllocation, ProcessingAllocatesNothingAfterPrepare)
{
    const auto input = korva::test::seededNoise (2048, korva::test::testSeed());

    Vostrel::PeakFilter<float> peak;
    Vostrel::LowShelfFilter<float> lowShelf;
    Vostrel::LowShelfFilter<double> lowShelfDouble;
    Vostrel::HighShelfFilter<float> highShelf;
    Vostrel::TwoPoleHighPassFilter<double> highPass;
    Vostrel::TwoPoleLowPassFilter<float> lowPass;
    peak.prepare (48000.0f);
    lowShelf.prepare (48000.0f);
    lowShelfDouble.prepare (48000.0);
    highShelf.prepare (48000.0f);
    highPass.prepare (48000.0);
    lowPass.prepare (48000.0f);

    LowPassBank bank (20000.0f);
    bank.prepare (48000.0f, 512, 2);

    EnvelopeFollower follower;
    follower.prepare (48000.0);

    SmoothedGain gain;
    gain.prepare (48000, 512, 2);

    Vostrel::Compressor compressor;
    compressor.prepare ({ 48000.0, 512, 2 });

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, input.data(), 512);
    juce::dsp::AudioBlock<float> block (buffer);

    // Every result is added into sink, which is checked finite at the end, so no processed value
    // goes unused.
    double sink = 0.0;
    // The scope opens after all the prepare calls, so it counts only processing, setters, resets
    // and the second prepare below.
    korva::test::AllocationCounter::Scope scope;

    sink += double (sweep<float> (peak, input) + sweep<float> (lowShelf, input) + sweep<float> (highShelf, input)
                    + sweep<float> (lowPass, input));
    sink += sweep<double> (lowShelfDouble, input) + sweep<double> (highPass, input);
    peak.reset();
    // Preparing again at a new rate is inside the scope too and must not allocate.
    peak.prepare (44100.0f);

    for (size_t n = 0; n < input.size(); ++n)
    {
        // The cutoff falls by one per sample, from 20000 to 17953, so the bank gets a new cutoff
        // on every sample.
        bank.setCutoff (20000.0f - float (n));
        float left = input[n], right = -input[n];
        bank.processSample (left, 0);
        bank.processSample (right, 1);
        sink += double (left + right);
    }
    bank.reset();

    // The attack limit is raised before an attack of 120 is set. Both the mono and the stereo
    // calls then run on each sample.
    follower.setAttackLimit (1.0f);
    follower.setAttack (120.0f);
    follower.setRelease (30.0f);
    follower.setInputGainDecibels (-9.0f);
    for (size_t n = 0; n < input.size(); ++n)
        sink += double (follower.process (input[n]) + follower.processStereo (input[n], -input[n]));
    for (int n = 0; n < 1200; ++n) // long enough for the window to empty on silence
        sink += double (follower.process (0.0f));
    follower.reset();

    gain.setGainDecibels (-6.0f);
    gain.process (buffer);
    gain.setGainLinear (1.5f);
    gain.process (buffer);
    gain.reset();

    compressor.setThreshold (-30.0f);
    compressor.setKnee (6.0f);
    compressor.setRatio (4.0f);
    compressor.setAttack (0.002f);
    compressor.setRelease (0.1f);
    compressor.setMakeupGain (3.0f, false);
    // Four in-place passes over the same 512-sample block, after every setter has been called
    // once.
    for (int i = 0; i < 4; ++i)
        compressor.process (juce::dsp::ProcessContextReplacing<float> (block));
    compressor.reset();

    for (float x : input)
        sink += double (fastDecibelsToGain (x * 100.0f) + fastGainToDecibels (x));

    EXPECT_EQ (scope.allocations(), 0u);
    EXPECT_TRUE (std::isfinite (sink));
}
} // namespace
