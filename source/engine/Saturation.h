#pragma once

// The tanh of the voice's saturating stages: the players' drive, the filters'
// drives (both inside the SIMD kernels, from the same lane math) and the
// master stage. Near zero it follows the series, so quiet signals keep their
// precision; elsewhere 1 − 2/(e^2x + 1) with an exponential made of a
// polynomial, not a library call. Within 1.5e-7 of std::tanh everywhere and
// within 4e-7 of the value's own size (tests hold it there).
class Saturation
{
public:
    // values[i] ← tanh(values[i]); NaN gives 0.
    static void tanhInPlace (float* values, int count) noexcept;
};
