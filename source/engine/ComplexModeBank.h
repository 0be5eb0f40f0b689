#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** Eight complex one-pole modes that together form a fixed continuous-time low-pass near 20 kHz
    (poles fixed in Hz, so the band limit does not move with the sample rate). A step inserted at
    a fractional instant of a sample enters the output band-limited: the modes' responses to it
    are read from a 128-row phasor table with linear interpolation.

    Built (allocating) in its owner's prepare; addStep, advance and output run on the audio
    thread. Complex values are kept as separate real and imaginary arrays so the eight modes
    stay in vector registers; every product is the plain single-precision complex product. */
class ComplexModeBank
{
public:
    static constexpr int numModes = 8;

    struct ModeValues
    {
        std::array<float, numModes> re {}, im {};
    };

    explicit ComplexModeBank (float sampleRate);

    /** Adds a step of the given height that happened fraction (0 inclusive .. 1 exclusive) of a
        sample ago: state_k += height x (phasor(fraction) x c_k). */
    void addStep (float height, float fraction) noexcept { addStep (state, height, fraction); }

    /** A step at the present instant (fraction 0, whose phasor is exactly 1). */
    void addStepNow (float height) noexcept { addStepNow (state, height); }

    /** One sample of decay and rotation of every mode. */
    void advance() noexcept { advance (state); }

    /** The real parts of the states added in mode order, starting from start. */
    float outputPlus (float start) const noexcept { return outputPlus (state, start); }

    /** The sum of the real parts of the eight states. */
    float output() const noexcept { return outputPlus (state, 0.0f); }

    // The same operations on a state held elsewhere (a copy in the caller's locals for the
    // length of a block, which the compiler can keep in registers).
    void addStep (ModeValues& s, float height, float fraction) const noexcept
    {
        const float x = fraction * (float) resolution;
        // A fraction just below 1 can round to x = resolution; row resolution - 1 with f = 1
        // then reads the last row exactly instead of one past the table.
        const auto n = std::min ((std::size_t) x, (std::size_t) resolution - 1);
        const float f = x - (float) n;
        const auto& r0 = phasorTable[n];
        const auto& r1 = phasorTable[n + 1];

        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            const float pr = r0.re[k] + f * (r1.re[k] - r0.re[k]);
            const float pi = r0.im[k] + f * (r1.im[k] - r0.im[k]);
            const float productRe = pr * stepWeight.re[k] - pi * stepWeight.im[k];
            const float productIm = pr * stepWeight.im[k] + pi * stepWeight.re[k];
            s.re[k] += height * productRe;
            s.im[k] += height * productIm;
        }
    }

    void addStepNow (ModeValues& s, float height) const noexcept
    {
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            s.re[k] += height * stepWeight.re[k];
            s.im[k] += height * stepWeight.im[k];
        }
    }

    void advance (ModeValues& s) const noexcept
    {
        const auto& rotation = phasorTable[resolution];
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            const float re = s.re[k], im = s.im[k];
            s.re[k] = re * rotation.re[k] - im * rotation.im[k];
            s.im[k] = re * rotation.im[k] + im * rotation.re[k];
        }
    }

    static float outputPlus (const ModeValues& s, float start) noexcept
    {
        float sum = start;
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
            sum += s.re[k];
        return sum;
    }

    /** Zeroes the state; tables and weights stay. */
    void clear() noexcept { state = {}; }

    const ModeValues& getStepWeights() const noexcept { return stepWeight; }
    const ModeValues& getPhasorRow (std::size_t row) const noexcept { return phasorTable[row]; }

    ModeValues state;
    ModeValues stepWeight;
    std::uint64_t resolution = 127;
    std::vector<ModeValues> phasorTable;
};
