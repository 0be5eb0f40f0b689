// The oscillator: shapes at their pinned points, wraps on own and external phase, the random
// draws in their order, wander, setter limits and the 50 ms ramps.

#include "engine/Lfo.h"
#include "engine/LfoLanes.h"
#include "engine/LfoSteps.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Default sample rate for the tests. At 48 kHz a 10 ms wander period is 480 samples, and a 50 ms
// setting ramp is floor(0.05 * 48000) = 2400 samples.
constexpr int fs = 48000;

// Sets the seed before prepare, so the draws DrawModel expects right after preparation come from
// this seed. Returns the same oscillator so a test can prepare it inline. The block size passed to
// prepare is always 512.
Lfo& prepared (Lfo& lfo, juce::int64 seed = 7, int sampleRate = fs)
{
    lfo.setSeed (seed);
    lfo.prepare (sampleRate, 512);
    return lfo;
}

// One expected output of a shape read at a given external phase. The oscillator keeps its
// construction settings, with no depth, offset, wander or smoothing changes.
struct PinnedPoint
{
    int shape;
    float phase;
    // For example, a shape value of 0.25 is expected as 2 * 0.25 - 1 = -0.5.
    float expected; // output with the construction settings, 2v - 1
};

class LfoShapeAtPoint : public ::testing::TestWithParam<PinnedPoint>
{};

// Each point uses a fresh oscillator with the default seed and reads it once at an external phase.
// The measured value is printed so a mismatch shows its size, and the tolerance is 2e-6.
TEST_P (LfoShapeAtPoint, GivesThePinnedValue)
{
    const auto point = GetParam();
    Lfo lfo;
    prepared (lfo);
    const float out = lfo.getNextValue (point.shape, point.phase);
    std::printf ("shape %d at %.4f: measured %.8f, expected %.8f\n", point.shape, point.phase, out, point.expected);
    EXPECT_NEAR (out, point.expected, 2.0e-6f);
}

// Shape 1 gives 1 at phases 0 and 1, -1 at 0.5 and 0 at 0.25. Shape 2 gives 2p - 1 and shape 3
// gives 1 - 2p (0.5 at 0.25). Shape 4 rises from -1 at 0 to +1 at 0.5 and back down. Shape 5 is -1
// up to 0.5 and +1 just above it. Shapes 0 and 10 both give a shape value of 0, that is -1.
INSTANTIATE_TEST_SUITE_P (
    Lfo, LfoShapeAtPoint,
    ::testing::Values (PinnedPoint { 1, 0.0f, 1.0f }, PinnedPoint { 1, 0.5f, -1.0f }, PinnedPoint { 1, 0.25f, 0.0f },
                       PinnedPoint { 1, 1.0f, 1.0f }, PinnedPoint { 2, 0.25f, -0.5f }, PinnedPoint { 2, 1.0f, 1.0f },
                       PinnedPoint { 3, 0.25f, 0.5f }, PinnedPoint { 4, 0.0f, -1.0f }, PinnedPoint { 4, 0.25f, 0.0f },
                       PinnedPoint { 4, 0.5f, 1.0f }, PinnedPoint { 4, 0.75f, 0.0f }, PinnedPoint { 4, 1.0f, -1.0f },
                       PinnedPoint { 5, 0.5f, -1.0f }, PinnedPoint { 5, 0.50001f, 1.0f }, PinnedPoint { 5, 0.25f, -1.0f },
                       PinnedPoint { 0, 0.3f, -1.0f }, PinnedPoint { 10, 0.7f, -1.0f }));

/** The draws of one oscillator in the order the oscillator makes them: two in reset, then per
    call a shape draw at a wrap and a wander draw every 10 ms. */
struct DrawModel
{
    // Makes the two construction draws in order: the held step level first, then the smooth level.
    // The smooth level's absolute value keeps it in 0..1.
    explicit DrawModel (juce::int64 seed) : random (seed)
    {
        held = bipolar();
        smoothTo = std::abs (bipolar());
    }

    // Each call takes one juce::Random float in 0..1 and maps it to -1..1. Every call advances the
    // generator by one draw, even when the result is thrown away.
    float bipolar() { return 2.0f * random.nextFloat() - 1.0f; }

    /** Steps the wander clock as the oscillator does, drawing when it completes. */
    void wanderStep (int sampleRate)
    {
        // The clock grows by 100 / sampleRate each call, so it fills once every sampleRate / 100
        // samples, which is 480 at 48 kHz. The draw made on completion is discarded. Only its
        // place in the sequence matters, so that later shape draws line up with the oscillator's.
        clock += 100.0f / (float) sampleRate;
        if (clock >= 1.0f)
        {
            clock -= 1.0f;
            bipolar();
        }
    }

    // Seeded like the oscillator, so the same sequence of draws can be replayed.
    juce::Random random;
    // held is the level of the stepped shapes, smoothTo is the first level of smooth random, and
    // clock is the wander clock in 0..1.
    float held = 0.0f, smoothTo = 0.0f, clock = 0.0f;
};

// The model draws a new held level only where its own-phase copy falls, and expects an exact
// output on every sample. Any output change must fall on such a wrap.
TEST (Lfo, RandomStepsChangeOnlyAtWrapsOfTheOwnPhaseInDrawOrder)
{
    // 1000 Hz at 48 kHz: a wrap every 48 samples, 10 ms of wander clock every 480.
    for (const int shape : { 6, 7 })
    {
        Lfo lfo;
        lfo.setRate (1000.0f, true);
        prepared (lfo, 1234);
        DrawModel model (1234);

        // The test's own copy of the oscillator phase, advanced by 1000 / 48000 after each call,
        // starting at 0.
        float previousPhase = 0.0f, phase = 0.0f;
        int changes = 0, wraps = 0;
        // The first call is made at phase 0, where nothing wraps, so it reads the held level drawn
        // at construction.
        float last = lfo.getNextValue (shape, Lfo::ownPhase);
        // A wander step follows every call, so the model's wander draws sit between shape draws in
        // the same order as the oscillator's.
        model.wanderStep (fs);
        previousPhase = phase;
        phase += 1000.0f / (float) fs;
        for (int n = 1; n < 4800; ++n)
        {
            // A wrap is a phase lower than on the previous call.
            const bool wraps_ = phase < previousPhase;
            if (wraps_)
            {
                // The new level is drawn before the expected value, so the change must show on the
                // very call at which the phase wrapped.
                model.held = model.bipolar();
                ++wraps;
            }
            // Shape 6 is written as 0.5 + 0.5 * held mapped by 2v - 1 rather than simplified to
            // held. ASSERT_EQ compares exact floats, and the simplified form can round
            // differently. Shape 7 is the sign of held: +1 above 0, otherwise -1.
            const float expected = shape == 6 ? 2.0f * (0.5f + 0.5f * model.held) - 1.0f : (model.held > 0.0f ? 1.0f : -1.0f);
            const float out = lfo.getNextValue (shape, Lfo::ownPhase);
            model.wanderStep (fs);
            ASSERT_EQ (out, expected) << "shape " << shape << " sample " << n;
            // Two draws in a row with the same result would give no change. So changes are
            // counted, not required at every wrap.
            if (out != last)
            {
                ++changes;
                EXPECT_TRUE (wraps_) << "shape " << shape << " changed without a wrap at sample " << n;
            }
            last = out;
            previousPhase = phase;
            phase += 1000.0f / (float) fs;
            // Subtracting 1 keeps the copy in 0..1. Float steps of 1/48 do not sum to exactly 1,
            // which is why the wrap count is checked only to within one.
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        std::printf ("shape %d: %d wraps, %d value changes (seed 1234)\n", shape, wraps, changes);
        // 4800 calls at 48 calls per cycle make 100 wraps.
        EXPECT_NEAR (wraps, 100, 1);
        // Shape 7 changes only when the sign of the level flips, about half the wraps, so its
        // lower bound is far below shape 6's.
        EXPECT_GT (changes, shape == 6 ? 95 : 30);
    }
}

// Seed 99, shape 6 on a given list of external phases. The step from 0.9 to 1.0 and the repeated
// 0.4 are not wraps. The steps from 1.0 to 0.2 and from 0.4 to 0.0 are.
TEST (Lfo, RandomStepsFollowAnExternalPhaseOnlyWhenItDecreases)
{
    Lfo lfo;
    prepared (lfo, 99);
    // Covers both ends of the range, an equal pair and two separate falls.
    const std::vector<float> phases { 0.1f, 0.5f, 0.9f, 1.0f, 0.2f, 0.4f, 0.4f, 0.0f, 0.3f, 0.6f };
    std::vector<float> out;
    for (float p : phases)
        out.push_back (lfo.getNextValue (6, p));

    // Starts at the second call, because the first has no previous phase to compare with.
    for (size_t i = 1; i < phases.size(); ++i)
    {
        const bool wraps = phases[i] < phases[i - 1];
        EXPECT_EQ (out[i] != out[i - 1], wraps) << "call " << i << " at phase " << phases[i];
    }
}

// At 200 Hz and 48 kHz a cycle lasts 240 samples. The largest output step over one second must
// stay under the raised-cosine bound. The range must come close to both -1 and +1, so the glide is
// not trivially flat.
TEST (Lfo, SmoothRandomGlidesWithoutAJumpAtTheWrap)
{
    Lfo lfo;
    lfo.setRate (200.0f, true);
    prepared (lfo, 555);
    // The first output only seeds the step comparison.
    float last = lfo.getNextValue (9, Lfo::ownPhase);
    float largestStep = 0.0f, low = 1.0f, high = -1.0f;
    for (int n = 1; n < 48000; ++n)
    {
        const float out = lfo.getNextValue (9, Lfo::ownPhase);
        largestStep = std::max (largestStep, std::abs (out - last));
        low = std::min (low, out);
        high = std::max (high, out);
        last = out;
    }
    // A raised-cosine glide between levels in 0..1 over 240 samples moves at most pi / 240 of
    // the full output range 2 per sample.
    const float bound = 2.0f * juce::MathConstants<float>::pi / 2.0f / 240.0f * 1.02f;
    // The bound carries a 2% margin above pi / 240 of the output range.
    std::printf ("largest step %.5f (bound %.5f), range %.3f..%.3f\n", largestStep, bound, low, high);
    EXPECT_LT (largestStep, bound);
    // Checks that the levels really spread across most of 0..1, not just that the steps are small.
    EXPECT_LT (low, -0.8f);
    EXPECT_GT (high, 0.8f);
}

TEST (Lfo, SmoothRandomJustBelowHalfACycleReadsInsideTheSineTable)
{
    // 0.5 p - 0.25 is a tiny negative number here; its cycle fraction rounds to exactly 1.
    Lfo lfo;
    // Seed 77 both here and in the model, so the model's smooth level is the one the oscillator
    // drew first.
    prepared (lfo, 77);
    // Only the construction draws are read, so the model is never stepped.
    const DrawModel model (77);
    // nextafter gives the largest float below 0.5, the case the comment above describes.
    const float out = lfo.getNextValue (9, std::nextafter (0.5f, 0.0f));
    // Halfway from 0 to the first level, mapped by 2v - 1. For example, smoothTo 0.6 gives 2 * 0.3
    // - 1 = -0.4.
    const float expected = 2.0f * (0.5f * model.smoothTo) - 1.0f; // halfway from 0 to the first level
    std::printf ("measured %.7f, expected %.7f\n", out, expected);
    EXPECT_NEAR (out, expected, 1.0e-6f);
}

// Three warble oscillators at 5 Hz run for five seconds. a and b share seed 42 and must agree bit
// for bit. c has seed 43 and must differ at least once. The output must stay in -1..1, move less
// than 0.01 per sample and reach a magnitude above 0.1.
TEST (Lfo, WarbleStaysInRangeAndContinuousAndRepeatsWithItsSeed)
{
    Lfo a, b, c;
    for (auto* lfo : { &a, &b, &c })
        lfo->setRate (5.0f, true);
    prepared (a, 42);
    prepared (b, 42);
    prepared (c, 43);
    // The first call on each oscillator keeps all three in step before the loop, and gives a
    // starting value for the step measure.
    float last = a.getNextValue (8, Lfo::ownPhase);
    b.getNextValue (8, Lfo::ownPhase);
    c.getNextValue (8, Lfo::ownPhase);
    float largestStep = 0.0f, spread = 0.0f;
    bool seedsDiffer = false;
    for (int n = 1; n < 5 * fs; ++n)
    {
        const float out = a.getNextValue (8, Lfo::ownPhase);
        ASSERT_EQ (out, b.getNextValue (8, Lfo::ownPhase));
        // Because || short-circuits, c is no longer called after the first difference. Only that
        // first difference is needed.
        seedsDiffer = seedsDiffer || out != c.getNextValue (8, Lfo::ownPhase);
        ASSERT_GE (out, -1.0f);
        ASSERT_LE (out, 1.0f);
        largestStep = std::max (largestStep, std::abs (out - last));
        spread = std::max (spread, std::abs (out));
        last = out;
    }
    std::printf ("warble: largest step %.6f, largest magnitude %.3f\n", largestStep, spread);
    // A step below 0.01 means no jumps.
    EXPECT_LT (largestStep, 0.01f);
    EXPECT_GT (spread, 0.1f);
    EXPECT_TRUE (seedsDiffer);
}

// 4800 Hz at 48 kHz moves the own phase by 0.1 per own-phase call. The values below are traced
// from that with shape 2 (2p - 1).
TEST (Lfo, ExternalPhaseIncludesBothEndsAndLeavesTheOwnPhaseAlone)
{
    Lfo lfo;
    lfo.setRate (4800.0f, true); // a tenth of a cycle per own-phase call
    prepared (lfo);
    EXPECT_FLOAT_EQ (lfo.getNextValue (2, Lfo::ownPhase), -1.0f); // own phase 0, then 0.1
    // External phases 1.0 and 0.0 are used as given, giving +1 and -1, and the own phase stays at
    // 0.1.
    EXPECT_FLOAT_EQ (lfo.getNextValue (2, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ (lfo.getNextValue (2, 0.0f), -1.0f);
    // -1 lies outside 0..1, so the own phase 0.1 is read: 2 * 0.1 - 1 = -0.8. The own phase then
    // moves on to 0.2.
    EXPECT_NEAR (lfo.getNextValue (2, -1.0f), -0.8f, 1.0e-6f);
    EXPECT_NEAR (lfo.getNextValue (2, 1.5f), -0.6f, 1.0e-6f); // outside 0..1 selects the own phase
}

// Wander at 100 with seed 2024 for one second. The output must stay within 100 / 150 = 2/3, go
// above 0.4, and change slope only at 480-sample spacings.
TEST (Lfo, WanderAddsUpToTwoThirdsAndTurnsEveryTenMilliseconds)
{
    Lfo lfo;
    lfo.setWander (100.0f, true);
    prepared (lfo, 2024);
    std::vector<float> out;
    for (int n = 0; n < fs; ++n)
        out.push_back (lfo.getNextValue (2, 0.5f)); // shape value 0.5: the output is the wander alone

    float largest = 0.0f;
    std::vector<int> turns;
    for (size_t n = 0; n < out.size(); ++n)
    {
        largest = std::max (largest, std::abs (out[n]));
        if (n >= 2)
        {
            // The second difference. It is near 0 while the output moves in a straight line and
            // jumps where the slope changes.
            const float bend = std::abs ((out[n] - out[n - 1]) - (out[n - 1] - out[n - 2]));
            if (bend > 1.0e-4f)
                turns.push_back ((int) n);
        }
    }
    std::printf ("wander: largest %.4f (limit 0.6667), %zu turns\n", largest, turns.size());
    EXPECT_LE (largest, 100.0f / 150.0f + 1.0e-6f);
    EXPECT_GT (largest, 0.4f);
    ASSERT_GT (turns.size(), 90u);
    // Each turn shows as a bend on two neighbouring samples; successive turns are a multiple of
    // 480 apart (a new target can by chance keep the slope of the last one).
    std::vector<int> starts;
    // Bends within 5 samples of the last kept one belong to the same turn, so only the first of
    // each group is kept.
    for (int t : turns)
        if (starts.empty() || t - starts.back() > 5)
            starts.push_back (t);
    EXPECT_GT (starts.size(), 80u);
    for (size_t i = 1; i < starts.size(); ++i)
    {
        const int gap = starts[i] - starts[i - 1];
        // Rounds the gap to the nearest whole number of 480-sample periods. For example, a gap of
        // 961 gives (961 + 240) / 480 = 2, and then must be within 2 samples of 960.
        const int periods = (gap + 240) / 480;
        EXPECT_GE (periods, 1) << "turn " << i;
        EXPECT_NEAR (gap, 480 * periods, periods) << "turn " << i;
    }
}

// Smoothing 10 gives 10 * 0.002 * 48000 = 960 samples. After settling at -1, a step to +1 should
// cover 1 - e^-1 of the distance of 2 in one time constant: 1 - 2e^-1 ≈ 0.264.
TEST (Lfo, OutputSmoothingIsAOnePoleOfTheGivenTime)
{
    Lfo lfo;
    lfo.setSmoothing (10.0f, true); // 20 ms: 960 samples at 48 kHz
    prepared (lfo);
    for (int n = 0; n < 20000; ++n)
        lfo.getNextValue (5, 0.25f); // settles at -1
    float out = 0.0f;
    for (int n = 0; n < 960; ++n)
        out = lfo.getNextValue (5, 0.75f); // step to +1
    const float expected = 1.0f - 2.0f * std::exp (-1.0f);
    std::printf ("after one time constant: measured %.5f, expected %.5f\n", out, expected);
    // The 2e-3 tolerance leaves room for the exact coefficient and float accumulation over 960
    // steps.
    EXPECT_NEAR (out, expected, 2.0e-3f);
}

// Smoothing ramps from 10 to 60 over 50 ms, and each sample must use the one-pole coefficient of
// that sample's ramped setting. The square input switches every 300 samples, so the changing
// coefficient shows in the output.
TEST (Lfo, RampingSmoothingUsesTheOnePoleOfEachSamplesSetting)
{
    Lfo lfo;
    lfo.setSmoothing (10.0f, true);
    prepared (lfo);
    lfo.setSmoothing (60.0f, false);

    juce::SmoothedValue<float> smoothing { 10.0f };
    // juce::SmoothedValue in its default linear form, over the same floor(0.05 * fs) = 2400
    // samples as the oscillator's ramps.
    smoothing.reset ((int) std::floor (0.05 * fs));
    smoothing.setTargetValue (60.0f);
    // Starting at 0, the first expected value is -1 + k * (0 + 1). This requires the oscillator's
    // smoothed output to start at 0 after prepare.
    float expected = 0.0f;
    for (int n = 0; n < 4000; ++n)
    {
        const bool high = (n / 300) % 2 == 1;
        const float x = high ? 1.0f : -1.0f;
        // The same formula as the test above: the time constant is setting * 0.002 * fs samples.
        const float k = std::exp (-1.0f / (smoothing.getNextValue() * 0.002f * (float) fs));
        expected = x + k * (expected - x);
        // Compared exactly, so the reference must be computed in the same float order.
        ASSERT_EQ (lfo.getNextValue (5, high ? 0.75f : 0.25f), expected) << "sample " << n;
    }
}

TEST (Lfo, NegativeRateRunsTheOwnPhaseBackwardsInsideTheCycle)
{
    // Shape 2 reads the phase itself: 2p - 1. Backwards at -r the phase is the forward one at
    // +r mirrored, 1 - p, up to float rounding that grows slowly with the number of steps.
    Lfo forward, backward;
    // The same magnitude of rate in both directions with the same seed.
    forward.setRate (9.7f, true);
    backward.setRate (-9.7f, true);
    prepared (forward);
    prepared (backward);

    float worst = 0.0f;
    // 1e6 samples at 9.7 Hz and 48 kHz is about 202 cycles.
    for (int n = 0; n < 1000000; ++n) // about 200 cycles
    {
        // Recovers the phase from shape 2's output: p = (out + 1) / 2.
        const float pf = 0.5f * (forward.getNextValue (2, Lfo::ownPhase) + 1.0f);
        const float pb = 0.5f * (backward.getNextValue (2, Lfo::ownPhase) + 1.0f);
        ASSERT_GE (pb, 0.0f) << "sample " << n;
        // The backward phase must stay in 0..1 and never reach 1.
        ASSERT_LT (pb, 1.0f) << "sample " << n;
        float distance = std::abs (pb - (1.0f - pf));
        // A distance close to 1 means the two phases are on opposite sides of the wrap point, so
        // it counts as small.
        distance = std::min (distance, 1.0f - distance); // 0 and 1 are the same point
        worst = std::max (worst, distance);
    }
    std::printf ("largest distance from the mirrored forward phase: %.3g\n", worst);
    EXPECT_LT (worst, 1.0e-3f);
}

// A setter, a value beyond its range, the value it should clamp to, and a value just inside. It
// also holds the shape and phase through which the setting is observed.
struct LimitCase
{
    const char* name;
    std::function<void (Lfo&, float)> set;
    float outOfRange, limit, inside;
    int shape;
    float phase;
};

class LfoSetterLimit : public ::testing::TestWithParam<LimitCase>
{};

// Runs n calls with the same phase argument and returns the outputs in order.
std::vector<float> run (Lfo& lfo, int shape, float phaseArgument, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back (lfo.getNextValue (shape, phaseArgument));
    return out;
}

// Three oscillators with seed 31. The one set beyond the range must give exactly the outputs of
// the one set at the limit, and the one set inside must differ, over 4800 samples.
TEST_P (LfoSetterLimit, HoldsTheLimit)
{
    const auto& c = GetParam();
    Lfo beyond, atLimit, inside;
    for (auto* lfo : { &beyond, &atLimit, &inside })
        prepared (*lfo, 31);
    // Wander and smoothing only show with a moving shape value and a wander to smooth.
    for (auto* lfo : { &beyond, &atLimit, &inside })
        lfo->setWander (c.shape == 2 ? 50.0f : 0.0f, true);
    // Each setter is applied after prepare with jump true, so no ramp hides the value.
    c.set (beyond, c.outOfRange);
    c.set (atLimit, c.limit);
    c.set (inside, c.inside);
    const auto a = run (beyond, c.shape, c.phase, 4800);
    // Vectors of floats are compared element by element and exactly.
    EXPECT_EQ (a, run (atLimit, c.shape, c.phase, 4800)) << c.name << " " << c.outOfRange << " should act as " << c.limit;
    EXPECT_NE (a, run (inside, c.shape, c.phase, 4800)) << c.name << " " << c.inside << " should differ";
}

// The ranges these cases hold: depth 0..100, offset -100..100, wander 0..100 and smoothing 0..100.
// Smoothing is read through shape 2 so that the wander of 50 gives it something to smooth.
INSTANTIATE_TEST_SUITE_P (
    Lfo, LfoSetterLimit,
    ::testing::Values (
        LimitCase { "depth", [] (Lfo& l, float v) { l.setDepth (v, true); }, 150.0f, 100.0f, 99.0f, 1, 0.0f },
        LimitCase { "depth", [] (Lfo& l, float v) { l.setDepth (v, true); }, -20.0f, 0.0f, 1.0f, 1, 0.0f },
        LimitCase { "offset", [] (Lfo& l, float v) { l.setOffset (v, true); }, -150.0f, -100.0f, -99.0f, 1, 0.0f },
        LimitCase { "offset", [] (Lfo& l, float v) { l.setOffset (v, true); }, 150.0f, 100.0f, 99.0f, 1, 0.0f },
        LimitCase { "wander", [] (Lfo& l, float v) { l.setWander (v, true); }, -5.0f, 0.0f, 5.0f, 1, 0.3f },
        LimitCase { "wander", [] (Lfo& l, float v) { l.setWander (v, true); }, 300.0f, 100.0f, 90.0f, 1, 0.3f },
        LimitCase { "smoothing", [] (Lfo& l, float v) { l.setSmoothing (v, true); }, 150.0f, 100.0f, 90.0f, 2, 0.3f },
        LimitCase { "smoothing", [] (Lfo& l, float v) { l.setSmoothing (v, true); }, -3.0f, 0.0f, 3.0f, 2, 0.3f }));

/** Samples until a ramp from the output at the first call reaches its end, read from outputs. */
int rampLength (const std::vector<float>& out)
{
    // Scans back from the end to the last output that still differs from the final one, and
    // returns how many calls it took to reach the final value. For example, if out[2398] differs
    // and out[2399] equals the final value, it returns 2400. If every output equals the final
    // value, it returns 0.
    const float final = out.back();
    for (int n = (int) out.size() - 1; n > 0; --n)
        if (out[(size_t) n - 1] != final)
            return n + 1;
    return 0;
}

// Changes made after prepare with jump false must ramp linearly over floor(0.05 * rate) samples:
// 2205 at 44.1 kHz and 2400 at 48 kHz. Changes made before prepare must take effect at once.
TEST (Lfo, SettingsRampOverFiftyMillisecondsAfterPrepareAndJumpBefore)
{
    for (const int rate : { 44100, 48000 })
    {
        const int expected = (int) std::floor (0.05 * rate);
        Lfo depth;
        prepared (depth, 3, rate);
        depth.setDepth (20.0f, false);
        // Shape 1 at phase 0 gives 1, so the output is the depth fraction, ramping from 1 down to
        // 0.2.
        const auto depthOut = run (depth, 1, 0.0f, 2 * expected); // output = depth / 100
        Lfo offset;
        // Depth 0 makes the shape vanish, leaving the offset alone. It is set before prepare so
        // that it does not ramp.
        offset.setDepth (0.0f, true);
        prepared (offset, 3, rate);
        offset.setOffset (-60.0f, false);
        const auto offsetOut = run (offset, 1, 0.0f, 2 * expected); // output = offset / 100
        std::printf ("%d Hz: depth ramp %d, offset ramp %d, expected %d samples\n", rate, rampLength (depthOut),
                     rampLength (offsetOut), expected);
        EXPECT_EQ (rampLength (depthOut), expected);
        EXPECT_EQ (rampLength (offsetOut), expected);
        // Halfway along a linear ramp from 1 to 0.2 the output is about 0.6.
        EXPECT_NEAR (depthOut[(size_t) expected / 2 - 1], 0.6f, 2.0e-3f);
        EXPECT_FLOAT_EQ (depthOut.back(), 0.2f);
        EXPECT_FLOAT_EQ (offsetOut.back(), -0.6f);

        // The rate: the own phase, read from the rising ramp, speeds up from 1 Hz to 1001 Hz.
        Lfo speed;
        prepared (speed, 3, rate);
        speed.setRate (1001.0f, false);
        // The rate ramps from 1 Hz to 1001 Hz, read as phase increments from shape 2.
        const auto phaseOut = run (speed, 2, Lfo::ownPhase, 2 * expected);
        std::vector<float> increments;
        for (size_t n = 1; n < phaseOut.size(); ++n)
        {
            float d = 0.5f * (phaseOut[n] - phaseOut[n - 1]);
            // Halving undoes the 2p - 1 mapping. A negative increment is a wrap, so 1 is added
            // back.
            increments.push_back (d < 0.0f ? d + 1.0f : d);
        }
        const float early = increments[10], late = increments.back();
        // The increment after 11 ramp steps is 1 + 1000 * 11 / N Hz. For example, at 48 kHz: 1 +
        // 11000 / 2400 ≈ 5.58 Hz.
        EXPECT_NEAR (early * (float) rate, 1.0f + 1000.0f * 11.0f / (float) expected, 0.05f);
        EXPECT_NEAR (late * (float) rate, 1001.0f, 0.05f);
        EXPECT_NEAR (increments[(size_t) expected - 1] * (float) rate, 1001.0f, 0.05f);
        // Two samples before the end the ramp is not yet complete: at 48 kHz the rate is about
        // 1000.17 Hz.
        EXPECT_LT (increments[(size_t) expected - 3] * (float) rate, 1000.5f);
    }

    Lfo unprepared;
    // Set without prepare and with jump false, yet these values are expected to apply at once.
    unprepared.setRate (441.0f, false);
    unprepared.setDepth (50.0f, false);
    // Shape 2 at own phase 0 is -1, scaled by depth 0.5, giving -0.5.
    EXPECT_FLOAT_EQ (unprepared.getNextValue (2, Lfo::ownPhase), -0.5f);
    // The second call expects phase 0.01, which is 441 Hz over 44100 samples per second. So an
    // unprepared oscillator steps as if at 44.1 kHz.
    EXPECT_NEAR (unprepared.getNextValue (2, Lfo::ownPhase), 0.5f * (2.0f * 0.01f - 1.0f), 1.0e-6f);
}

// Selects which block call is compared against single calls.
enum class BlockMode
{
    // The own phase, read with getNextValues.
    ownPhase,
    // A depth array given to getNextValues, against setDepth with jump true before each single
    // call.
    depthPerSample,
    // External phases read with getNextValuesAt.
    externalPhase
};

struct BlockCase
{
    const char* name;
    int shape;
    BlockMode mode;
    // Applied to both oscillators after prepare.
    std::function<void (Lfo&)> configure; // after prepare
    std::function<void (Lfo&, int block)> perBlock; // between blocks, the same in both runs
};

// Prints a case by its name in gtest messages instead of its bytes.
void PrintTo (const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class LfoBlocks : public ::testing::TestWithParam<BlockCase>
{};

// The block calls against one call per sample: the same outputs bit for bit, in blocks of every
// length and across setting ramps that start between blocks, and the same state afterwards.
TEST_P (LfoBlocks, EqualOneCallPerSampleBitForBit)
{
    // 30000 samples run in blocks of varying sizes on one oscillator and one call per sample on
    // its twin. Every output and the state afterwards must match.
    const auto& c = GetParam();
    constexpr int length = 30000;
    std::vector<float> phases (length), depths (length);
    float x = 0.0f;
    for (int n = 0; n < length; ++n)
    {
        // An external phase that mostly climbs and wraps, now and then steps back, and touches
        // both ends; a depth that leaves 0..100 on both sides.
        x += (n % 997 == 0) ? -0.3f : 0.0007f * (float) (1 + n % 5);
        // A step back below 0 is clamped to 0, and a climb past 1 wraps by subtracting 1.
        x = x < 0.0f ? 0.0f : (x > 1.0f ? x - 1.0f : x);
        // Every 4001st sample lands exactly on 1.0, and sample 0 is one of them.
        phases[(size_t) n] = n % 4001 == 0 ? 1.0f : x;
        // The depth swings between -10 and 110, so the clamping takes place inside the block call
        // too.
        depths[(size_t) n] = 50.0f + 60.0f * std::sin (0.001f * (float) n);
    }

    // Both twins get rate 37 and seed 99 before the case's own settings.
    Lfo single, blocks;
    for (auto* lfo : { &single, &blocks })
    {
        lfo->setRate (37.0f, true);
        prepared (*lfo, 99);
        c.configure (*lfo);
    }

    // Block sizes cycle through these values and include 1, so single-sample blocks and long runs
    // are both covered.
    const int sizes[] = { 1, 7, 64, 300, 512, 33, 2, 1000 };
    std::vector<float> expected (length), measured (length);
    int block = 0;
    for (int start = 0; start < length; ++block)
    {
        const int n = std::min (sizes[block % 8], length - start);
        // Applied to both twins before the block, so any ramp starts on the same sample in each.
        c.perBlock (single, block);
        c.perBlock (blocks, block);
        for (int i = start; i < start + n; ++i)
        {
            if (c.mode == BlockMode::depthPerSample)
                single.setDepth (depths[(size_t) i], true);
            expected[(size_t) i] =
                single.getNextValue (c.shape, c.mode == BlockMode::externalPhase ? phases[(size_t) i] : Lfo::ownPhase);
        }
        // The block call writes straight into the measured buffer at this block's offset.
        float* out = measured.data() + start;
        if (c.mode == BlockMode::depthPerSample)
            blocks.getNextValues (c.shape, depths.data() + start, out, n);
        else if (c.mode == BlockMode::externalPhase)
            blocks.getNextValuesAt (c.shape, phases.data() + start, out, n);
        else
            blocks.getNextValues (c.shape, out, n);
        start += n;
    }
    for (int n = 0; n < length; ++n)
        ASSERT_EQ (measured[(size_t) n], expected[(size_t) n]) << c.name << ", sample " << n;

    // The state went back to the members: the same from here on, on both kinds of phase.
    for (int n = 0; n < 2000; ++n)
    {
        // Alternates own-phase and external-phase calls, so both phase states are checked after
        // the block calls.
        const float phase = n % 2 == 0 ? Lfo::ownPhase : phases[(size_t) n];
        ASSERT_EQ (blocks.getNextValue (c.shape, phase), single.getNextValue (c.shape, phase)) << c.name << ", after, " << n;
    }
    // The outputs must move more than 0.1, so an oscillator stuck at a constant cannot pass.
    const auto [low, high] = std::minmax_element (expected.begin(), expected.end());
    EXPECT_GT (*high - *low, 0.1f) << c.name << " must move";
}

// The perBlock action for cases that change nothing between blocks.
const auto noChange = [] (Lfo&, int) {};

// Covers the shapes 0 to 9, each block mode, wander, smoothing, and ramps that start between
// blocks.
INSTANTIATE_TEST_SUITE_P (
    Lfo, LfoBlocks,
    ::testing::Values (
        BlockCase { "cosine", 1, BlockMode::ownPhase, [] (Lfo&) {}, noChange },
        BlockCase { "warble with wander and smoothing", 8, BlockMode::ownPhase,
                    [] (Lfo& l) {
                        l.setWander (58.0f, true);
                        l.setSmoothing (3.0f, true);
                    },
                    noChange },
        BlockCase { "warble, depth per sample", 8, BlockMode::depthPerSample, [] (Lfo& l) { l.setWander (24.0f, true); },
                    noChange },
        BlockCase { "smooth random, ramps between blocks", 9, BlockMode::ownPhase, [] (Lfo&) {},
                    [] (Lfo& l, int block) {
                        // Wander, smoothing, rate, offset and depth ramps start at separate
                        // blocks, and a reset follows at block 100.
                        if (block == 3)
                            l.setWander (80.0f, false);
                        if (block == 40)
                            l.setSmoothing (30.0f, false);
                        if (block == 70)
                            l.setRate (-11.0f, false);
                        if (block == 90)
                            l.setOffset (-30.0f, false);
                        if (block == 95)
                            l.setDepth (40.0f, false);
                        if (block == 100)
                            l.reset();
                    } },
        BlockCase { "random steps", 6, BlockMode::ownPhase, [] (Lfo& l) { l.setRate (410.0f, true); }, noChange },
        BlockCase { "random square on an external phase", 7, BlockMode::externalPhase, [] (Lfo&) {}, noChange },
        BlockCase { "cosine on an external phase", 1, BlockMode::externalPhase, [] (Lfo& l) { l.setSmoothing (2.0f, true); },
                    [] (Lfo& l, int block) {
                        if (block == 10)
                            l.setDepth (70.0f, false);
                    } },
        BlockCase { "ramps, triangle and square", 4, BlockMode::ownPhase, [] (Lfo& l) { l.setOffset (20.0f, true); },
                    [] (Lfo& l, int block) {
                        if (block == 7)
                            l.setRate (90.0f, false);
                    } },
        BlockCase { "square", 5, BlockMode::ownPhase, [] (Lfo&) {}, noChange },
        BlockCase { "rising ramp, depth per sample", 2, BlockMode::depthPerSample, [] (Lfo& l) { l.setSmoothing (1.0f, true); },
                    [] (Lfo& l, int block) {
                        if (block == 20)
                            l.setWander (10.0f, false);
                    } },
        BlockCase { "falling ramp", 3, BlockMode::ownPhase, [] (Lfo&) {}, noChange },
        BlockCase { "no shape, wander only", 0, BlockMode::ownPhase, [] (Lfo& l) { l.setWander (100.0f, true); }, noChange }),
    [] (const auto& testInfo) { return testNameOf (testInfo.param.name); });
} // namespace

namespace
{
/** One lane of a lockstep group and its twin, an oscillator of the same seed and settings run
    one call per sample. */
struct LaneCase
{
    // The shape this lane reads on its own phase.
    int shape;
    // Whether the lane receives the depth array, or nullptr.
    bool depthPerSample;
    std::function<void (Lfo&)> configure;
    std::function<void (Lfo&, int block)> perBlock;
};

// A named set of lanes run together in one call.
struct LaneGroupCase
{
    const char* name;
    std::vector<LaneCase> lanes;
};

// Prints a group by its name in gtest messages.
void PrintTo (const LaneGroupCase& c, std::ostream* os)
{
    *os << c.name;
}

class LfoLanesGroup : public ::testing::TestWithParam<LaneGroupCase>
{};

// Oscillators run in lockstep against each run alone, one call per sample: the same outputs bit
// for bit, in blocks of every length, through wraps, new warble slopes and wander targets, and
// across ramps (during which a lane runs alone); the same state afterwards.
TEST_P (LfoLanesGroup, EqualsEachOscillatorRunAloneBitForBit)
{
    // Each lane's oscillator runs inside LfoLanes::getNextValues, against a twin with the same
    // seed and settings called once per sample. The outputs must match bit for bit, and so must
    // the states afterwards.
    const auto& c = GetParam();
    const auto count = c.lanes.size();
    constexpr int length = 24000;
    std::vector<float> depths (length);
    for (int n = 0; n < length; ++n)
        depths[(size_t) n] = 90.0f + 15.0f * std::sin (0.0013f * (float) n); // leaves 0..100 above

    // Lane j's two oscillators share seed 40 + j, so lanes differ from each other but each twin
    // pair matches.
    std::vector<Lfo> alone (count), together (count);
    for (size_t j = 0; j < count; ++j)
        for (auto* lfo : { &alone[j], &together[j] })
        {
            prepared (*lfo, 40 + (juce::int64) j);
            c.lanes[j].configure (*lfo);
        }

    const int sizes[] = { 64, 1, 7, 512, 300, 33, 2, 1000 };
    std::vector<std::vector<float>> expected (count, std::vector<float> (length)), measured = expected;
    int block = 0;
    for (int start = 0; start < length; ++block)
    {
        const int n = std::min (sizes[block % 8], length - start);
        // Rebuilt each block with pointers offset to this block's start. A lane without per-sample
        // depth gets nullptr.
        std::vector<LfoLanes::Lane> lanes;
        for (size_t j = 0; j < count; ++j)
        {
            const auto& lane = c.lanes[j];
            // Applied before both runs of the block, so ramps start on the same sample in each
            // twin.
            lane.perBlock (alone[j], block);
            lane.perBlock (together[j], block);
            for (int i = start; i < start + n; ++i)
            {
                if (lane.depthPerSample)
                    alone[j].setDepth (depths[(size_t) i], true);
                expected[j][(size_t) i] = alone[j].getNextValue (lane.shape, Lfo::ownPhase);
            }
            lanes.push_back (
                { &together[j], lane.shape, lane.depthPerSample ? depths.data() + start : nullptr, measured[j].data() + start });
        }
        // Runs all lanes for n samples in one call.
        LfoLanes::getNextValues (lanes.data(), (int) count, n);
        start += n;
    }

    for (size_t j = 0; j < count; ++j)
    {
        for (int n = 0; n < length; ++n)
            ASSERT_EQ (measured[j][(size_t) n], expected[j][(size_t) n]) << c.name << ", lane " << j << ", sample " << n;
        // The lanes' oscillators must continue exactly like their twins once called one by one
        // again.
        for (int n = 0; n < 3000; ++n)
            ASSERT_EQ (together[j].getNextValue (c.lanes[j].shape, Lfo::ownPhase),
                       alone[j].getNextValue (c.lanes[j].shape, Lfo::ownPhase))
                << c.name << ", lane " << j << ", after, " << n;
        // Each lane must move more than 0.1 over the run.
        const auto [low, high] = std::minmax_element (expected[j].begin(), expected[j].end());
        EXPECT_GT (*high - *low, 0.1f) << c.name << ", lane " << j << " must move";
    }
}

// The perBlock action for lanes with no changes between blocks.
const auto steady = [] (Lfo&, int) {};
// Returns a configure action that sets rate, wander and smoothing at once, with jump true. The
// values are captured by copy.
const auto wandering = [] (float rate, float wander, float smoothing) {
    return [=] (Lfo& l) {
        l.setRate (rate, true);
        l.setWander (wander, true);
        l.setSmoothing (smoothing, true);
    };
};

// Groups of up to four lanes mixing warbles, cosines, a backward rate, stepped and smooth random,
// per-sample depth, and ramps started between blocks.
INSTANTIATE_TEST_SUITE_P (Lfo, LfoLanesGroup,
                          ::testing::Values (LaneGroupCase { "four warbles",
                                                             { { 8, false, wandering (0.12f, 10.0f, 50.0f), steady },
                                                               { 8, false, wandering (0.17f, 24.0f, 88.0f), steady },
                                                               { 8, false, wandering (3.0f, 69.0f, 0.0f), steady },
                                                               { 8, false, wandering (41.0f, 0.0f, 5.0f), steady } } },
                                             LaneGroupCase { "warbles with depth per sample and a cosine",
                                                             { { 8, true, wandering (5.0f, 58.0f, 3.0f),
                                                                 [] (Lfo& l, int block) {
                                                                     // Every fifth block the rate jumps to a value
                                                                     // between 4 and 17 Hz.
                                                                     if (block % 5 == 0)
                                                                         l.setRate (4.0f + (float) (block % 14), true);
                                                                 } },
                                                               { 8, false, wandering (0.88f, 69.0f, 50.0f), steady },
                                                               { 1, false, wandering (26.0f, 0.0f, 0.0f), steady } } },
                                             LaneGroupCase {
                                                 "two cosines, one ramping now and then, one running backwards",
                                                 { { 1, false, wandering (0.3f, 10.0f, 50.0f),
                                                     [] (Lfo& l, int block) {
                                                         // Every 20 blocks, starting at block 3, a rate ramp
                                                         // starts, alternating between 6 Hz and 0.3 Hz.
                                                         if (block % 20 == 3)
                                                             l.setRate (block % 40 == 3 ? 6.0f : 0.3f, false);
                                                         if (block == 30)
                                                             l.setOffset (-20.0f, false);
                                                     } },
                                                   { 1, false, [] (Lfo& l) { l.setRate (-410.0f, true); }, steady } } },
                                             LaneGroupCase { "shapes that run alone beside lanes",
                                                             { { 6, false, wandering (300.0f, 30.0f, 0.0f), steady },
                                                               { 8, false, wandering (250.0f, 100.0f, 1.0f), steady },
                                                               { 9, true, wandering (7.0f, 0.0f, 0.0f), steady },
                                                               { 1, true, wandering (11.0f, 40.0f, 20.0f),
                                                                 [] (Lfo& l, int block) {
                                                                     // The wander ramps down to 0 from block 12.
                                                                     if (block == 12)
                                                                         l.setWander (0.0f, false);
                                                                 } } } }),
                          [] (const auto& testInfo) { return testNameOf (testInfo.param.name); });
} // namespace

// Skipping n draws must leave the generator where n calls to nextInt would: the next value and the
// seed must both match. The cases include n = 0 and a large n.
TEST (LfoSteps, SkippingDrawsLandsWhereDrawingThemDoes)
{
    for (const std::uint64_t n : { 0ull, 1ull, 2ull, 3ull, 1000ull, 123457ull })
    {
        // Two generators with the same seed, one skipped and one stepped draw by draw.
        juce::Random skipped (987654321), drawn (987654321);
        LfoSteps::skipDraws (skipped, n);
        for (std::uint64_t i = 0; i < n; ++i)
            drawn.nextInt();
        EXPECT_EQ (skipped.nextInt(), drawn.nextInt()) << n;
        // Checks the seed as well as the next value, so the whole generator state is compared.
        EXPECT_EQ (skipped.getSeed(), drawn.getSeed()) << n;
    }
}
