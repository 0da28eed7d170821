#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reads numbers and switches from values that come from outside (host state
// and preset files). A value that is not a plain finite decimal number - text
// such as "nan", "inf", "1e999" or "loud" - yields nothing, so the caller
// falls back as it does for a missing value and never stores it.
struct FiniteValueReader
{
    static std::optional<double> readNumber (const juce::var& value);

    // A whole number, truncated towards zero as JUCE's conversions do, within the int range.
    static std::optional<int> readWhole (const juce::var& value);

    // A number (non-zero is on), or "true" / "false".
    static std::optional<bool> readFlag (const juce::var& value);

    static double readNumber (const juce::var& value, double fallback) { return readNumber (value).value_or (fallback); }
    static int readWhole (const juce::var& value, int fallback) { return readWhole (value).value_or (fallback); }
    static bool readFlag (const juce::var& value, bool fallback) { return readFlag (value).value_or (fallback); }
};
