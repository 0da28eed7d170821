#pragma once

#include <array>
#include <cmath>

// The frequency each MIDI note starts from, before pitch bend, the players'
// detunes and every other offset a voice applies, and whether the key plays at
// all. A plain value: the audio thread only reads it.
class TuningTable
{
public:
    static constexpr int numNotes = 128;

    // Twelve-tone equal temperament with A4 (note 69) at 440 Hz.
    TuningTable() noexcept;

    // The shared instance of the standard tuning, for engines without another.
    static const TuningTable& standard() noexcept;

    // A note's standard frequency, computed exactly as the voices always have,
    // so that the standard tuning renders sample for sample as before.
    static float standardFrequency (int note) noexcept
    {
        return 440.0f * std::exp2 ((float) (note - 69) / 12.0f);
    }

    bool isMapped (int note) const noexcept { return isValidNote (note) && mapped[(size_t) note]; }
    float getFrequency (int note) const noexcept { return isValidNote (note) ? frequencies[(size_t) note] : 0.0f; }

    // A key that plays nothing.
    void setUnmapped (int note) noexcept;

    // `hz` is kept in 0..maxFrequency; a frequency within a millionth of a
    // cent of the standard one is stored as exactly the standard one.
    void setFrequency (int note, double hz) noexcept;

    static constexpr double maxFrequency = 100000.0;

    bool operator== (const TuningTable& other) const noexcept
    {
        return frequencies == other.frequencies && mapped == other.mapped;
    }
    bool operator!= (const TuningTable& other) const noexcept { return ! operator== (other); }

private:
    static bool isValidNote (int note) noexcept { return note >= 0 && note < numNotes; }

    std::array<float, numNotes> frequencies {};
    std::array<bool, numNotes> mapped {};
};
