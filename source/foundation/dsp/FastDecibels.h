#pragma once

/** Per-sample conversions between linear gain and decibels that avoid the library power and
    logarithm in the common range: fastDecibelsToGain interpolates a table of gains at 0.1 dB
    steps from -180 dB to +60 dB; fastGainToDecibels looks the mantissa's logarithm up in a
    1024-entry table. Both tables are built once on first use (thread-safe, no heap), so both
    functions may be called from any thread and allocate nothing.
*/

/** 0 at -180 dB or lower (and for NaN); 10^(dB/20) through the power function from +60 dB up. */
float fastDecibelsToGain (float decibels) noexcept;

/** The lowest finite float (no level at all) for gains that are not above 0 or below -180 dB
    (and for NaN); 20 log10(x) through the library above a gain of 999.9999. Truncating the
    mantissa puts results up to about 0.0085 dB below the exact value. */
float fastGainToDecibels (float gain) noexcept;
