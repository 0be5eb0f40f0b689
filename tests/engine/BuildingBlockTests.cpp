// What every building block of the engine shares: the same output whatever the block layout
// (one block, sample by sample, odd splits), with ramps and random draws running across the
// block boundaries, and no heap allocation once prepared.

#include "engine/BiquadPairWavefront.h"
#include "reference/StraightforwardForm.h"
#include "engine/FilteredModulatedDelay.h"
#include "engine/ModulatedDelay.h"
#include "engine/ModulatedFilterUnit.h"
#include "engine/StereoWidth.h"

#include "EngineTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/TestNames.h"

#include <memory>

namespace
{
using namespace korva::test;

// Every unit and the extra oscillator in the fast-path cases are prepared at this one rate with a
// 512-sample block size.
constexpr int fs = 48000;

/** A prepared unit with ramps started, and the per-block work its owner does. */
struct Case
{
    // Used in failure messages and, through testNameOf, as the parameterised test name.
    const char* name;
    // Each call builds and prepares a fresh unit, so the reference run and every layout run start
    // from the same state.
    std::function<BlockProcessor()> make;
};

// The fixed seed makes the unit's random draws repeat from one make() to the next. The second
// setMix call starts a ramp toward 0.8 that runs across block boundaries. The shared_ptr keeps the
// unit alive inside the copied BlockProcessor lambda.
std::shared_ptr<FilteredModulatedDelay> chorus()
{
    auto unit = std::make_shared<FilteredModulatedDelay>();
    unit->setSeed (17);
    unit->prepare (fs, 512, 2);
    unit->setMix (0.0f, true);
    unit->setMix (0.8f, false);
    return unit;
}

std::shared_ptr<ModulatedDelay> vibrato()
{
    auto unit = std::make_shared<ModulatedDelay>();
    unit->setSeed (23);
    // Set before prepare so that preparation sees the mirrored layout.
    unit->mirrorRight = true;
    unit->prepare (fs, 512, 2);
    unit->lfo1.setWander (60.0f, true);
    unit->lfo2.setSmoothing (5.0f, true);
    // Both oscillators get new rate and depth targets, so modulation ramps are running when
    // processing starts.
    unit->lfo1Rate.setTargetValue (3.0f);
    unit->depth1Ms.setTargetValue (4.0f);
    unit->lfo2Rate.setTargetValue (0.7f);
    unit->depth2Ms.setTargetValue (7.0f);
    return unit;
}

std::shared_ptr<ModulatedFilterUnit> reducer()
{
    auto unit = std::make_shared<ModulatedFilterUnit>();
    unit->setSeed (29);
    unit->prepare (fs, 512, 2);
    // The hold rate starts at 6000 and is sent toward 900, so a ramp is in progress during the
    // first blocks, next to the other ramped settings.
    unit->setHoldRate (6000.0f, true);
    unit->setHoldRate (900.0f, false);
    unit->setBitDepth (5.0f, false);
    unit->setBlend (0.6f, false);
    unit->setJitter (0.4f, false);
    unit->setPreFilterOffset (1.0f, false);
    return unit;
}

std::shared_ptr<StereoWidth> width()
{
    // No seed is set here, unlike the other three factories.
    auto unit = std::make_shared<StereoWidth>();
    unit->prepare (fs, 512, 2);
    unit->setWidth (0.2f);
    return unit;
}

const std::vector<Case>& cases()
{
    // Built once, so the indices from Range (0, 5) and the name lookup in the instantiation refer
    // to the same entries.
    static const std::vector<Case> all {
        { "FilteredModulatedDelay",
          [] {
              auto u = chorus();
              return BlockProcessor ([u] (juce::AudioBuffer<float>& b) {
                  // Sends the same mix target again before each block, as an owner does, so the
                  // layout test also covers a call that arrives once per block whatever its
                  // length.
                  u->setMix (0.8f, false);
                  u->process (b);
              });
          } },
        { "ModulatedDelay",
          [] {
              auto u = vibrato();
              return BlockProcessor ([u] (juce::AudioBuffer<float>& b) { u->process (b, 1); });
          } },
        { "ModulatedDelay shape 8",
          [] {
              auto u = vibrato();
              return BlockProcessor ([u] (juce::AudioBuffer<float>& b) { u->process (b, 8); });
          } },
        { "ModulatedFilterUnit",
          [] {
              auto u = reducer();
              return BlockProcessor ([u] (juce::AudioBuffer<float>& b) {
                  u->setBlend (0.6f, false);
                  u->process (b);
              });
          } },
        { "StereoWidth",
          [] {
              auto u = width();
              return BlockProcessor ([u] (juce::AudioBuffer<float>& b) {
                  u->setWidth (0.2f);
                  u->process (b);
              });
          } },
    };
    return all;
}

class BuildingBlock : public ::testing::TestWithParam<size_t>
{};

TEST_P (BuildingBlock, GivesTheSameOutputWhateverTheBlockLayout)
{
    // The parameter is an index into cases().
    const auto& c = cases()[GetParam()];
    const auto seed = testSeed();
    const auto input = stereoNoise (12000, seed);
    // The reference is the whole 12000-sample input processed as one block.
    const auto reference = processInBlocks (input, 12000, c.make());
    for (const auto& [layout, sizes] : blockLayouts (12000))
    {
        const auto output = processInBlocks (input, sizes, c.make());
        // Exact vector equality: any rounding difference between layouts fails.
        EXPECT_EQ (output.left, reference.left) << c.name << ", " << layout;
        EXPECT_EQ (output.right, reference.right) << c.name << ", " << layout;
    }
    // Without this check, a unit that passed its input through unchanged would trivially give the
    // same output for every layout.
    EXPECT_GT (maxDifference (reference, input), 1.0e-3f) << c.name << " must change the signal";
}

TEST_P (BuildingBlock, AllocatesNothingWhileProcessing)
{
    const auto& c = cases()[GetParam()];
    auto process = c.make();
    juce::AudioBuffer<float> buffer (2, 512);
    const auto noise = seededNoise (512, 5);
    std::size_t allocations = 0;
    for (int block = 0; block < 40; ++block)
    {
        buffer.copyFrom (0, 0, noise.data(), 512);
        buffer.copyFrom (1, 0, noise.data(), 512);
        // The scope opens after the input is copied into the buffer, so only the processing call
        // is counted, once per block for 40 blocks.
        const AllocationCounter::Scope scope;
        process (buffer);
        allocations += scope.allocations();
    }
    std::printf ("%s: %zu allocations in 40 blocks\n", c.name, allocations);
    EXPECT_EQ (allocations, 0u) << c.name;
}

// The range end must equal the number of entries in cases().
INSTANTIATE_TEST_SUITE_P (Engine, BuildingBlock, ::testing::Range<size_t> (0, 5),
                          [] (const auto& testInfo) { return testNameOf (cases()[testInfo.param].name); });

/** A unit run through process or through its StraightforwardForm, with settings
    that change between blocks (the same in both runs) so that both the steady and the ramping
    paths run. */
struct FastPathCase
{
    const char* name;
    // make (true) builds a processor that runs the same unit through StraightforwardForm; make
    // (false) builds one that runs the unit's own process.
    std::function<BlockProcessor (bool reference)> make;
};

const std::vector<FastPathCase>& fastPathCases()
{
    static const std::vector<FastPathCase> all {
        { "FilteredModulatedDelay",
          [] (bool reference) {
              auto u = chorus();
              // The mutable block counter drives the setting changes. Both runs use the same block
              // sizes, so each change lands at the same sample in both.
              return BlockProcessor ([u, reference, block = 0] (juce::AudioBuffer<float>& b) mutable {
                  // Blocks 0, 18 and 36 set the mix to 0.3. Blocks 9 and 27 set it to 1.0. The
                  // ramping path therefore runs many times between stretches of the steady path.
                  if (block % 9 == 0)
                      u->setMix (block % 18 == 0 ? 0.3f : 1.0f, false);
                  if (block == 31)
                      u->reset();
                  ++block;
                  reference ? StraightforwardForm::process (*u, b) : u->process (b);
              });
          } },
        { "ModulatedDelay",
          [] (bool reference) {
              auto u = vibrato();
              return BlockProcessor ([u, reference, block = 0] (juce::AudioBuffer<float>& b) mutable {
                  if (block % 10 == 0)
                      u->lfo1Rate.setTargetValue (block % 20 == 0 ? 5.0f : 0.4f);
                  if (block % 13 == 0)
                      u->depth2Ms.setTargetValue (block % 26 == 0 ? 2.0f : 9.0f);
                  // Stage 1 is off for blocks 25 to 35 and stage 2 for blocks 45 to 50, so
                  // switching a stage off and back on is compared as well.
                  u->stage1Enabled = block < 25 || block > 35;
                  u->stage2Enabled = block < 45 || block > 50;
                  if (block == 60)
                      u->reset();
                  ++block;
                  reference ? StraightforwardForm::process (*u, b, 1) : u->process (b, 1);
              });
          } },
        { "ModulatedDelay with its oscillators run by the owner",
          [] (bool reference) {
              auto u = vibrato();
              // Three lanes of 2000 samples each, matching the largest block size in the size list
              // used by the fast-path test.
              auto values = std::make_shared<juce::AudioBuffer<float>> (3, 2000);
              auto other = std::make_shared<Lfo>();
              other->prepare (fs, 512);
              return BlockProcessor ([u, values, other, reference, block = 0] (juce::AudioBuffer<float>& b) mutable {
                  if (block % 10 == 0)
                      u->lfo2Rate.setTargetValue (block % 20 == 0 ? 5.0f : 0.4f);
                  u->stage1Enabled = block < 25 || block > 35;
                  ++block;
                  if (reference)
                      return StraightforwardForm::process (*u, b, 1);
                  // When the oscillator rates are not held, the unit runs its own process, so both
                  // branches are compared with the reference.
                  if (! u->oscillatorRatesHeld())
                      return u->process (b, 1);
                  // Beside an oscillator of another unit, as an owner runs them.
                  LfoLanes::Lane lanes[LfoLanes::maxLanes];
                  // The unit fills its lanes first. The other unit's oscillator goes in the slot
                  // right after them and writes to channel 2, so count must stay below maxLanes.
                  const int count = u->oscillatorLanes (1, values->getWritePointer (0), values->getWritePointer (1), lanes);
                  lanes[count] = { other.get(), 8, nullptr, values->getWritePointer (2) };
                  // All lanes advance together for the block length before the unit consumes the
                  // values it wrote to channels 0 and 1.
                  LfoLanes::getNextValues (lanes, count + 1, b.getNumSamples());
                  u->processWithOscillators (b, values->getReadPointer (0), values->getReadPointer (1));
              });
          } },
        { "BiquadPairWavefront",
          [] (bool reference) {
              struct Sections
              {
                  Vostrel::PeakFilter<float> peak, peak2;
                  Vostrel::HighShelfFilter<float> shelf;
              };
              auto u = std::make_shared<Sections>();
              u->peak.prepare ((float) fs);
              u->peak.setParameters (656.0f, 0.12f, 7.48f);
              u->peak2.prepare ((float) fs);
              u->peak2.setParameters (3025.0f, 0.36f, 7.48f);
              u->shelf.prepare ((float) fs);
              u->shelf.setParameters (9884.0f, 0.5f, -4.25f);
              // Odd blocks run three sections (the second peak between the two).
              return BlockProcessor ([u, reference, block = 0] (juce::AudioBuffer<float>& b) mutable {
                  constexpr float gain = 1.34f;
                  // The post-increment makes block 0 run two sections and block 1 run three,
                  // alternating from then on.
                  const bool three = block++ % 2 == 1;
                  float* l = b.getWritePointer (0);
                  float* r = b.getWritePointer (1);
                  if (! reference && three)
                      return BiquadPairWavefront::process (u->peak, u->peak2, u->shelf, l, r, b.getNumSamples(), gain);
                  if (! reference)
                      return BiquadPairWavefront::process (u->peak, u->shelf, l, r, b.getNumSamples(), gain);
                  // The reference runs one channel at a time, one sample at a time: peak, then the
                  // optional second peak, then shelf, then gain. The wavefront versions must match
                  // it bit for bit.
                  for (int c = 0; c < 2; ++c)
                      for (int i = 0; i < b.getNumSamples(); ++i)
                      {
                          float x = u->peak.processSample (b.getSample (c, i), c);
                          if (three)
                              x = u->peak2.processSample (x, c);
                          b.setSample (c, i, gain * u->shelf.processSample (x, c));
                      }
              });
          } },
        { "ModulatedDelay shape 8, not mirrored",
          [] (bool reference) {
              // No per-block changes, so this case covers the steady path of shape 8 with
              // unmirrored channels.
              auto u = vibrato();
              u->mirrorRight = false;
              return BlockProcessor ([u, reference] (juce::AudioBuffer<float>& b) {
                  reference ? StraightforwardForm::process (*u, b, 8) : u->process (b, 8);
              });
          } },
        { "ModulatedDelay not mirrored, channels apart after a mono block",
          [] (bool reference) {
              auto u = vibrato();
              u->mirrorRight = false;
              // A one-channel buffer of 37 samples.
              auto mono = std::make_shared<juce::AudioBuffer<float>> (1, 37);
              return BlockProcessor ([u, mono, reference, block = 0] (juce::AudioBuffer<float>& b) mutable {
                  // Channel 0's lines move on alone: the two channels' lines no longer line up.
                  if (block++ == 3)
                  {
                      // Only channel 0's state advances during this extra call.
                      for (int i = 0; i < mono->getNumSamples(); ++i)
                          mono->setSample (0, i, b.getSample (1, i));
                      reference ? StraightforwardForm::process (*u, *mono, 8) : u->process (*mono, 8);
                  }
                  reference ? StraightforwardForm::process (*u, b, 8) : u->process (b, 8);
              });
          } },
    };
    return all;
}

class BuildingBlockFastPath : public ::testing::TestWithParam<size_t>
{};

TEST_P (BuildingBlockFastPath, EqualsTheStraightforwardFormBitForBit)
{
    const auto& c = fastPathCases()[GetParam()];
    const auto seed = testSeed();
    const auto input = stereoNoise (40000, seed);
    // Uneven sizes, including a single sample and a block longer than the prepared 512.
    const std::vector<int> sizes { 512, 37, 300, 1, 129, 64, 65, 2000 };
    const auto expected = processInBlocks (input, sizes, c.make (true));
    const auto output = processInBlocks (input, sizes, c.make (false));
    EXPECT_EQ (output.left, expected.left) << c.name;
    EXPECT_EQ (output.right, expected.right) << c.name;
    // As in the layout test, this rules out units that pass the input through unchanged.
    EXPECT_GT (maxDifference (expected, input), 1.0e-3f) << c.name << " must change the signal";
}

// The range end must equal the number of entries in fastPathCases().
INSTANTIATE_TEST_SUITE_P (Engine, BuildingBlockFastPath, ::testing::Range<size_t> (0, 6),
                          [] (const auto& testInfo) { return testNameOf (fastPathCases()[testInfo.param].name); });
} // namespace
