/*
 * Sizes and empties the line's buffer; both rewind writing to the start, leaving every sample
 * silent.
 */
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
