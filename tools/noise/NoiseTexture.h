#pragma once

#include <cstdint>

namespace KorvaNoise
{
struct StereoSample
{
    double left = 0.0, right = 0.0;

    StereoSample& operator+= (StereoSample other) noexcept
    {
        left += other.left;
        right += other.right;
        return *this;
    }
    StereoSample operator* (double gain) const noexcept { return { left * gain, right * gain }; }
};

/** One synthesised noise texture over a loop of fixed length. Everything that varies over time
    (hum phases, slow modulations, the random numbers) is a function of the loop position, so the
    texture is periodic; filters keep state, and the renderer warms them up on the end of the
    loop so that the first sample continues the last one. */
class NoiseTexture
{
public:
    virtual ~NoiseTexture() = default;

    /** Next stereo sample, for consecutive loop positions 0 <= index < frames (after frames - 1
        comes 0), at a level relative to the texture's own hiss; the renderer sets the final level. */
    virtual StereoSample process (int64_t index) = 0;
};

/** Energy of the impulse response of a stable filter chain (a copy of it is run): the power gain
    for white input of unit variance. */
template <typename Chain>
double impulseEnergy (Chain chain, int length = 1 << 16)
{
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double y = chain (i == 0 ? 1.0 : 0.0);
        energy += y * y;
    }
    return energy;
}

/** Largest magnitude of the impulse response of a stable filter chain (a copy of it is run). */
template <typename Chain>
double impulsePeak (Chain chain, int length = 1 << 16)
{
    double peak = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double y = chain (i == 0 ? 1.0 : 0.0);
        peak = y > peak ? y : (-y > peak ? -y : peak);
    }
    return peak;
}
} // namespace KorvaNoise
