#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

// x^e for 0 ≤ x ≤ 1 and moderate e, as 2^(e·log2 x) from two short series
// instead of the library's powf: within 3e-7 of the value's size (tests hold
// it there).
// The envelope curves raise a level to a power on every sample of a moving
// envelope.
inline float powUnit (float x, float e) noexcept
{
    // Below the smallest normal float the result is far below hearing (and
    // the bits below would not hold the value's exponent).
    if (! (x >= std::numeric_limits<float>::min()))
        return 0.0f;

    // x = m · 2^k with m in 0.75..1.5, ln m = 2·atanh((m − 1)/(m + 1)), the
    // split read off the float's bits.
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    auto k = (int) ((bits >> 23) & 0xffu) - 126;
    bits = (bits & 0x007fffffu) | 0x3f000000u;  // the mantissa, 0.5..1
    float m;
    std::memcpy (&m, &bits, sizeof (m));
    if (m < 0.75f)
    {
        m *= 2.0f;
        --k;
    }
    const auto t = (m - 1.0f) / (m + 1.0f);
    const auto t2 = t * t;
    const auto lnM = 2.0f * t * (1.0f + t2 * (1.0f / 3.0f + t2 * (1.0f / 5.0f + t2 * (1.0f / 7.0f + t2 * (1.0f / 9.0f)))));
    // In double: the exponent and mantissa parts must not round each other away.
    const auto power = (double) e * ((double) k + (double) lnM * 1.4426950408889634);

    // 2^power = 2^n · e^(f·ln 2), |f| ≤ 0.5.
    const auto n = std::nearbyint (power);
    const auto r = (float) ((power - n) * 0.6931471805599453);
    auto p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    // Results below the smallest normal float are far below hearing too.
    if (n < -126.0)
        return 0.0f;
    const auto exponent = std::min (127, (int) n);
    const auto scaleBits = (uint32_t) (exponent + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    return (p * r * r + r + 1.0f) * scale;
}

// Fractional part, x − floor(x), in 0..1.
inline float frac (float x) noexcept
{
    return x - std::floor (x);
}
} // namespace vorlane
