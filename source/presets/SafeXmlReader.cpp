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

bool SafeXmlReader::isAcceptable (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();
    return length <= (size_t) maxTextBytes && hasAcceptableMarkup (utf8, length);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseText (const juce::String& text)
{
    if (! isAcceptable (text))
        return nullptr;

    // Parsed from text, so the parser has no files to resolve anything against.
    return juce::XmlDocument::parse (text);
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxTextBytes)
        return nullptr;

    return parseText (file.loadFileAsString());
}

std::unique_ptr<juce::XmlElement> SafeXmlReader::parseBinaryState (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= binaryHeaderBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != binaryXmlMagic)
        return nullptr;

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto length = juce::jmin (sizeInBytes - binaryHeaderBytes, declaredLength);

    if (length <= 0 || length > maxTextBytes)
        return nullptr;

    return parseText (juce::String::fromUTF8 (bytes + binaryHeaderBytes, length));
}
