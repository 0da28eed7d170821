/*
 * Parses XML bytes from outside the plug-in into a juce::XmlElement tree. Each public entry point
 * narrows its input to one byte range: a string's UTF-8, a file's contents, or the text after the
 * 8-byte header of a binary state block. It passes that range to parseBytes, which cuts the text
 * at the first NUL, drops a leading byte-order mark, checks the size limit and UTF-8
 * well-formedness, and then runs StrictXmlParser. The parser moves one cursor from start to end
 * and recurses once per nested element, passing the depth down. A failure at any level returns
 * nullptr, and the partly built tree is freed through its unique_ptr.
 */
#include "SafeXmlReader.h"

namespace
{
// The header of AudioProcessor::copyXmlToBinary: a magic number and the text length.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
// The block holds the magic number in its first four bytes and the text length in the next four,
// both little-endian; the text follows them.
constexpr int binaryHeaderBytes = 8;

// Well-formed UTF-8. JUCE's text pointers step over a truncated sequence at
// the end of a string and read past it, so nothing else may reach the parser.
bool isWellFormedUtf8 (const juce::uint8* data, size_t size) noexcept
{
    // Each pass checks one whole sequence and steps over it, so i only ever lands on a lead byte.
    for (size_t i = 0; i < size;)
    {
        const auto lead = data[i];
        // -1 stays for any lead byte that cannot start a sequence: continuation bytes 0x80 to
        // 0xbf, 0xc0, 0xc1, and 0xf5 and above.
        int extra = -1;

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3;

        // The sequence must fit in what is left: with two bytes remaining (size - i == 2), a
        // three-byte lead (extra 2) is refused.
        if (extra < 0 || (size_t) extra >= size - i)
            return false;

        // Every continuation byte must have the bit pattern 10xxxxxx.
        for (int k = 1; k <= extra; ++k)
            if ((data[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}

bool isNameStart (char c) noexcept
{
    // Bytes of 0x80 and above count as name characters, so a multi-byte UTF-8 sequence is never
    // split at the end of a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (unsigned char) c >= 0x80;
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A strict reader for the small XML these formats use: one root element with
// attributes and child elements; comments, processing instructions, CDATA
// and text are skipped; the five predefined entities and character
// references are decoded. Anything else fails the whole document. Nesting is
// bounded, every step moves forward, and nothing outside the text is read.
class StrictXmlParser
{
public:
    // position only moves forward, and every read is checked against end, which is one past the
    // last byte.
    StrictXmlParser (const char* text, size_t length) noexcept : position (text), end (text + length) {}

    std::unique_ptr<juce::XmlElement> parseDocument()
    {
        // Fails only on a comment or processing instruction left unterminated before the root.
        if (! skipMisc())
            return nullptr;

        // The root is depth 1, so maxDepth counts the root itself: with a limit of 8, the root and
        // seven levels of children are accepted.
        auto root = parseElement (1);
        // Anything after the root other than whitespace, comments and instructions leaves position
        // short of end and fails the document. A second root element is one example.
        if (root == nullptr || ! skipMisc() || position != end)
            return nullptr;

        return root;
    }

private:
    bool startsWith (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        // The remaining length is checked first, so memcmp never reads past end.
        return (size_t) (end - position) >= length && std::memcmp (position, prefix, length) == 0;
    }

    // Moves past `terminator`; false when the text ends first.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);

        // Tries each position in turn and stops when fewer bytes than the terminator remain, so a
        // missing terminator ends the scan at the text's end.
        for (; (size_t) (end - position) >= length; ++position)
        {
            if (std::memcmp (position, terminator, length) == 0)
            {
                position += length;
                return true;
            }
        }

        return false;
    }

    void skipSpace() noexcept
    {
        while (position < end && isSpace (*position))
            ++position;
    }

    // Whitespace, comments and processing instructions around the root.
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                position += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                position += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;  // "<!DOCTYPE" and any other markup are left to fail as an element
            }
        }
    }

    bool readName (juce::String& name)
    {
        // A name must start with a letter, '_', ':' or a non-ASCII byte; digits, '-' and '.' may
        // follow.
        if (position >= end || ! isNameStart (*position))
            return false;

        const auto* start = position;
        while (position < end && isNameChar (*position))
            ++position;

        // The byte span is already known to be valid UTF-8, so the conversion keeps every
        // character.
        name = juce::String::fromUTF8 (start, (int) (position - start));
        return true;
    }

    // One entity or character reference, the '&' already passed.
    bool readReference (juce::String& out)
    {
        // The search for ';' covers at most 12 bytes and never passes end. A reference name
        // therefore holds at most 11 bytes, and a longer or unterminated one fails.
        const auto* semicolon = static_cast<const char*> (std::memchr (position, ';', (size_t) juce::jmin<ptrdiff_t> (end - position, 12)));
        if (semicolon == nullptr)
            return false;

        // position moves past the ';' before the name is decoded, so the caller resumes after the
        // reference whatever the result.
        const auto name = std::string (position, semicolon);
        position = semicolon + 1;

        if (name == "lt") out << '<';
        else if (name == "gt") out << '>';
        else if (name == "amp") out << '&';
        else if (name == "quot") out << '"';
        else if (name == "apos") out << '\'';
        else if (name.size() > 1 && name[0] == '#')
        {
            // Only "#x" or "#X" selects hexadecimal. "#" alone fails the size check above, and
            // "#x" alone fails on its empty digit string.
            const auto hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substr (hex ? 2 : 1);
            // Seven digits cover every valid code point and keep the value within 32 bits in
            // either base.
            if (digits.empty() || digits.size() > 7)
                return false;

            juce::uint32 code = 0;
            for (const auto c : digits)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) c);
                // getHexDigitValue accepts a to f in either case. A decimal reference refuses any
                // digit above 9, so "&#1a;" fails.
                if (digit < 0 || (! hex && digit > 9))
                    return false;
                code = code * (hex ? 16u : 10u) + (juce::uint32) digit;
            }

            // NUL, values above the Unicode range and UTF-16 surrogate halves are refused;
            // "&#xD800;" gives 0xd800 and fails.
            if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                return false;

            out << juce::String::charToString ((juce::juce_wchar) code);
        }
        else
        {
            return false;
        }

        return true;
    }

    bool readAttributeValue (juce::String& value)
    {
        // The decoded value is appended to the string it is given, so callers pass an empty one.
        if (position >= end || (*position != '"' && *position != '\''))
            return false;

        const auto quote = *position++;
        // runStart marks the first literal byte not yet copied, so plain text is appended in runs
        // between references.
        const auto* runStart = position;

        while (position < end && *position != quote)
        {
            // A raw '<' inside a value fails the whole document.
            if (*position == '<')
                return false;

            if (*position == '&')
            {
                value += juce::String::fromUTF8 (runStart, (int) (position - runStart));
                ++position;
                if (! readReference (value))
                    return false;
                runStart = position;
            }
            else
            {
                ++position;
            }
        }

        // The text ended before the closing quote.
        if (position >= end)
            return false;

        value += juce::String::fromUTF8 (runStart, (int) (position - runStart));
        ++position;  // the closing quote
        return true;
    }

    std::unique_ptr<juce::XmlElement> parseElement (int depth)
    {
        // Depth is checked before anything is consumed, so an element nested too deeply fails the
        // whole chain of its parents.
        if (depth > SafeXmlReader::maxDepth || ! startsWith ("<"))
            return nullptr;

        ++position;
        juce::String tag;
        if (! readName (tag))
            return nullptr;

        auto element = std::make_unique<juce::XmlElement> (tag);

        for (;;)
        {
            // Whether whitespace precedes this point decides whether an attribute may start here.
            // In `<a x="1"y="2">` the y fails because no space separates it from the previous
            // value.
            const auto hadSpace = position < end && isSpace (*position);
            skipSpace();

            if (startsWith ("/>"))
            {
                position += 2;
                return element;
            }

            if (startsWith (">"))
            {
                ++position;
                break;
            }

            juce::String name, value;
            // An attribute needs whitespace before it and a valid name; anything else here is
            // malformed.
            if (! hadSpace || ! readName (name))
                return nullptr;

            skipSpace();
            if (! startsWith ("="))
                return nullptr;

            ++position;
            skipSpace();

            if (! readAttributeValue (value))
                return nullptr;

            // A repeated attribute keeps its first value; later ones are dropped without failing
            // the document.
            if (! element->hasAttribute (name))
                element->setAttribute (juce::Identifier (name), value);
        }

        // Content: child elements; text, comments, CDATA and instructions are passed over.
        for (;;)
        {
            // Text between child elements is passed over unread, including any references it
            // contains.
            while (position < end && *position != '<')
                ++position;

            // An element still open when the text ends fails.
            if (position >= end)
                return nullptr;

            if (startsWith ("</"))
            {
                position += 2;
                juce::String closing;
                // The closing name must equal the opening one exactly, case included. Whitespace
                // is allowed before '>'.
                if (! readName (closing) || closing != tag)
                    return nullptr;

                skipSpace();
                if (! startsWith (">"))
                    return nullptr;

                ++position;
                return element;
            }

            // A "<!DOCTYPE" or any other "<!" form matches none of these branches. It reaches
            // parseElement, which fails it because '!' cannot start a name.
            if (startsWith ("<!--"))
            {
                position += 4;
                if (! skipPast ("-->"))
                    return nullptr;
            }
            else if (startsWith ("<![CDATA["))
            {
                position += 9;
                if (! skipPast ("]]>"))
                    return nullptr;
            }
            else if (startsWith ("<?"))
            {
                position += 2;
                if (! skipPast ("?>"))
                    return nullptr;
            }
            else
            {
                // Recursion is bounded by maxDepth, so stack use is bounded whatever the input.
                auto child = parseElement (depth + 1);
                if (child == nullptr)
                    return nullptr;

                // addChildElement takes ownership of the released child.
                element->addChildElement (child.release());
            }
        }
    }

    const char* position;
    const char* end;
};
} // namespace

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBytes (const char* data, size_t size)
{
    // Empty or null input gives nullptr.
    if (data == nullptr || size == 0)
        return nullptr;

    // The text ends at a NUL, as JUCE's own readers take it.
    if (const auto* nul = static_cast<const char*> (std::memchr (data, 0, size)))
        size = (size_t) (nul - data);

    // A byte-order mark is allowed at the start.
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    // The size limit applies after the NUL cut and the mark's removal, so a file of maxTextBytes +
    // 3 bytes with a mark is still accepted.
    if (size > (size_t) maxTextBytes || ! isWellFormedUtf8 (reinterpret_cast<const juce::uint8*> (data), size))
        return nullptr;

    return StrictXmlParser (data, size).parseDocument();
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseText (const juce::String& text)
{
    // getNumBytesAsUTF8 excludes the terminating NUL.
    return parseBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    // The size is checked before loading, so an oversized file is never read into memory. The
    // extra 3 bytes allow for a byte-order mark that parseBytes removes.
    if (! file.existsAsFile() || file.getSize() > maxTextBytes + 3)
        return nullptr;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;

    return parseBytes (static_cast<const char*> (data.getData()), data.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBinaryState (const void* data, int sizeInBytes)
{
    // A block no longer than its header holds no text.
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    // The magic number is compared in the little-endian order copyXmlToBinary writes.
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    // The declared length, or what the block holds if that is less.
    const auto declaredLength = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    // The smaller of the declared and available lengths is used. A 100-byte block declaring 500
    // bytes gives 92 bytes of text. The length is read as unsigned 32 bits, so it is never
    // negative.
    const auto length = juce::jmin ((juce::int64) sizeInBytes - binaryHeaderBytes, declaredLength);

    // A declared length of zero and text over the limit are both refused.
    if (length <= 0 || length > maxTextBytes)
        return nullptr;

    return parseBytes (bytes + binaryHeaderBytes, (size_t) length);
}
