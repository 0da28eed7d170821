/*
 * Loads a tuning file as text or returns the reason it could not. It checks in turn that the file
 * exists, fits the Scala parser's byte limit, loads, and holds no NUL byte. Valid UTF-8 is decoded
 * as UTF-8; any other bytes are read as Latin-1, each byte becoming the code point of the same
 * value.
 */
#include "TuningFile.h"

#include "../engine/ScalaTuning.h"

TuningFile::Contents TuningFile::read (const juce::File& file)
{
    Contents contents;

    if (! file.existsAsFile())
    {
        contents.error = "the file does not exist";
        return contents;
    }

    // Checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > (juce::int64) ScalaTuning::maxFileBytes)
    {
        contents.error = "the file is larger than " + juce::String ((int) ScalaTuning::maxFileBytes / 1024) + " KB";
        return contents;
    }

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
    {
        contents.error = "the file cannot be read";
        return contents;
    }

    auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    // A byte-order mark is not part of the description line.
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }

    // A NUL anywhere in the file marks it as binary data.
    if (std::memchr (data, 0, size) != nullptr)
    {
        contents.error = "the file is not text";
        return contents;
    }

    // Validity is judged after the byte-order mark is removed.
    if (juce::CharPointer_UTF8::isValidString (data, (int) size))
    {
        contents.text = juce::String::fromUTF8 (data, (int) size);
    }
    else
    {
        juce::String latin1;
        // Each Latin-1 byte takes at most two bytes in UTF-8, so twice the size holds the whole
        // text.
        latin1.preallocateBytes (size * 2);
        for (size_t i = 0; i < size; ++i)
            latin1 += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);
        contents.text = latin1;
    }

    return contents;
}
