#include "SafeXmlReader.h"

namespace
{
// The header of AudioProcessor::copyXmlToBinary: a magic number and the text length.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
constexpr int binaryHeaderBytes = 8;

bool startsWith (const char* text, size_t length, size_t position, const char* prefix) noexcept
{
    const auto prefixLength = std::strlen (prefix);
    return position + prefixLength <= length && std::memcmp (text + position, prefix, prefixLength) == 0;
}

// The position just past `terminator` from `position` on, or `length` when there is none.
size_t skipPast (const char* text, size_t length, size_t position, const char* terminator) noexcept
{
    const auto terminatorLength = std::strlen (terminator);

    for (auto i = position; i + terminatorLength <= length; ++i)
        if (std::memcmp (text + i, terminator, terminatorLength) == 0)
            return i + terminatorLength;

    return length;
}

// Well-formed UTF-8. JUCE's text pointers step over a truncated sequence at
// the end of a string and read past it, so nothing else may reach the parser.
bool isWellFormedUtf8 (const juce::uint8* data, size_t size) noexcept
{
    for (size_t i = 0; i < size;)
    {
        const auto lead = data[i];
        int extra = -1;

        if (lead < 0x80)
            extra = 0;
        else if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3;

        if (extra < 0 || (size_t) extra >= size - i)
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((data[i + (size_t) k] & 0xc0) != 0x80)
                return false;

        i += (size_t) extra + 1;
    }

    return true;
}

// Walks the markup the way the parser will see it: comments, processing
// instructions and CDATA are skipped, quoted attribute values may hold '>'.
bool hasAcceptableMarkup (const char* text, size_t length) noexcept
{
    int depth = 0;

    for (size_t i = 0; i < length; ++i)
    {
        if (text[i] != '<')
            continue;

        if (startsWith (text, length, i, "<!--"))
        {
            i = skipPast (text, length, i + 4, "-->") - 1;
        }
        else if (startsWith (text, length, i, "<![CDATA["))
        {
            i = skipPast (text, length, i + 9, "]]>") - 1;
        }
        else if (startsWith (text, length, i, "<!"))
        {
            return false;  // DOCTYPE, ENTITY, ELEMENT, ATTLIST: neither format has them
        }
        else if (startsWith (text, length, i, "<?"))
        {
            i = skipPast (text, length, i + 2, "?>") - 1;
        }
        else if (startsWith (text, length, i, "</"))
        {
            --depth;
            i = skipPast (text, length, i + 2, ">") - 1;
        }
        else
        {
            char quote = 0;
            auto end = i + 1;

            for (; end < length; ++end)
            {
                const auto c = text[end];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            if (end >= length)
                return true;  // an unterminated tag: the parser decides

            if (text[end - 1] != '/' && ++depth > SafeXmlReader::maxDepth)
                return false;

            i = end;
        }
    }

    return true;
}
} // namespace

bool SafeXmlReader::isAcceptableBytes (const char* data, size_t size)
{
    return size <= (size_t) maxTextBytes && isWellFormedUtf8 (reinterpret_cast<const juce::uint8*> (data), size)
           && hasAcceptableMarkup (data, size);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBytes (const char* data, size_t size)
{
    // The text ends at a NUL, as JUCE's own readers take it.
    if (const auto* nul = static_cast<const char*> (std::memchr (data, 0, size)))
        size = (size_t) (nul - data);

    // A byte-order mark is allowed at the start.
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    if (! isAcceptableBytes (data, size))
        return nullptr;

    // Parsed from text, so the parser has no files to resolve anything against.
    return juce::XmlDocument::parse (juce::String::fromUTF8 (data, (int) size));
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseText (const juce::String& text)
{
    return parseBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxTextBytes + 3)
        return nullptr;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;

    return parseBytes (static_cast<const char*> (data.getData()), data.getSize());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBinaryState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    // The declared length, or what the block holds if that is less.
    const auto declaredLength = (juce::int64) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = juce::jmin ((juce::int64) sizeInBytes - binaryHeaderBytes, declaredLength);

    if (length <= 0 || length > maxTextBytes)
        return nullptr;

    return parseBytes (bytes + binaryHeaderBytes, (size_t) length);
}
