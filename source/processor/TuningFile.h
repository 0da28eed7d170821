#pragma once

#include <juce_core/juce_core.h>

// Reads a Scala scale or keyboard mapping file as text for the tuning, with
// the parser's size limit checked before anything is read. Files in UTF-8
// are read as such; others (older Scala files are often Latin-1) byte by byte.
class TuningFile
{
public:
    struct Contents
    {
        juce::String text;
        juce::String error;  // empty when the text was read
    };

    static Contents read (const juce::File& file);
};
