#pragma once

#include <juce_core/juce_core.h>

// Reads XML that comes from outside the plug-in: host state blobs and preset
// files. Both formats are small and flat (a root with parameter children),
// UTF-8 and without a DTD, so they are read by a strict parser of that
// subset rather than the general one (which, fed hostile text, can expand
// entities without end, recurse until the stack runs out, loop forever on
// some malformed documents, or read past a truncated UTF-8 sequence). Text
// over the size limit, bytes that are not well-formed UTF-8, a DTD, elements
// nested deeper than the limit and any malformed markup are refused whole.
class SafeXmlReader
{
public:
    static constexpr int maxTextBytes = 1 << 20;  // a full host state is about 30 kB
    static constexpr int maxDepth = 8;

    // The document element of `text`, or nullptr.
    static std::unique_ptr<juce::XmlElement> parseText (const juce::String& text);

    // The document element of a file, or nullptr (also for a missing or over-long file).
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    // The document element in a block written by AudioProcessor::copyXmlToBinary, or nullptr.
    static std::unique_ptr<juce::XmlElement> parseBinaryState (const void* data, int sizeInBytes);

private:
    static std::unique_ptr<juce::XmlElement> parseBytes (const char* data, size_t size);
};
