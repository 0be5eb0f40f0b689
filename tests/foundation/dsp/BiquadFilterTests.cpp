/*
 * Tests the Vostrel biquad filters in float and in double. One set of tests compares measured
 * magnitudes with closed-form values; the other checks behaviour that does not depend on a target
 * curve. The Kind enum and makeFilter put every design behind a BiquadFilter pointer, so one check
 * can loop over all five designs. Responses are measured by feeding an impulse through
 * processSample and reading the recorded output's level at one frequency in dB. The behaviour
 * tests cover silence before configuration, an exact 0 dB peak, pass filters ignoring gain, state
 * across parameter and rate changes, per-channel state, and the shared-angle low-pass setup.
 */
#include "foundation/dsp/BiquadFilter.h"

#include "DspTestSupport.h"

#include <memory>

namespace
{
// Selects one of the five designs; allKinds lists them all, so the behaviour tests can iterate
// over every design.
enum class Kind
{
    peak,
    lowShelf,
    highShelf,
    highPass,
    lowPass
};

constexpr Kind allKinds[] = { Kind::peak, Kind::lowShelf, Kind::highShelf, Kind::highPass, Kind::lowPass };

// Label used by SCOPED_TRACE and PrintTo; the "?" fallback is only reached for a value outside the
// enum.
const char* kindName (Kind kind)
{
    switch (kind)
    {
        case Kind::peak: return "Peak";
        case Kind::lowShelf: return "LowShelf";
        case Kind::highShelf: return "HighShelf";
        case Kind::highPass: return "HighPass";
        case Kind::lowPass: return "LowPass";
    }
    return "?";
}

// Returns the chosen design on the heap behind its BiquadFilter base, so a test can prepare,
// configure and run any design through one pointer type.
template <typename T>
std::unique_ptr<Vostrel::BiquadFilter<T>> makeFilter (Kind kind)
{
    switch (kind)
    {
        case Kind::peak: return std::make_unique<Vostrel::PeakFilter<T>>();
        case Kind::lowShelf: return std::make_unique<Vostrel::LowShelfFilter<T>>();
        case Kind::highShelf: return std::make_unique<Vostrel::HighShelfFilter<T>>();
        case Kind::highPass: return std::make_unique<Vostrel::TwoPoleHighPassFilter<T>>();
        case Kind::lowPass: return std::make_unique<Vostrel::TwoPoleLowPassFilter<T>>();
    }
    return {};
}

// Feeds a unit impulse and then zeros into one channel and records the output as double. The
// filter's state carries over from earlier calls, so callers use a fresh or reset filter when the
// whole response matters.
template <typename T>
std::vector<double> impulseResponse (Vostrel::BiquadFilter<T>& filter, int length, int channel = 0)
{
    std::vector<double> response (static_cast<size_t> (length));
    for (int n = 0; n < length; ++n)
        response[size_t (n)] = double (filter.processSample (n == 0 ? T (1) : T (0), channel));
    return response;
}

constexpr double rate = 48000.0;

//==============================================================================
/** Expected values are the closed-form magnitudes of the cookbook designs at 48000 Hz. */
struct ResponseRow
{
    // probeHz is where the response is read and expectedDb the closed-form magnitude there.
    // toleranceDb is the allowed deviation. doubleOnly skips the float run for rows whose float
    // coefficients miss the tolerance.
    Kind kind;
    float frequency, q, gainDb;
    double probeHz, expectedDb, toleranceDb;
    bool doubleOnly = false;
};

// Lets gtest name a failing row by its design and numbers.
void PrintTo (const ResponseRow& row, std::ostream* os)
{
    *os << kindName (row.kind) << " f=" << row.frequency << " Q=" << row.q << " gain=" << row.gainDb << " @" << row.probeHz
        << " Hz" << (row.doubleOnly ? " (double)" : "");
}

class BiquadResponse : public ::testing::TestWithParam<ResponseRow>
{
protected:
    template <typename T>
    void expectResponse()
    {
        const auto& row = GetParam();
        auto filter = makeFilter<T> (row.kind);
        filter->prepare (T (rate));
        // The gain argument is passed for every kind; the pass filters ignore it, as
        // PassFiltersIgnoreTheGainArgument checks.
        filter->setParameters (T (row.frequency), T (row.q), T (row.gainDb));

        // Long enough for the 20 Hz high-pass to decay below float resolution.
        const auto response = impulseResponse (*filter, 1 << 17);
        // The probe frequency is located using the 48 kHz rate, and the magnitude of the recorded
        // response there is compared in dB.
        EXPECT_NEAR (korva::test::impulseResponseDb (response, row.probeHz, rate), row.expectedDb, row.toleranceDb);
    }
};

TEST_P (BiquadResponse, MatchesClosedFormInFloatAndDouble)
{
    // The float run comes first unless the row is double-only; SCOPED_TRACE tags any failure with
    // its precision.
    if (! GetParam().doubleOnly)
    {
        SCOPED_TRACE ("float");
        expectResponse<float>();
    }
    {
        SCOPED_TRACE ("double");
        expectResponse<double>();
    }
}

// The same 0.005 dB tolerance applies to every row below.
constexpr double tol = 0.005;

// For example, the 6 dB peak at 1000 Hz must read 6.0000 dB at its centre, and the 0 dB peak reads
// 0 dB. The low-pass with Q 3.81 reads 11.6185 dB at its corner, which is 20 log10(3.81). Q
// 0.7071068 gives -3.0103 dB and Q 0.5411961 about -5.333 dB.
INSTANTIATE_TEST_SUITE_P (CookbookDesigns, BiquadResponse,
                          ::testing::Values (
                              // Peak: the full gain at the centre, the skirts from the bandwidth.
                              ResponseRow { Kind::peak, 1000.0f, 1.0f, 6.0f, 1000, 6.0000, tol },
                              ResponseRow { Kind::peak, 1000.0f, 1.0f, 6.0f, 250, 0.4230, tol },
                              ResponseRow { Kind::peak, 1000.0f, 1.0f, 6.0f, 1500, 3.5080, tol },
                              ResponseRow { Kind::peak, 5000.0f, 0.7f, -12.0f, 5000, -12.0000, tol },
                              ResponseRow { Kind::peak, 5000.0f, 0.7f, -12.0f, 18000, -0.6258, tol },
                              ResponseRow { Kind::peak, 3000.0f, 2.0f, 0.0f, 3000, 0.0000, tol },
                              // Shelves: half the gain (in dB) at the corner; Q 0.1 gives a very gentle shelf.
                              ResponseRow { Kind::lowShelf, 200.0f, 0.7071068f, 6.0f, 20, 5.9994, tol },
                              ResponseRow { Kind::lowShelf, 200.0f, 0.7071068f, 6.0f, 200, 3.0000, tol },
                              ResponseRow { Kind::lowShelf, 200.0f, 0.7071068f, 6.0f, 400, 0.3762, tol },
                              ResponseRow { Kind::lowShelf, 100.0f, 0.1f, -6.0f, 100, -3.0000, tol },
                              ResponseRow { Kind::lowShelf, 100.0f, 0.1f, -6.0f, 2000, -0.5907, tol },
                              ResponseRow { Kind::highShelf, 8000.0f, 0.7071068f, -9.0f, 8000, -4.5000, tol },
                              ResponseRow { Kind::highShelf, 8000.0f, 0.7071068f, -9.0f, 20000, -8.9939, tol },
                              ResponseRow { Kind::highShelf, 8000.0f, 0.7071068f, -9.0f, 2000, -0.0288, tol },
                              ResponseRow { Kind::highShelf, 1000.0f, 0.1f, 4.0f, 12000, 3.4059, tol },
                              // Two-pole passes: 20 log10(Q) at the corner. A 20 Hz corner needs double coefficients
                              // (float ones put the poles measurably off), which is why that instance runs in double.
                              ResponseRow { Kind::highPass, 20.0f, 0.5411961f, 0.0f, 20, -5.3329, tol, true },
                              ResponseRow { Kind::highPass, 20.0f, 0.5411961f, 0.0f, 5, -24.4658, tol, true },
                              ResponseRow { Kind::highPass, 20.0f, 0.5411961f, 0.0f, 1000, -0.0024, tol },
                              ResponseRow { Kind::highPass, 150.0f, 0.7071068f, 0.0f, 100, -7.8268, tol },
                              ResponseRow { Kind::lowPass, 1000.0f, 0.7071068f, 0.0f, 1000, -3.0103, tol },
                              ResponseRow { Kind::lowPass, 1000.0f, 0.7071068f, 0.0f, 4000, -24.4764, tol },
                              ResponseRow { Kind::lowPass, 1000.0f, 0.7071068f, 0.0f, 300, -0.0349, tol },
                              ResponseRow { Kind::lowPass, 15000.0f, 3.81f, 0.0f, 15000, 11.6185, tol },
                              ResponseRow { Kind::lowPass, 15000.0f, 3.81f, 0.0f, 20000, -14.4186, tol }));

//==============================================================================
template <typename T>
class BiquadBehaviour : public ::testing::Test
{};

using Precisions = ::testing::Types<float, double>;
// Every behaviour test runs once with float and once with double.
TYPED_TEST_SUITE (BiquadBehaviour, Precisions, );

// A filter that has never had setParameters outputs exactly 0 for any input, whether or not
// prepare was called. The prepared filter is driven on channel 1, so that channel is covered as
// well.
TYPED_TEST (BiquadBehaviour, IsSilentUntilConfiguredEvenAfterPrepare)
{
    using T = TypeParam;
    const auto input = korva::test::seededNoise (256, korva::test::testSeed());

    for (auto kind : allKinds)
    {
        SCOPED_TRACE (kindName (kind));
        auto fresh = makeFilter<T> (kind);
        auto prepared = makeFilter<T> (kind);
        prepared->prepare (T (rate));

        for (float x : input)
        {
            ASSERT_EQ (fresh->processSample (T (x), 0), T (0));
            ASSERT_EQ (prepared->processSample (T (x), 1), T (0));
        }
    }
}

// A gain of 0 dB must give output bit-identical to the input, not just close, for all 4096 noise
// samples.
TYPED_TEST (BiquadBehaviour, PeakOfZeroDecibelsPassesTheSignalUnchanged)
{
    using T = TypeParam;
    Vostrel::PeakFilter<T> filter;
    filter.prepare (T (rate));
    filter.setParameters (T (2500), T (0.9), T (0));

    for (float x : korva::test::seededNoise (4096, korva::test::testSeed()))
        ASSERT_EQ (filter.processSample (T (x), 0), T (x));
}

// Gains of 10 and -7 dB must give impulse responses identical, over 512 samples, to the same
// filters set with gain 0.
TYPED_TEST (BiquadBehaviour, PassFiltersIgnoreTheGainArgument)
{
    using T = TypeParam;
    Vostrel::TwoPoleHighPassFilter<T> withGain, withoutGain;
    Vostrel::TwoPoleLowPassFilter<T> lowWithGain, lowWithoutGain;
    for (auto* f : std::initializer_list<Vostrel::BiquadFilter<T>*> { &withGain, &withoutGain, &lowWithGain, &lowWithoutGain })
        f->prepare (T (rate));

    withGain.setParameters (T (20), T (0.5411961), T (10));
    withoutGain.setParameters (T (20), T (0.5411961), T (0));
    lowWithGain.setParameters (T (3000), T (1.3), T (-7));
    lowWithoutGain.setParameters (T (3000), T (1.3), T (0));

    EXPECT_EQ (impulseResponse (withGain, 512), impulseResponse (withoutGain, 512));
    EXPECT_EQ (impulseResponse (lowWithGain, 512), impulseResponse (lowWithoutGain, 512));
}

// Both filters take an impulse at 500 Hz and then switch to 4000 Hz, and only one is reset. The
// other still produces output, so setParameters by itself must not clear the state.
TYPED_TEST (BiquadBehaviour, NewParametersKeepTheState)
{
    using T = TypeParam;
    Vostrel::TwoPoleLowPassFilter<T> swept, restarted;
    for (auto* f : { &swept, &restarted })
    {
        f->prepare (T (rate));
        f->setParameters (T (500), T (0.7), T (0));
        f->processSample (T (1), 0);
        f->setParameters (T (4000), T (0.7), T (0));
    }
    restarted.reset();

    // The swept filter still rings from the impulse; the restarted one has nothing to ring from.
    const T swept1 = swept.processSample (T (0), 0);
    EXPECT_NE (swept1, T (0));
    EXPECT_EQ (restarted.processSample (T (0), 0), T (0));
}

// Re-preparing at 96 kHz must recompute the coefficients from the stored 1200 Hz, Q 0.8 and 5 dB
// settings. It must also drop the state left by the earlier impulse, since the moved filter has to
// match a fresh one bit for bit over 1024 samples.
TYPED_TEST (BiquadBehaviour, PrepareAtANewRateKeepsTheParameters)
{
    using T = TypeParam;
    for (auto kind : allKinds)
    {
        SCOPED_TRACE (kindName (kind));
        auto moved = makeFilter<T> (kind);
        moved->prepare (T (48000));
        moved->setParameters (T (1200), T (0.8), T (5));
        moved->processSample (T (1), 0);
        moved->prepare (T (96000));

        auto fresh = makeFilter<T> (kind);
        fresh->prepare (T (96000));
        fresh->setParameters (T (1200), T (0.8), T (5));

        EXPECT_EQ (impulseResponse (*moved, 1024), impulseResponse (*fresh, 1024));
    }

    // And the corner really moved with the rate: a low-pass is still 20 log10(Q) down at 1 kHz.
    Vostrel::TwoPoleLowPassFilter<T> lowPass;
    lowPass.prepare (T (48000));
    lowPass.setParameters (T (1000), T (0.7071068), T (0));
    lowPass.prepare (T (96000));
    // The response is read from 8192 samples at 96 kHz. The corner stays at 1000 Hz, so the level
    // there is 20 log10(0.7071068) = -3.0103 dB.
    EXPECT_NEAR (korva::test::impulseResponseDb (impulseResponse (lowPass, 8192), 1000, 96000), -3.0103, 0.005);
}

// Noise on channel 0 must not disturb channel 1: the shared filter's channel-1 impulse response
// has to equal, sample for sample, that of a filter used on channel 1 alone.
TYPED_TEST (BiquadBehaviour, ChannelsKeepSeparateStates)
{
    using T = TypeParam;
    const auto noise = korva::test::seededNoise (2048, korva::test::testSeed());

    for (auto kind : allKinds)
    {
        SCOPED_TRACE (kindName (kind));
        auto shared = makeFilter<T> (kind);
        auto alone = makeFilter<T> (kind);
        for (auto* f : { shared.get(), alone.get() })
        {
            f->prepare (T (rate));
            f->setParameters (T (900), T (0.6), T (-4));
        }

        // Channel 1 gets an impulse; channel 0 of the shared filter is busy with noise meanwhile.
        for (size_t n = 0; n < noise.size(); ++n)
        {
            shared->processSample (T (noise[n]), 0);
            const T in = n == 0 ? T (1) : T (0);
            ASSERT_EQ (shared->processSample (in, 1), alone->processSample (in, 1)) << "sample " << n;
        }
    }
}

// Low-passes that share one angle get the coefficients of their own setParameters, including
// near Nyquist, where the fast cosine leaves [-1, 1] and the exact pair takes over.
TYPED_TEST (BiquadBehaviour, LowPassesSharingAnAngleMatchTheirOwnDesign)
{
    using T = TypeParam;
    // The cases include corners close to Nyquist, such as 15950 Hz at 32 kHz (Nyquist 16000) and
    // 10975 Hz at 22050 Hz (Nyquist 11025), plus a mid corner and a 60 Hz one.
    const struct
    {
        T sampleRate, hz;
    } cases[] = { { T (48000), T (21500) }, { T (48000), T (11000) }, { T (44100), T (60) },
                  { T (32000), T (15950) }, { T (22050), T (10975) }, { T (96000), T (21500) } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.sampleRate << " Hz");
        Vostrel::TwoPoleLowPassFilter<T> own, shared, sharedOther;
        for (auto* f : { &own, &shared, &sharedOther })
            f->prepare (c.sampleRate);

        own.setParameters (c.hz, T (1.306), T (0));
        // angleFor is computed once from the frequency and handed to setParameters, so filters
        // with the same corner but different Q can reuse it. Their coefficients must still equal
        // those of a filter that computed everything itself.
        const auto angle = shared.angleFor (c.hz);
        shared.setParameters (c.hz, T (1.306), angle);
        sharedOther.setParameters (c.hz, T (0.541), angle);

        // The coefficients are compared for exact equality, so the shared path must reproduce the
        // own path's arithmetic, not just approximate it.
        const auto a = own.getSnapshot(), b = shared.getSnapshot();
        EXPECT_EQ (a.b0, b.b0);
        EXPECT_EQ (a.b1, b.b1);
        EXPECT_EQ (a.b2, b.b2);
        EXPECT_EQ (a.a1, b.a1);
        EXPECT_EQ (a.a2, b.a2);

        // Retuning own to Q 0.541 checks the second Q that shares the angle; that case is compared
        // through 256-sample impulse responses.
        own.setParameters (c.hz, T (0.541), T (0));
        EXPECT_EQ (impulseResponse (own, 256), impulseResponse (sharedOther, 256));

        // Both designs at once, with their divisions side by side.
        Vostrel::TwoPoleLowPassFilter<T> pairFirst, pairSecond, ownSecond;
        for (auto* f : { &pairFirst, &pairSecond, &ownSecond })
            f->prepare (c.sampleRate);
        // setParametersPair sets two filters at once from one angle, with Q 0.541 and 1.306; each
        // must equal its separately set counterpart.
        Vostrel::TwoPoleLowPassFilter<T>::setParametersPair (pairFirst, T (0.541), pairSecond, T (1.306), c.hz, angle);
        ownSecond.setParameters (c.hz, T (1.306), T (0));
        // own has already produced an impulse response, so its state is cleared before it serves
        // as the Q 0.541 reference.
        own.reset();
        EXPECT_EQ (impulseResponse (pairFirst, 256), impulseResponse (own, 256));
        EXPECT_EQ (impulseResponse (pairSecond, 256), impulseResponse (ownSecond, 256));
    }
}
} // namespace
