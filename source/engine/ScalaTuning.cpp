/*
 * Reads scale files and keyboard-mapping files and turns the pair into a TuningTable of per-note
 * frequencies. Both parsers pull lines through LineReader, which drops '!' comment lines and
 * counts lines for messages, and they read only the first word of each line. Each failure stops
 * the parse at once and comes back as a message in the Result's error, prefixed with its line
 * where one applies. load starts from twelve-tone equal temperament and the default mapping, swaps
 * in whichever of the two texts is not empty, and then builds the table with makeTable.
 */
#include "ScalaTuning.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
// '\n' is left out because LineReader splits on it; '\r' is in, so the line ends of CRLF files
// trim away.
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed (std::string_view text) noexcept
{
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

// Text after the first word is ignored, so a line such as '  3/2  fifth' yields '3/2'.
std::string_view firstWord (std::string_view line) noexcept
{
    line = trimmed (line);
    size_t end = 0;
    while (end < line.size() && ! isSpace (line[end]))
        ++end;
    return line.substr (0, end);
}

// Hands out a file's lines one at a time, skipping comment lines ("!"), and
// counts them for messages.
class LineReader
{
public:
    explicit LineReader (std::string_view fileText) : text (fileText) {}

    // The next line that is not a comment (blank lines too, when
    // `skipBlank`), or nothing at the end of the file.
    std::optional<std::string_view> next (bool skipBlank)
    {
        // A file with no final newline still yields its last line, and one ending in '\n' yields a
        // last empty line, which only a call with skipBlank false returns; finished stops the loop
        // after the final piece.
        while (position <= text.size() && ! finished)
        {
            const auto end = text.find ('\n', position);
            const auto line = text.substr (position, end == std::string_view::npos ? std::string_view::npos : end - position);
            finished = end == std::string_view::npos;
            position = finished ? text.size() : end + 1;
            // Every physical line is counted, comments and blanks too, so where() names the line
            // as an editor numbers it.
            ++lineNumber;

            const auto content = trimmed (line);
            // Comment lines are skipped even when skipBlank is false, so the description is the
            // first line that is not a comment.
            if (! content.empty() && content.front() == '!')
                continue;
            if (skipBlank && content.empty())
                continue;

            // A line of its own, so the description keeps leading spaces but not the line end.
            auto kept = line;
            while (! kept.empty() && (kept.back() == '\r' || isSpace (kept.back())))
                kept.remove_suffix (1);
            return kept;
        }

        return std::nullopt;
    }

    // Names the last line that next read, so it must be called before the next call to next.
    std::string where() const { return "line " + std::to_string (lineNumber) + ": "; }

private:
    std::string_view text;
    size_t position = 0;
    bool finished = false;
    int lineNumber = 0;
};

std::string quoted (std::string_view word)
{
    // Cut at a character boundary, so that the message stays valid UTF-8.
    auto length = std::min (word.size(), (size_t) 40);
    // Steps back while the byte at length is a continuation byte (10xxxxxx), so the cut falls on a
    // character's lead byte; at most 40 bytes are kept, and a cut word ends in '...'.
    while (length < word.size() && length > 0 && ((unsigned char) word[length] & 0xc0) == 0x80)
        --length;
    return "'" + std::string (word.substr (0, length)) + (length < word.size() ? "...'" : "'");
}

// A whole number of decimal digits only (no sign), at most `maximum`.
std::optional<long long> parseWhole (std::string_view word, long long maximum) noexcept
{
    // std::from_chars takes a leading '-' for a signed type, so both signs are turned away first;
    // a word such as '-3' is not a whole number here.
    if (word.empty() || word.front() == '+' || word.front() == '-')
        return std::nullopt;

    long long value = 0;
    const auto* end = word.data() + word.size();
    const auto result = std::from_chars (word.data(), end, value);
    // Trailing characters ('12a'), values too large for long long and values over maximum are all
    // rejected.
    if (result.ec != std::errc() || result.ptr != end || value > maximum)
        return std::nullopt;
    return value;
}

// A decimal number with an optional sign and point, no exponent.
std::optional<double> parseDecimal (std::string_view word) noexcept
{
    // std::from_chars does not accept a leading '+', so it is dropped here.
    if (! word.empty() && word.front() == '+')
        word.remove_prefix (1);

    bool anyDigit = false;
    // Only digits, points and minus signs pass, which turns away 'inf' and 'nan', both of which
    // std::from_chars reads; a word of only points or signs has no digit and fails.
    for (const auto c : word)
    {
        if (c >= '0' && c <= '9')
            anyDigit = true;
        else if (c != '.' && c != '-')
            return std::nullopt;
    }
    if (! anyDigit)
        return std::nullopt;

    double value = 0.0;
    const auto* end = word.data() + word.size();
    // Fixed format reads no exponent, and the ptr check rejects a misplaced sign or a second
    // point, as in '1-2' or '1.2.3'.
    const auto result = std::from_chars (word.data(), end, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// One pitch line's value in cents: "701.955" (cents, with a point), "3/2" or "2" (a ratio).
std::optional<double> parsePitch (std::string_view word, std::string& error)
{
    // A point anywhere makes the word cents, so '2.' is two cents while '2' is the ratio 2/1.
    if (word.find ('.') != std::string_view::npos)
    {
        const auto cents = parseDecimal (word);
        if (! cents.has_value())
        {
            error = quoted (word) + " is not a number of cents";
            return std::nullopt;
        }
        if (std::abs (*cents) > ScalaTuning::maxCents)
        {
            error = quoted (word) + " cents is too far from the unison";
            return std::nullopt;
        }
        return *cents;
    }

    const auto slash = word.find ('/');
    const auto numeratorText = word.substr (0, slash);
    // A bare whole number is a ratio over 1: '2' becomes 2/1, which is 1200 cents.
    const auto denominatorText = slash == std::string_view::npos ? std::string_view ("1") : word.substr (slash + 1);

    if (! numeratorText.empty() && numeratorText.front() == '-')
    {
        error = "the ratio " + quoted (word) + " is negative; a ratio must be above 0";
        return std::nullopt;
    }

    constexpr long long largestTerm = 1'000'000'000'000'000LL;
    const auto numerator = parseWhole (numeratorText, largestTerm);
    const auto denominator = parseWhole (denominatorText, largestTerm);

    if (! numerator.has_value() || ! denominator.has_value())
    {
        error = quoted (word) + " is not a ratio or a number of cents";
        return std::nullopt;
    }
    // A zero numerator would give log2(0), minus infinity, and a zero denominator a division by
    // zero.
    if (*numerator == 0 || *denominator == 0)
    {
        error = "the ratio " + quoted (word) + " is zero or divides by zero; a ratio must be above 0";
        return std::nullopt;
    }

    // For '3/2': 1200 · log2(1.5) ≈ 701.955 cents.
    const auto cents = 1200.0 * std::log2 ((double) *numerator / (double) *denominator);
    if (std::abs (cents) > ScalaTuning::maxCents)
    {
        error = "the ratio " + quoted (word) + " is too far from the unison";
        return std::nullopt;
    }
    return cents;
}

// What every file must pass before its lines are read.
std::string checkFileText (std::string_view text)
{
    // Size and NUL bytes are checked on the whole text before any line is split.
    if (text.size() > ScalaTuning::maxFileBytes)
        return "the file is larger than " + std::to_string (ScalaTuning::maxFileBytes / 1024) + " KB";
    if (text.find ('\0') != std::string_view::npos)
        return "the file is not text";
    return {};
}

// Rounds the quotient toward minus infinity, where C++ '/' truncates toward zero: floorDivide(−1,
// 12) gives quotient 0 and remainder −1 with unlike signs, so −1. b must not be zero.
long long floorDivide (long long a, long long b) noexcept
{
    const auto quotient = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? quotient - 1 : quotient;
}
} // namespace

double ScalaTuning::Scale::degreeCents (long long degree) const noexcept
{
    const auto n = (long long) cents.size();
    if (n == 0)
        return 0.0;

    // Splits the degree into whole periods and a step 0..n−1; step 0 is the unison and step k
    // reads cents[k − 1], so in a 12-degree scale degree −1 is minus one period plus cents[10].
    const auto periods = floorDivide (degree, n);
    const auto step = degree - periods * n;
    return (double) periods * periodCents() + (step == 0 ? 0.0 : cents[(size_t) (step - 1)]);
}

ScalaTuning::Result<ScalaTuning::Scale> ScalaTuning::parseScale (std::string_view text)
{
    Result<Scale> result;
    if (auto problem = checkFileText (text); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    LineReader lines (text);
    Scale scale;

    // The description may be blank; it is the first line that is not a comment.
    const auto description = lines.next (false);
    if (! description.has_value())
    {
        result.error = "the file has no description line and no degree count";
        return result;
    }
    scale.description = std::string (trimmed (*description));

    const auto countLine = lines.next (true);
    if (! countLine.has_value())
    {
        result.error = "the file has no degree count after its description";
        return result;
    }

    const auto countWord = firstWord (*countLine);
    const auto count = parseWhole (countWord, maxDegrees);
    if (! count.has_value() || *count < 1)
    {
        result.error = lines.where() + "the degree count " + quoted (countWord) + " is not a whole number from 1 to "
                       + std::to_string (maxDegrees);
        return result;
    }

    // Reads exactly count degree lines, blank and comment lines skipped; a file that runs out
    // first is an error.
    while (scale.size() < *count)
    {
        const auto line = lines.next (true);
        if (! line.has_value())
        {
            result.error = "the file lists " + std::to_string (scale.size()) + " degrees but its count says "
                           + std::to_string (*count);
            return result;
        }

        std::string problem;
        const auto cents = parsePitch (firstWord (*line), problem);
        if (! cents.has_value())
        {
            result.error = lines.where() + problem;
            return result;
        }
        scale.cents.push_back (*cents);
    }

    // Any further line that is neither blank nor a comment is an error, and where() then points at
    // it.
    if (lines.next (true).has_value())
    {
        result.error = lines.where() + "the file lists more degrees than its count of " + std::to_string (*count);
        return result;
    }

    result.value = std::move (scale);
    return result;
}

ScalaTuning::Result<ScalaTuning::KeyboardMapping> ScalaTuning::parseKeyboardMapping (std::string_view text)
{
    Result<KeyboardMapping> result;
    if (auto problem = checkFileText (text); ! problem.empty())
    {
        result.error = problem;
        return result;
    }

    LineReader lines (text);
    KeyboardMapping mapping;

    struct WholeField
    {
        const char* name;
        int* target;
        int minimum, maximum;
    };
    // The five header lines come in this fixed order, each checked against its own range before
    // the next is read.
    const WholeField headerFields[] {
        { "map size", &mapping.mapSize, 0, maxMapSize },
        { "first note", &mapping.firstNote, 0, 127 },
        { "last note", &mapping.lastNote, 0, 127 },
        { "middle note", &mapping.middleNote, 0, 127 },
        { "reference note", &mapping.referenceNote, 0, 127 },
    };

    for (const auto& field : headerFields)
    {
        const auto line = lines.next (true);
        if (! line.has_value())
        {
            result.error = std::string ("the file ends before its ") + field.name;
            return result;
        }

        const auto word = firstWord (*line);
        const auto value = parseWhole (word, field.maximum);
        if (! value.has_value() || *value < field.minimum)
        {
            result.error = lines.where() + "the " + field.name + " " + quoted (word) + " is not a whole number from "
                           + std::to_string (field.minimum) + " to " + std::to_string (field.maximum);
            return result;
        }
        *field.target = (int) *value;
    }

    if (mapping.firstNote > mapping.lastNote)
    {
        result.error = "the first note " + std::to_string (mapping.firstNote) + " is above the last note "
                       + std::to_string (mapping.lastNote);
        return result;
    }

    const auto frequencyLine = lines.next (true);
    if (! frequencyLine.has_value())
    {
        result.error = "the file ends before its reference frequency";
        return result;
    }
    const auto frequencyWord = firstWord (*frequencyLine);
    const auto frequency = parseDecimal (frequencyWord);
    if (! frequency.has_value() || *frequency <= 0.0 || *frequency > TuningTable::maxFrequency)
    {
        result.error = lines.where() + "the reference frequency " + quoted (frequencyWord)
                       + " is not a number of Hz above 0 and up to 100000";
        return result;
    }
    mapping.referenceFrequency = *frequency;

    const auto octaveLine = lines.next (true);
    if (! octaveLine.has_value())
    {
        result.error = "the file ends before its octave degree";
        return result;
    }
    const auto octaveWord = firstWord (*octaveLine);
    // Octave degree 0 is allowed: makeTable then takes the scale's size, its last degree, as the
    // degree one repeat of the map moves by.
    const auto octave = parseWhole (octaveWord, maxDegrees);
    if (! octave.has_value())
    {
        result.error = lines.where() + "the octave degree " + quoted (octaveWord) + " is not a whole number from 0 to "
                       + std::to_string (maxDegrees);
        return result;
    }
    mapping.octaveDegree = (int) *octave;

    // The entries; fewer than the map size leave the rest of the keys unmapped.
    while (const auto line = lines.next (true))
    {
        const auto word = firstWord (*line);
        if ((int) mapping.keys.size() >= mapping.mapSize)
        {
            result.error = lines.where() + "the file lists more keys than its map size of " + std::to_string (mapping.mapSize);
            return result;
        }

        if (word == "x" || word == "X")
        {
            mapping.keys.push_back (KeyboardMapping::unmappedKey);
            continue;
        }

        const auto degree = parseWhole (word, maxDegrees * 128LL);
        if (! degree.has_value())
        {
            result.error = lines.where() + "the key " + quoted (word) + " is neither a scale degree (0 or more) nor x";
            return result;
        }
        mapping.keys.push_back ((int) *degree);
    }

    result.value = std::move (mapping);
    return result;
}

// Twelve degrees of 100 to 1200 cents, the last being the period.
ScalaTuning::Scale ScalaTuning::twelveToneEqual()
{
    Scale scale;
    scale.description = "12-tone equal temperament";
    for (int step = 1; step <= 12; ++step)
        scale.cents.push_back (100.0 * step);
    return scale;
}

ScalaTuning::KeyboardMapping ScalaTuning::defaultMapping()
{
    KeyboardMapping mapping;
    // 440 Hz lowered by nine equal-tempered semitones, about 261.63 Hz.
    mapping.referenceFrequency = 440.0 * std::exp2 (-9.0 / 12.0);
    return mapping;
}

ScalaTuning::Result<TuningTable> ScalaTuning::makeTable (const Scale& scale, const KeyboardMapping& mapping)
{
    Result<TuningTable> result;
    if (scale.size() < 1)
    {
        result.error = "the scale has no degrees";
        return result;
    }

    // Map size 0 makes the mapping linear: each key is one scale degree from the middle note.
    const auto linear = mapping.mapSize == 0;
    // The cents one whole repeat of the key map moves by: the octave degree's pitch, or the
    // scale's own period when that degree is 0.
    const auto octaveCents = scale.degreeCents (mapping.octaveDegree == 0 ? scale.size() : mapping.octaveDegree);

    // The key's pitch in cents above the middle note, or nothing for an unmapped key.
    auto keyCents = [&] (int note) -> std::optional<double>
    {
        const auto offset = (long long) note - mapping.middleNote;
        if (linear)
            return scale.degreeCents (offset);

        // For mapSize 12 and middle note 60, note 59 gives offset −1, repeats −1 and entry 11, so
        // its pitch is keys[11]'s cents less one octaveCents; entries past the listed keys and x
        // entries are unmapped.
        const auto repeats = floorDivide (offset, mapping.mapSize);
        const auto entry = (size_t) (offset - repeats * mapping.mapSize);
        const auto degree = entry < mapping.keys.size() ? mapping.keys[entry] : KeyboardMapping::unmappedKey;
        if (degree == KeyboardMapping::unmappedKey)
            return std::nullopt;
        return (double) repeats * octaveCents + scale.degreeCents (degree);
    };

    // Frequencies are set relative to the reference note, so it must be mapped or there is nothing
    // to anchor them.
    const auto referenceCents = keyCents (mapping.referenceNote);
    if (! referenceCents.has_value())
    {
        result.error = "the reference note " + std::to_string (mapping.referenceNote) + " is mapped to no scale degree";
        return result;
    }

    TuningTable table;
    for (int note = mapping.firstNote; note <= mapping.lastNote; ++note)
    {
        if (const auto cents = keyCents (note))
        {
            // A key 1200 cents above the reference note gets twice the reference frequency.
            const auto hz = mapping.referenceFrequency * std::exp2 ((*cents - *referenceCents) / 1200.0);
            table.setFrequency (note, std::isinf (hz) ? TuningTable::maxFrequency : hz);
        }
        else
        {
            table.setUnmapped (note);
        }
    }

    result.value = table;
    return result;
}

// An empty text keeps the default for its part, and the description comes only from a parsed
// scale; the first parse or table error is returned with no value.
ScalaTuning::Result<ScalaTuning::Tuning> ScalaTuning::load (std::string_view scaleText, std::string_view mappingText)
{
    Result<Tuning> result;
    auto scale = twelveToneEqual();
    auto mapping = defaultMapping();
    Tuning tuning;

    if (! scaleText.empty())
    {
        auto parsed = parseScale (scaleText);
        if (! parsed.value.has_value())
        {
            result.error = parsed.error;
            return result;
        }
        scale = std::move (*parsed.value);
        tuning.description = scale.description;
    }

    if (! mappingText.empty())
    {
        auto parsed = parseKeyboardMapping (mappingText);
        if (! parsed.value.has_value())
        {
            result.error = parsed.error;
            return result;
        }
        mapping = std::move (*parsed.value);
    }

    auto table = makeTable (scale, mapping);
    if (! table.value.has_value())
    {
        result.error = table.error;
        return result;
    }

    tuning.table = *table.value;
    result.value = std::move (tuning);
    return result;
}
