#pragma once

#include "WavFileWriter.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

// What one run of the render tool does, parsed from its command line.
struct RenderOptions
{
    juce::File midiFile;           // none: the built-in demo phrase
    juce::File outputFile;         // defaults to demo.wav in the working folder
    WavFileWriter::SampleFormat sampleFormat = WavFileWriter::SampleFormat::pcm24;
    juce::File spectrogramFile;    // none: no picture
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 3.0;
    bool mono = false;
    std::optional<juce::int64> seed;  // fixes the engine's random draws
    juce::StringPairArray parameterValues;  // --set ID=VALUE, plain values, in order
    juce::String presetName;          // a factory entry applied before rendering
    juce::File presetFile;            // a ".adpreset" file applied before rendering
    juce::File savePresetFile;        // where to save the rendered sound
    juce::File scaleFile;             // a Scala scale (.scl); none: twelve-tone equal
    juce::File keyboardMappingFile;   // a Scala keyboard mapping (.kbm); none: the default one
    bool listPresets = false;

    // INSPIRE and EVOLVE presses, in command-line order, after the preset.
    enum class Generate { inspire, evolve };
    std::vector<Generate> generators;
    bool showHelp = false;
};

// The result of parsing: the options, or one line that says what is wrong.
struct ParsedRenderOptions
{
    RenderOptions options;
    juce::String error;
};

ParsedRenderOptions parseRenderOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

// Every option the parser accepts, one a line, with its default.
juce::String getRenderHelp();
