/*
 * Applies the lane math's tanh to an array in place, one SIMD width per step.
 */
#include "Saturation.h"

#include <cstdint>

namespace
{
namespace saturation_lanes
{
#include "LaneMath.inl"
} // namespace saturation_lanes
} // namespace

void Saturation::tanhInPlace (float* values, int count) noexcept
{
    using namespace saturation_lanes;
    constexpr int width = (int) (sizeof (Floats) / sizeof (float));

    int i = 0;
    for (; i + width <= count; i += width)
    {
        Floats x, y;
        load (x, values + i);
        tanhLanes (x, y);
        store (values + i, y);
    }

    // A tail shorter than one width goes through a zero-filled aligned buffer, so the same load,
    // tanh and store never touch memory past count.
    if (i < count)
    {
        alignas (32) float rest[width] {};
        for (int k = i; k < count; ++k)
            rest[k - i] = values[k];

        Floats x, y;
        load (x, rest);
        tanhLanes (x, y);
        store (rest, y);

        for (int k = i; k < count; ++k)
            values[k] = rest[k - i];
    }
}
