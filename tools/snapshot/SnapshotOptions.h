#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// What one run of the snapshot tool does, parsed from its command line.
struct SnapshotOptions
{
    juce::File outputFolder;                   // created when missing
    juce::String namePrefix { "vorlane-merva" };  // files are PREFIX-WxH.png
    std::vector<juce::Point<int>> sizes;       // window sizes in pixels
    juce::String presetName;                   // a factory entry applied first
    std::optional<int> performanceMode;        // clicked on the window, 0..3
    std::optional<float> modWheel;             // a chord is played with the wheel here, 0..1
    bool showHelp = false;

    // The design size, both limits and a window of other proportions.
    static std::vector<juce::Point<int>> defaultSizes();
};

// The result of parsing: the options, or one line that says what is wrong.
struct ParsedSnapshotOptions
{
    SnapshotOptions options;
    juce::String error;
};

ParsedSnapshotOptions parseSnapshotOptions (const juce::StringArray& arguments, const juce::File& workingDirectory);

juce::String getSnapshotUsage();
