#pragma once

// Reads a delay in samples from the output of a delayed impulse: linear interpolation spreads
// the impulse over two samples whose centroid lies exactly at the fractional delay.

#include <cstddef>
#include <vector>

namespace korva::test
{
/** Centroid of x[from, from + count) relative to origin. */
inline double centroidDelay (const std::vector<double>& x, std::size_t from, std::size_t count, double origin)
{
    double moment = 0.0, mass = 0.0;
    for (std::size_t n = from; n < from + count && n < x.size(); ++n)
    {
        moment += double (n) * x[n];
        mass += x[n];
    }
    return moment / mass - origin;
}
} // namespace korva::test
