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

inline int roundHalfEven (double x) noexcept
{
    if (! (std::abs (x) < 2.0e9))
        return x > 0.0 ? 2000000000 : (x < 0.0 ? -2000000000 : 0);

    const auto floored = std::floor (x);
    const auto diff = x - floored;
    auto result = (int64_t) floored;

    if (diff > 0.5 || (diff == 0.5 && (result & 1) != 0))
        ++result;

    return (int) result;
}

// Fractional part, x − floor(x), in 0..1.
inline float frac (float x) noexcept
{
    return x - std::floor (x);
}
} // namespace vorlane
