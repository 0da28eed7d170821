#pragma once

#include <cmath>

// One pole-zero pair around 5 Hz that takes DC out of a saturating stage's
// output: y[n] = (1 + R)/2 · (x[n] − x[n − 1]) + R · y[n − 1], unity gain at
// Nyquist. The state is in double: in float, a pole this close to 1 leaves a
// rounding bias that is itself DC.
class DcBlocker
{
public:
    struct Coefficients
    {
        double pole = 0.0;
        double gain = 0.5;

        static Coefficients forSampleRate (double sampleRate) noexcept
        {
            constexpr double cornerHz = 5.0;
            const auto pole = std::exp (-6.283185307179586 * cornerHz / sampleRate);
            return { pole, 0.5 * (1.0 + pole) };
        }
    };

    float process (float input, const Coefficients& c) noexcept
    {
        const auto x = (double) input;
        output = c.gain * (x - previousInput) + c.pole * output;
        previousInput = x;
        return (float) output;
    }

    void reset() noexcept { previousInput = output = 0.0; }

    // The state, open to the filter lanes, which run eight blockers side by side.
    double previousInput = 0.0, output = 0.0;
};
