#pragma once

#include "foundation/dsp/BiquadFilter.h"
#include "foundation/dsp/StereoPair.h"

#include <type_traits>

namespace Vostrel
{
/** A copy of one BiquadFilter's coefficients and state with both channels in one register, for
    loops over a block while the coefficients stay fixed. It computes exactly what the filter's
    processSample computes for channel 0 and channel 1, in the same order; storeState hands the
    state back to the filter at the end of the loop.
*/
template <typename T>
class StereoBiquad
{
public:
    using Pair = std::conditional_t<std::is_same_v<T, float>, FloatPair, DoublePair>;

    explicit StereoBiquad (const BiquadFilter<T>& filter) noexcept
    {
        const auto s = filter.getSnapshot();
        b0 = Pair::broadcast (s.b0);
        b1 = Pair::broadcast (s.b1);
        b2 = Pair::broadcast (s.b2);
        a1 = Pair::broadcast (s.a1);
        a2 = Pair::broadcast (s.a2);
        s1 = Pair::of (s.s1[0], s.s1[1]);
        s2 = Pair::of (s.s2[0], s.s2[1]);
    }

    Pair process (Pair x) noexcept
    {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }

    void storeState (BiquadFilter<T>& filter) const noexcept
    {
        filter.setState (s1.left(), s1.right(), s2.left(), s2.right());
    }

private:
    Pair b0, b1, b2, a1, a2, s1, s2;
};
/** The tail of both engines' output chains over a block with fixed coefficients: a float peak,
    then two double high-pass sections, each taking a widened float and rounded back to float, as
    their per-sample forms do. Audio thread. */
inline void filterPeakAndHighPass (BiquadFilter<float>& peak, BiquadFilter<double>& highPass1,
                                   BiquadFilter<double>& highPass2, float* left, float* right, int numSamples) noexcept
{
    StereoBiquad<float> peakSection (peak);
    StereoBiquad<double> highPassSection1 (highPass1), highPassSection2 (highPass2);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = peakSection.process (FloatPair::load (left + i, right + i));
        const auto h1 = highPassSection1.process (DoublePair::widen (x)).narrow();
        const auto h2 = highPassSection2.process (DoublePair::widen (h1)).narrow();
        h2.store (left + i, right + i);
    }

    peakSection.storeState (peak);
    highPassSection1.storeState (highPass1);
    highPassSection2.storeState (highPass2);
}
} // namespace Vostrel
