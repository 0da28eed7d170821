#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// A circular delay line read at fractional distances with linear
// interpolation. Sized once; reading and writing never allocate, and no
// distance can read outside the line.
class FractionalDelayLine
{
public:
    // Allocates `length` samples of silence.
    void setSize (int length);

    void clear() noexcept;

    int getSize() const noexcept { return (int) buffer.size(); }

    // Stores one sample (0 for a non-finite value) and advances.
    void write (float value) noexcept
    {
        const auto size = (int) buffer.size();
        if (size == 0)
            return;

        const auto index = writeIndex < size ? writeIndex : 0;
        buffer[(size_t) index] = std::isfinite (value) ? value : 0.0f;
        writeIndex = index + 1 < size ? index + 1 : 0;
    }

    // The sample `distance` samples back (1 is the last one written), with the
    // distance limited to 1..size − 2. A line shorter than 4 reads 0. Inline:
    // the effects read a dozen lines per sample.
    float read (double distance) const noexcept
    {
        const auto size = (int) buffer.size();
        if (size < 4)
            return 0.0f;

        // Limit the distance (NaN counts as the shortest).
        const auto d = distance > 1.0 ? std::min (distance, (double) (size - 2)) : 1.0;

        auto position = (double) writeIndex - d;
        if (position < 0.0)
            position += size;
        else if (position >= size)
            position -= size;

        if (position < 0.0 || position >= size)
            position = 0.0;

        auto index = (int) position;
        if (index >= size)
            index -= size;

        const auto next = index + 1 < size ? index + 1 : 0;
        const auto fraction = (float) std::clamp (position - (double) index, 0.0, 1.0);
        const auto a = buffer[(size_t) index];
        return a + (buffer[(size_t) next] - a) * fraction;
    }

private:
    std::vector<float> buffer;
    int writeIndex = 0;
};
