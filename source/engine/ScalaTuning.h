#pragma once

#include "TuningTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Scales (.scl) and keyboard mappings (.kbm) in the Scala project's file
// formats, and the tuning table they make. Parsing is bounded in size and
// count and refuses a malformed file whole, with a message for the user;
// nothing here touches the audio thread.
class ScalaTuning
{
public:
    static constexpr size_t maxFileBytes = 64 * 1024;
    static constexpr int maxDegrees = 1024;
    static constexpr int maxMapSize = 1024;
    static constexpr double maxCents = 100000.0;  // about 83 octaves either way

    // Degree 0 is the unison; `cents` holds degrees 1..n above it, and the
    // last of them is the period the scale repeats at.
    struct Scale
    {
        std::string description;
        std::vector<double> cents;

        int size() const noexcept { return (int) cents.size(); }
        double periodCents() const noexcept { return cents.empty() ? 0.0 : cents.back(); }

        // Any degree, negative or past the period, in cents above degree 0.
        double degreeCents (long long degree) const noexcept;
    };

    // Which scale degree each key plays. A map of size 0 is linear: each key
    // plays the next degree. `keys` holds one degree per map entry, or
    // unmappedKey; entries missing at the end are unmapped.
    struct KeyboardMapping
    {
        static constexpr int unmappedKey = -1;

        int mapSize = 0;
        int firstNote = 0;
        int lastNote = 127;
        int middleNote = 60;
        int referenceNote = 60;
        double referenceFrequency = 0.0;
        int octaveDegree = 0;  // 0: the scale's period
        std::vector<int> keys;
    };

    // A value, or what is wrong with the text it was read from.
    template <typename Value>
    struct Result
    {
        std::optional<Value> value;
        std::string error;
    };

    static Result<Scale> parseScale (std::string_view text);
    static Result<KeyboardMapping> parseKeyboardMapping (std::string_view text);

    // The scale a missing .scl stands for: twelve equal semitones.
    static Scale twelveToneEqual();

    // The mapping a missing .kbm stands for, as in Scala: linear, degree 0
    // on middle C (note 60) at its standard 261.6256 Hz.
    static KeyboardMapping defaultMapping();

    // Each note's frequency from the scale and the mapping. Keys outside the
    // mapping's first..last range keep their standard frequency; keys mapped
    // to no degree play nothing.
    static Result<TuningTable> makeTable (const Scale& scale, const KeyboardMapping& mapping);

    // A whole tuning from a .scl text and a .kbm text, either of them empty
    // for its default. `description` is the scale's, empty without a scale.
    struct Tuning
    {
        TuningTable table;
        std::string description;
    };
    static Result<Tuning> load (std::string_view scaleText, std::string_view mappingText);
};
