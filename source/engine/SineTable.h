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

    // sin(2π·cycles); only the fractional part of the argument is used. The
    // argument must stay within ±2^31 (every phase of the engine does).
    float lookup (float cycles) const noexcept
    {
        const auto x = wrap (cycles);
        const auto position = x * (float) size;
        auto index = (int) position;
        index = index < 0 ? 0 : (index > size - 1 ? size - 1 : index);
        const auto a = table[(size_t) index];
        return a + (table[(size_t) index + 1] - a) * (position - (float) index);
    }

    float entry (int index) const noexcept { return table[(size_t) index]; }
    const float* data() const noexcept { return table.data(); }


    // The reading between entry `index` (0..size − 1) and the next one.
    float interpolate (int index, float fraction) const noexcept
    {
        const auto a = table[(size_t) index];
        return a + (table[(size_t) index + 1] - a) * fraction;
    }

    // x − floor(x), without a library call: truncation, then one step up for
    // negative arguments. Gives the same float as the floor form.
    static float wrap (float x) noexcept
    {
        const auto fraction = x - (float) (int) x;
        return fraction + (fraction < 0.0f ? 1.0f : 0.0f);  // branch-free, so loops vectorise
    }

private:
    std::array<float, size + 1> table {};
};
