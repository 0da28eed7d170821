#pragma once

#include <algorithm>
#include <cmath>

// Small building blocks shared by every effect of the chain.
namespace dovik
{
constexpr double twoPi = 6.283185307179586;

// A parabolic sine for any phase in cycles: spans -1..1 over one cycle, used
// for every LFO of the chain.
inline float fastSine (float phase) noexcept
{
    const auto x = 2.0f * (phase - std::floor (phase)) - 1.0f;
    const auto y = 4.0f * x * (1.0f - std::abs (x));
    return y + 0.225f * (y * std::abs (y) - y);
}

// Rational soft saturator; the input is first limited to -4..4.
inline float saturate (float u) noexcept
{
    const auto v = u > -4.0f ? (u < 4.0f ? u : 4.0f) : -4.0f;
    const auto v2 = v * v;
    return v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
}

// One-pole coefficient for a cutoff in Hz, kept between 1 Hz and 0.45 of the rate.
inline float onePoleCoefficient (double cutoffHz, double sampleRate) noexcept
{
    const auto f = std::max (1.0, std::min (cutoffHz, 0.45 * sampleRate));
    const auto c = (float) (1.0 - std::exp (-twoPi * f / sampleRate));
    return std::clamp (c, 0.000001f, 1.0f);
}

// One step of an LFO phase kept in double, wrapped to 0..1.
inline double advanceCycle (double phase, double increment) noexcept
{
    phase += increment;
    return phase - std::floor (phase);
}

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace dovik
