#include "SineTable.h"

#include "VorlaneDspMath.h"

SineTable::SineTable() noexcept
{
    // Single precision throughout, so the guard entry is sinf(2π) = 1.7484555e-07.
    for (int i = 0; i <= size; ++i)
        table[(size_t) i] = std::sin (vorlane::twoPi * (float) i / (float) size);
}
