/*
 * A memoryless soft limiter applied to both channels in place.
 */
#include "OutputLimiter.h"

#include <cmath>

namespace dovik
{
float OutputLimiter::limit (float sample) noexcept
{
    if (! std::isfinite (sample))
        return 0.0f;

    const auto magnitude = std::abs (sample);
    if (magnitude <= 0.98f)
        return sample;

    // The excess e above 0.98 maps to 0.98 + 0.22(1 − e^(−4e)), so e = 0.25 gives about 1.119.
    return std::copysign (0.98f + 0.22f * (1.0f - std::exp (-4.0f * (magnitude - 0.98f))), sample);
}

void OutputLimiter::process (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = limit (left[i]);
        right[i] = limit (right[i]);
    }
}
} // namespace dovik
