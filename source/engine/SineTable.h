#pragma once

#include <array>
#include <cmath>

// One sine cycle in 4096 steps plus a guard entry, read with linear
// interpolation. Every per-sample sine of the voice engine comes from here.
class SineTable
{
public:
    static constexpr int size = 4096;

    SineTable() noexcept;

    // sin(2π·cycles) for any argument; only the fractional part is used.
    float lookup (float cycles) const noexcept
    {
        const auto x = cycles - std::floor (cycles);
        const auto position = x * (float) size;
        auto index = (int) position;
        index = index < 0 ? 0 : (index > size - 1 ? size - 1 : index);
        const auto a = table[(size_t) index];
        return a + (table[(size_t) index + 1] - a) * (position - (float) index);
    }

    float entry (int index) const noexcept { return table[(size_t) index]; }

private:
    std::array<float, size + 1> table {};
};
