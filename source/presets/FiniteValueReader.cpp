/*
 * Turns a juce::var read from a preset into a finite double, an int or a bool, or into no value
 * when it cannot be read as one. Text must be a plain decimal before it is converted, so text with
 * trailing characters is refused rather than partly read. readWhole and readFlag both build on
 * readNumber.
 */
#include "FiniteValueReader.h"

namespace
{
// Optional sign, digits with an optional decimal point, optional exponent.
bool isPlainDecimal (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    auto digits = 0;
    while (juce::CharacterFunctions::isDigit (*p))
    {
        ++p;
        ++digits;
    }

    if (*p == '.')
    {
        ++p;
        while (juce::CharacterFunctions::isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }

    // The count covers digits on both sides of the point, so "." or "-" alone fails while ".5" and
    // "5." pass.
    if (digits == 0)
        return false;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;

        // An exponent needs at least one digit, so "1e" and "1e+" are refused.
        if (! juce::CharacterFunctions::isDigit (*p))
            return false;

        while (juce::CharacterFunctions::isDigit (*p))
            ++p;
    }

    // Any character left over, as in "12px", makes the whole text fail.
    return p.isEmpty();
}
} // namespace

std::optional<double> FiniteValueReader::readNumber (const juce::var& value)
{
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        if (! isPlainDecimal (text))
            return std::nullopt;

        number = text.getDoubleValue();
    }
    else
    {
        return std::nullopt;
    }

    // Also refuses infinite or NaN doubles held directly in the var.
    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}

std::optional<int> FiniteValueReader::readWhole (const juce::var& value)
{
    const auto number = readNumber (value);
    if (! number.has_value())
        return std::nullopt;

    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    // Clamping before truncating keeps the cast in range: 3e10 gives the int maximum and -2.7
    // gives -2.
    return (int) std::trunc (juce::jlimit (lowest, highest, *number));
}

std::optional<bool> FiniteValueReader::readFlag (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trim();
        // Words are matched ignoring case. Other strings fall through to the number rule, so "0"
        // gives false and "2.5" gives true.
        if (text.equalsIgnoreCase ("true"))
            return true;
        if (text.equalsIgnoreCase ("false"))
            return false;
    }

    const auto number = readNumber (value);
    if (! number.has_value())
        return std::nullopt;

    return *number != 0.0;
}
