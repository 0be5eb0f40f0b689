// Switching the wrapper's bypass on and off while music plays, through every built bundle as a
// host sees it: the output must neither drop out nor click at either switch, and a product with
// latency must keep its bypassed and processed audio in time.

#include "HostProcess.h"
#include "ProductBundles.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>

namespace korva::test
{
namespace
{
constexpr double seconds = 1.5, bypassOn = 0.5, bypassOff = 1.0;
// Measured from here on: the start of playback is no switch (a product with latency begins
// with that much silence).
constexpr double checkedFrom = 0.25;

struct Layout
{
    double rate;
    const char* block; // a size, or "random"
};

using ToggleParam = std::tuple<std::string, Layout>;

class BypassToggle : public ::testing::TestWithParam<ToggleParam>
{
protected:
    const std::string& bundle() const { return std::get<0> (GetParam()); }
    const Layout& layout() const { return std::get<1> (GetParam()); }

    /** Renders in.wav through the bundle at this row's rate and blocks, with the extra arguments. */
    juce::AudioBuffer<float> render (const std::string& in, std::vector<std::string> extra) const
    {
        std::vector<std::string> arguments { "render",  bundle(),
                                             "--in",    in,
                                             "--out",   folder.path ("out.wav"),
                                             "--block", layout().block,
                                             "--seed",  std::to_string (seed) };
        arguments.insert (arguments.end(), extra.begin(), extra.end());
        const auto run = runHost (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return readWav (folder.path ("out.wav")).samples;
    }

    std::string writeInput (const std::string& name, const juce::AudioBuffer<float>& samples) const
    {
        const auto path = folder.path (name);
        writeWav (path, samples, layout().rate);
        return path;
    }

    int checkedStart() const { return int (checkedFrom * layout().rate); }

    /** The largest sample-to-sample step of channel ch over the checked part. */
    float largestStep (const juce::AudioBuffer<float>& samples, int ch) const
    {
        float largest = 0.0f;
        for (int i = checkedStart() + 1; i < samples.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (samples.getSample (ch, i) - samples.getSample (ch, i - 1)));
        return largest;
    }

    ScratchFolder folder;
    const std::uint32_t seed = std::random_device {}();
};

/** Both channels alike: a sine of 0.5 at 440 Hz, or a chirp of 0.5 from 300 to 1200 Hz. */
juce::AudioBuffer<float> makeSignal (bool chirp, double rate)
{
    juce::AudioBuffer<float> samples (2, int (seconds * rate));
    for (int i = 0; i < samples.getNumSamples(); ++i)
    {
        const double t = i / rate;
        const double cycles = chirp ? 300.0 * t + 0.5 * (1200.0 - 300.0) / seconds * t * t : 440.0 * t;
        const auto s = float (0.5 * std::sin (juce::MathConstants<double>::twoPi * cycles));
        samples.setSample (0, i, s);
        samples.setSample (1, i, s);
    }
    return samples;
}

const std::vector<std::string> toggles { "--at", std::to_string (bypassOn),  "Bypass=On",
                                         "--at", std::to_string (bypassOff), "Bypass=Off" };
} // namespace

// The longest run of exact zeros and the largest step, against what the input and the plug-in's
// own processed output (rendered without switching) already hold.
TEST_P (BypassToggle, SwitchingWhileAToneOrAChirpPlaysNeitherDropsOutNorClicks)
{
    SCOPED_TRACE ("seed " + std::to_string (seed));
    for (const bool chirp : { false, true })
    {
        SCOPED_TRACE (chirp ? "chirp" : "tone");
        const auto input = makeSignal (chirp, layout().rate);
        const auto in = writeInput ("in.wav", input);
        const auto processed = render (in, {});
        const auto toggled = render (in, toggles);
        ASSERT_EQ (toggled.getNumSamples(), input.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto allowed = 2.0f * std::max (largestStep (input, ch), largestStep (processed, ch));
            EXPECT_LE (largestStep (toggled, ch), allowed) << "channel " << ch;

            int run = 0, longest = 0, longestEnd = -1;
            for (int i = checkedStart(); i < toggled.getNumSamples(); ++i)
            {
                run = toggled.getSample (ch, i) == 0.0f ? run + 1 : 0;
                if (run > longest)
                    longest = run, longestEnd = i;
            }
            EXPECT_LE (longest, 2) << "channel " << ch << ": zeros up to sample " << longestEnd;
        }
    }
}

// An impulse while bypassed and one after the switch back leave at the reported latency.
TEST_P (BypassToggle, BypassedAndProcessedImpulsesLeaveAtTheLatency)
{
    SCOPED_TRACE ("seed " + std::to_string (seed));
    const auto info = runHost ({ "info", bundle(), "--json", "--rate", std::to_string (int (layout().rate)) });
    ASSERT_EQ (info.exitCode, 0) << info.err;
    const int latency = (int) parseJson (info)["latencySamples"];

    juce::AudioBuffer<float> impulses (2, int (seconds * layout().rate));
    impulses.clear();
    const int bypassedAt = int (0.75 * layout().rate), processedAt = int (1.25 * layout().rate);
    for (const int at : { bypassedAt, processedAt })
        for (int ch = 0; ch < 2; ++ch)
            impulses.setSample (ch, at, 0.25f);

    // The onset is the first sample the impulse reaches, however small: around it the input is
    // digital silence, and the output chain's steep low-pass (at 96 kHz well below Nyquist) lets
    // its response rise from about 1e-16 over a dozen samples, so a level threshold would
    // measure the filter's rise instead of the delay.
    const auto out = render (writeInput ("impulses.wav", impulses), toggles);
    for (const int at : { bypassedAt, processedAt })
    {
        int onset = -1;
        for (int i = at - int (0.1 * layout().rate); i < out.getNumSamples() && onset < 0; ++i)
            if (out.getSample (0, i) != 0.0f)
                onset = i - at;
        // A mode that holds samples at a lower rate may start within one sample after it.
        EXPECT_GE (onset, latency) << (at == bypassedAt ? "bypassed" : "processed");
        EXPECT_LE (onset, latency + 1) << (at == bypassedAt ? "bypassed" : "processed");
    }
}

std::string bypassCaseName (const ::testing::TestParamInfo<BypassToggle::ParamType>& info)
{
    const auto& bundle = std::get<0> (info.param);
    const auto& layout = std::get<1> (info.param);
    return juce::File (bundle)
               .getFileNameWithoutExtension()
               .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
               .toStdString()
           + "_" + std::to_string (int (layout.rate)) + "_" + layout.block;
}

INSTANTIATE_TEST_SUITE_P (
    EveryProduct, BypassToggle,
    ::testing::Combine (::testing::ValuesIn (std::vector<std::string> (std::begin (productBundles), std::end (productBundles))),
                        ::testing::Values (Layout { 44100.0, "64" }, Layout { 44100.0, "512" }, Layout { 48000.0, "64" },
                                           Layout { 48000.0, "512" }, Layout { 48000.0, "random" }, Layout { 96000.0, "64" },
                                           Layout { 96000.0, "512" }, Layout { 96000.0, "random" },
                                           Layout { 44100.0, "random" })),
    bypassCaseName);
} // namespace korva::test
