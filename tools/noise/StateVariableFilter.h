#pragma once

namespace KorvaNoise
{
/** Trapezoidal (zero-delay-feedback) state-variable filter in double precision: low-, band- and
    high-pass from one state, stable while its corner moves every sample, which the textures'
    wandering colours need. */
class StateVariableFilter
{
public:
    struct Outputs
    {
        double lowPass, bandPass, highPass;
        /** Band-pass scaled to unity gain at the centre. */
        double normalisedBandPass;
    };

    StateVariableFilter() = default;
    StateVariableFilter (double cutoffHz, double q) noexcept { setParameters (cutoffHz, q); }

    /** Cutoff below half the recordings' rate; q > 0. Keeps the state. */
    void setParameters (double cutoffHz, double q) noexcept;
    void reset() noexcept { state1 = state2 = 0.0; }

    Outputs process (double x) noexcept;

    double lowPass (double x) noexcept { return process (x).lowPass; }
    double highPass (double x) noexcept { return process (x).highPass; }
    double bandPass (double x) noexcept { return process (x).normalisedBandPass; }
    /** A bell: the input plus (gain - 1) times the unity band-pass. */
    double bell (double x, double gain) noexcept { return x + (gain - 1.0) * process (x).normalisedBandPass; }

private:
    double k = 1.0, a1 = 1.0, a2 = 0.0, a3 = 0.0;
    double state1 = 0.0, state2 = 0.0;
};
} // namespace KorvaNoise
