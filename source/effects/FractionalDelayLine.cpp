#include "FractionalDelayLine.h"

#include <algorithm>
#include <cmath>

void FractionalDelayLine::setSize (int length)
{
    buffer.assign ((size_t) std::max (length, 0), 0.0f);
    writeIndex = 0;
}

void FractionalDelayLine::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    writeIndex = 0;
}

void FractionalDelayLine::write (float value) noexcept
{
    const auto size = (int) buffer.size();
    if (size == 0)
        return;

    const auto index = writeIndex < size ? writeIndex : 0;
    buffer[(size_t) index] = std::isfinite (value) ? value : 0.0f;
    writeIndex = index + 1 < size ? index + 1 : 0;
}

float FractionalDelayLine::read (double distance) const noexcept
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
