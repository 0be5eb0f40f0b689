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
} // namespace Vostrel
