/*
 * Builds the bank's fixed tables from the constant poles and coefficients: each mode's step
 * weight, and a table of phasors. Row i of the table advances every mode's continuous-time pole by
 * i/resolution of one sample at the given rate. The last row covers a full sample, which is what
 * advance applies.
 */
#include "engine/ComplexModeBank.h"

#include <cmath>
#include <complex>

namespace
{
struct Mode
{
    float poleRe, poleIm, coefficientRe, coefficientIm;
};

// Poles in Hz (the Laplace variable over 2 pi) and their coefficients: together a low-pass flat
// within about 0.12 dB to 20 kHz, about -40 dB at 22 kHz and below -55 dB from 24 kHz.
constexpr Mode modes[ComplexModeBank::numModes] {
    { -20.0f, 0.0f, -0.13806045f, 0.0f },
    { -6297.997f, 0.0f, 10325.399f, 0.0f },
    { -10.0f, 17.320509f, -0.13756832f, 0.079991914f },
    { -5561.9824f, 7721.564f, -16453.623f, -7298.6973f },
    { -3936.7227f, 13650.198f, 7771.0176f, 9555.137f },
    { -2348.14f, 17360.271f, -825.4285f, -6790.773f },
    { -1177.5928f, 19350.805f, -1529.6256f, 2560.1724f },
    { -351.83633f, 20192.238f, 755.2458f, -310.34326f },
};
} // namespace

ComplexModeBank::ComplexModeBank (float sampleRate)
{
    for (size_t k = 0; k < (size_t) numModes; ++k)
    {
        const std::complex<float> pole (modes[k].poleRe, modes[k].poleIm);
        // A mode's step weight is its coefficient divided by its pole; addStepNow adds height
        // times this weight.
        const auto weight = std::complex<float> (modes[k].coefficientRe, modes[k].coefficientIm) / pole;
        stepWeight.re[k] = weight.real();
        stepWeight.im[k] = weight.imag();
    }

    // One row more than resolution, so stepProduct can read row n + 1 for n up to resolution - 1.
    phasorTable.resize ((size_t) resolution + 1);
    // Poles are in Hz, so multiplying by 2 pi / fs gives their decay and rotation per sample. At
    // 48 kHz the -20 Hz pole's last row is exp(-0.002618), about 0.99739.
    const float w = (float) (2.0 * M_PI / (double) sampleRate);
    for (size_t i = 0; i <= (size_t) resolution; ++i)
    {
        const float t = ((float) i * w) / (float) resolution;
        for (size_t k = 0; k < (size_t) numModes; ++k)
        {
            const auto phasor = std::exp (std::complex<float> (modes[k].poleRe, modes[k].poleIm) * t);
            phasorTable[i].re[k] = phasor.real();
            phasorTable[i].im[k] = phasor.imag();
        }
    }
}
