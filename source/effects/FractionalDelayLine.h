#pragma once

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
    void write (float value) noexcept;

    // The sample `distance` samples back (1 is the last one written), with the
    // distance limited to 1..size − 2. A line shorter than 4 reads 0.
    float read (double distance) const noexcept;

private:
    std::vector<float> buffer;
    int writeIndex = 0;
};
