/*
 * Builds and edits the per-note frequency table. The constructor fills twelve-tone equal values,
 * setFrequency stores other tunings and snaps near-standard ones, and setUnmapped silences a key.
 */
#include "TuningTable.h"

#include <algorithm>

TuningTable::TuningTable() noexcept
{
    for (int note = 0; note < numNotes; ++note)
    {
        frequencies[(size_t) note] = standardFrequency (note);
        mapped[(size_t) note] = true;
    }
}

const TuningTable& TuningTable::standard() noexcept
{
    static const TuningTable table;
    return table;
}

void TuningTable::setUnmapped (int note) noexcept
{
    if (! isValidNote (note))
        return;

    frequencies[(size_t) note] = 0.0f;
    mapped[(size_t) note] = false;
}

void TuningTable::setFrequency (int note, double hz) noexcept
{
    if (! isValidNote (note))
        return;

    // A scale that is twelve-tone equal up to rounding (cents written out,
    // another reference note) then plays exactly what no tuning plays.
    const auto standardHz = 440.0 * std::exp2 ((double) (note - 69) / 12.0);
    constexpr double snapCents = 1.0e-6;
    // A non-finite or non-positive hz skips the snap, since its log2 has no meaning. The snap
    // compares against a double standard but stores the float formula.
    const auto isStandard = std::isfinite (hz) && hz > 0.0
                            && std::abs (1200.0 * std::log2 (hz / standardHz)) < snapCents;

    // Non-finite input stores 0 and anything else is clamped to 0..maxFrequency, so a negative hz
    // stores 0 Hz yet still counts as mapped.
    frequencies[(size_t) note] = isStandard ? standardFrequency (note)
                                            : (float) (std::isfinite (hz) ? std::clamp (hz, 0.0, maxFrequency) : 0.0);
    mapped[(size_t) note] = true;
}
