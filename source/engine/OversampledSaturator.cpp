#include "OversampledSaturator.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// The four coefficients of the halfband (Valenzuela and Constantinides'
// elliptic design for a transition of 0.0464 of the doubled rate), the even
// branch taking the first and third, the odd branch the second and fourth.
constexpr float evenCoefficients[2] = { 0.1256583844f, 0.6750157438f };
constexpr float oddCoefficients[2] = { 0.4021809302f, 0.8959353973f };

float allpass (float x, float a, float& x1, float& y1) noexcept
{
    const auto y = a * (x - y1) + x1;
    x1 = x;
    y1 = y;
    return y;
}

template <typename Sections>
float runBranch (float x, Sections& sections, const float* coefficients) noexcept
{
    for (int k = 0; k < 2; ++k)
        x = allpass (x, coefficients[k], sections[k].x1, sections[k].y1);
    return x;
}

// e^x for 0 ≤ x ≤ 18 to within two units in the last place.
float expSmall (float x) noexcept
{
    const auto n = std::floor (x * 1.44269504f + 0.5f);
    const auto r = (x - n * 0.693359375f) + n * 2.12194440e-4f;
    auto p = 1.9875691500e-4f;
    p = p * r + 1.3981999507e-3f;
    p = p * r + 8.3334519073e-3f;
    p = p * r + 4.1665795894e-2f;
    p = p * r + 1.6666665459e-1f;
    p = p * r + 5.0000001201e-1f;
    const auto y = p * r * r + r + 1.0f;
    const auto bits = (uint32_t) ((int32_t) n + 127) << 23;
    float powerOfTwo;
    std::memcpy (&powerOfTwo, &bits, sizeof (powerOfTwo));
    return y * powerOfTwo;
}
} // namespace

float OversampledSaturator::tanhPrecise (float x) noexcept
{
    const auto magnitude = std::abs (x);

    // Near 0, the series to x^11: the exponential form would lose the value's
    // last digits to the cancellation in 1 − 2/(e^2x + 1).
    if (magnitude < 0.3f)
    {
        const auto x2 = x * x;
        auto p = -1382.0f / 155925.0f;
        p = p * x2 + 62.0f / 2835.0f;
        p = p * x2 - 17.0f / 315.0f;
        p = p * x2 + 2.0f / 15.0f;
        p = p * x2 - 1.0f / 3.0f;
        return x + x * x2 * p;
    }

    if (! (magnitude < 9.0f))
        return magnitude > 0.0f ? std::copysign (1.0f, x) : 0.0f;  // NaN gives 0

    return std::copysign (1.0f - 2.0f / (expSmall (2.0f * magnitude) + 1.0f), x);
}

void OversampledSaturator::reset() noexcept
{
    channels[0] = channels[1] = {};
}

void OversampledSaturator::process (float* samples, int count, int channel) noexcept
{
    auto& state = channels[channel];
    float doubled[2 * maxBlock];

    for (int i = 0; i < count; ++i)
    {
        doubled[2 * i] = runBranch (samples[i], state.upsampler.evenBranch, evenCoefficients);
        doubled[2 * i + 1] = runBranch (samples[i], state.upsampler.oddBranch, oddCoefficients);
    }

    for (int i = 0; i < 2 * count; ++i)
        doubled[i] = tanhPrecise (doubled[i]);

    for (int i = 0; i < count; ++i)
    {
        const auto even = runBranch (doubled[2 * i], state.downsampler.evenBranch, evenCoefficients);
        const auto odd = runBranch (state.previousOdd, state.downsampler.oddBranch, oddCoefficients);
        state.previousOdd = doubled[2 * i + 1];
        samples[i] = 0.5f * (even + odd);
    }
}
