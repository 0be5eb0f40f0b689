/*
 * Checks the state-variable filter's outputs against closed-form responses, and its behaviour
 * while the corner moves. Each Response row picks an output, a corner, a Q and a probe frequency.
 * measuredGain drives a fresh filter with a 44.1 kHz sine and keeps the settled peak, and
 * expectedGain evaluates the prewarped analogue prototype. The parameterised test compares the two
 * in decibels. A separate test retunes the corner on every sample and bounds the jump between
 * output samples.
 */
#include "noise/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using KorvaNoise::StateVariableFilter;

namespace
{
enum class Output
{
    lowPass,
    highPass,
    bandPass,
    bell
};

struct Response
{
    Output output;
    double cutoffHz, q, probeHz;
};

std::ostream& operator<< (std::ostream& out, const Response& r)
{
    // Indexed by the enum's value, so the names must stay in the order of Output's members.
    const char* names[] = { "low-pass", "high-pass", "band-pass", "bell" };
    return out << names[static_cast<int> (r.output)] << " " << r.cutoffHz << " Hz Q " << r.q << " at " << r.probeHz << " Hz";
}

/** The trapezoidal filter is the bilinear transform of the analogue prototype with the corner
    prewarped: its response at f is the prototype's at w = tan (pi f / fs) / tan (pi fc / fs). */
double expectedGain (const Response& r)
{
    const double pi = 3.14159265358979323846, fs = 44100.0;
    // When the probe equals the corner, w is 1 and the low-pass gain reduces to q: 0.7071 gives
    // about -3 dB.
    const double w = std::tan (pi * r.probeHz / fs) / std::tan (pi * r.cutoffHz / fs);
    const double denominator = std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / r.q) * (w / r.q));
    switch (r.output)
    {
        case Output::lowPass: return 1.0 / denominator;
        case Output::highPass: return w * w / denominator;
        case Output::bandPass: return (w / r.q) / denominator;
        case Output::bell: break;
    }
    // Bell of gain 2: |1 + (2 - 1) x band-pass|, with the band-pass's phase.
    const double re = 1.0 - w * w, im = w / r.q;
    // The band-pass term (jw/q) / (1 - w^2 + jw/q) split into real and imaginary parts; at w = 1
    // it is exactly 1, so the bell reaches 2 (+6 dB).
    const double bandRe = (im * im) / (re * re + im * im), bandIm = (im * re) / (re * re + im * im);
    return std::hypot (1.0 + bandRe, bandIm);
}

double measuredGain (const Response& r)
{
    StateVariableFilter filter (r.cutoffHz, r.q);
    const double pi = 3.14159265358979323846;
    double peak = 0.0;
    // Two seconds at 44100 Hz; only the second one counts, so the start-up transient from rest is
    // ignored.
    for (int i = 0; i < 88200; ++i)
    {
        const double x = std::sin (2.0 * pi * r.probeHz * i / 44100.0);
        double y = 0.0;
        switch (r.output)
        {
            case Output::lowPass: y = filter.lowPass (x); break;
            case Output::highPass: y = filter.highPass (x); break;
            case Output::bandPass: y = filter.bandPass (x); break;
            case Output::bell: y = filter.bell (x, 2.0); break;
        }
        if (i >= 44100)
            peak = std::max (peak, std::abs (y));
    }
    return peak;
}

class StateVariableFilterResponse : public ::testing::TestWithParam<Response>
{};
} // namespace

TEST_P (StateVariableFilterResponse, MatchesTheClosedForm)
{
    const auto& r = GetParam();
    // Compared in decibels, so the 0.02 dB tolerance scales with the gain instead of being an
    // absolute amplitude.
    EXPECT_NEAR (20.0 * std::log10 (measuredGain (r)), 20.0 * std::log10 (expectedGain (r)), 0.02)
        << "cutoff " << r.cutoffHz << " Hz, Q " << r.q << ", probe " << r.probeHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P (
    Outputs, StateVariableFilterResponse,
    ::testing::Values (Response { Output::lowPass, 1000.0, 0.7071, 100.0 }, Response { Output::lowPass, 1000.0, 0.7071, 1000.0 },
                       Response { Output::lowPass, 12500.0, 1.306563, 16000.0 }, Response { Output::lowPass, 22.0, 0.9, 60.0 },
                       Response { Output::highPass, 150.0, 0.7071, 50.0 }, Response { Output::highPass, 7.0, 0.7071, 20.0 },
                       Response { Output::bandPass, 3200.0, 0.7, 3200.0 }, Response { Output::bandPass, 1100.0, 1.4, 500.0 },
                       Response { Output::bell, 5500.0, 0.6, 5500.0 }, Response { Output::bell, 5500.0, 0.6, 1000.0 }));

TEST (StateVariableFilter, KeepsItsStateWhenTheCornerMoves)
{
    // A sweep without state resets: the output stays continuous.
    StateVariableFilter swept (1000.0, 0.7071);
    double previous = 0.0, worstJump = 0.0;
    for (int i = 0; i < 44100; ++i)
    {
        // Moves the corner between 500 and 2000 Hz (1000 x 2 to the power of plus or minus 1),
        // about 6283 samples per cycle, with no reset in between.
        swept.setParameters (1000.0 * std::pow (2.0, std::sin (i * 0.001)), 0.7071);
        const double y = swept.lowPass (std::sin (i * 0.01));
        // The first 1000 samples are skipped so the rise from rest does not count as a jump.
        if (i > 1000)
            worstJump = std::max (worstJump, std::abs (y - previous));
        previous = y;
    }
    // The input advances 0.01 rad per sample (about 70 Hz), so a unit sine moves at most 0.01 per
    // sample; 0.02 allows the filtered wave's slope but not a step.
    EXPECT_LT (worstJump, 0.02);
}
