#pragma once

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
    void addStep (float height, float fraction) noexcept;

    /** A step at the present instant (fraction 0, whose phasor is exactly 1). */
    void addStepNow (float height) noexcept
    {
        for (int k = 0; k < numModes; ++k)
        {
            state.re[(std::size_t) k] += height * stepWeight.re[(std::size_t) k];
            state.im[(std::size_t) k] += height * stepWeight.im[(std::size_t) k];
        }
    }

    /** One sample of decay and rotation of every mode. */
    void advance() noexcept
    {
        const auto& rotation = phasorTable[resolution];
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
        {
            const float re = state.re[k], im = state.im[k];
            state.re[k] = re * rotation.re[k] - im * rotation.im[k];
            state.im[k] = re * rotation.im[k] + im * rotation.re[k];
        }
    }

    /** The real parts of the states added in mode order, starting from start. */
    float outputPlus (float start) const noexcept
    {
        float sum = start;
        for (std::size_t k = 0; k < (std::size_t) numModes; ++k)
            sum += state.re[k];
        return sum;
    }

    /** The sum of the real parts of the eight states. */
    float output() const noexcept { return outputPlus (0.0f); }

    /** Zeroes the state; tables and weights stay. */
    void clear() noexcept { state = {}; }

    const ModeValues& getStepWeights() const noexcept { return stepWeight; }
    const ModeValues& getPhasorRow (std::size_t row) const noexcept { return phasorTable[row]; }

    ModeValues state;
    ModeValues stepWeight;
    std::uint64_t resolution = 127;
    std::vector<ModeValues> phasorTable;
};
