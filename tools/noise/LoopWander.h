#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace KorvaNoise
{
/** A slow, irregular-sounding wander (wow, flutter, a platter's eccentricity) made of a few
    sinusoids, each with a whole number of cycles per loop and a seeded phase. */
class LoopWander
{
public:
    struct Component
    {
        double nominalHz, weight;
    };

    LoopWander (std::initializer_list<Component> components, int64_t frames, uint64_t seed);

    /** The sum of the weighted sinusoids at loop position index. */
    double value (int64_t index) const noexcept;

    /** The time integral (in seconds) of value, itself periodic: a tone of f0 x (1 + d x value)
        has the phase f0 x (t + d x integral) in turns. */
    double integral (int64_t index) const noexcept;

private:
    struct Partial
    {
        int64_t cycles;
        double weight, phase, period;
    };

    std::vector<Partial> partials;
    int64_t frames;
};
} // namespace KorvaNoise
