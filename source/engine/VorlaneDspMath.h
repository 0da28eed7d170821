#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Small scalar helpers shared by the voice engine. Every clamp maps NaN to the
// lower bound, so that no bad value can travel further down a signal path.
namespace vorlane
{
constexpr float pi = 3.14159265358979f;
constexpr float twoPi = 6.28318530717959f;
constexpr float halfPi = 1.57079632679490f;

inline float clamp01 (float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

inline float clampTo (float x, float lo, float hi) noexcept
{
    return x > lo ? (x < hi ? x : hi) : lo;
}

inline int clampTo (int x, int lo, int hi) noexcept
{
    return std::clamp (x, lo, hi);
}

// Nearest integer with halves to even; NaN gives 0.
inline int roundHalfEven (float x) noexcept
{
    if (! (std::abs (x) < 2.0e9f))
        return x > 0.0f ? 2000000000 : (x < 0.0f ? -2000000000 : 0);

    const auto floored = std::floor (x);
    const auto diff = x - floored;
    auto result = (int64_t) floored;

    if (diff > 0.5f || (diff == 0.5f && (result & 1) != 0))
        ++result;

    return (int) result;
}

// tanh to single precision (absolute error below 2e-7) at a fraction of the
// cost of the library's tanhf, which goes through expm1f. Used where the voice
// shapes a signal every sample.
inline float tanhFast (float x) noexcept
{
    const auto magnitude = std::abs (x);

    if (magnitude < 0.004f)
        return x - x * x * x * (1.0f / 3.0f);

    if (! (magnitude < 9.0f))
        return magnitude > 0.0f ? std::copysign (1.0f, x) : 0.0f;  // NaN gives 0

    const auto result = 1.0f - 2.0f / (std::exp (2.0f * magnitude) + 1.0f);
    return std::copysign (result, x);
}

// Fractional part, x − floor(x), in 0..1.
inline float frac (float x) noexcept
{
    return x - std::floor (x);
}
} // namespace vorlane
