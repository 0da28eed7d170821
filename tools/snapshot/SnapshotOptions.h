#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// A state of the window to draw; each is drawn on a window of its own.
enum class SnapshotScene
{
    window,        // as it opens
    about,         // the About overlay shown
    favourite,     // the current preset marked as a favourite
    categoryMenu,  // the category list open
    presetMenu,    // the preset list open, with the current preset a favourite
    cpuSaver,      // CPU SAVER clicked
    ultraSaver     // ULTRA SAVER clicked
};

struct SnapshotSceneName
{
    SnapshotScene scene;
    const char* name;  // on the command line and in file names
};

constexpr SnapshotSceneName snapshotSceneNames[] = {
    { SnapshotScene::window, "window" },          { SnapshotScene::about, "about" },
    { SnapshotScene::favourite, "favourite" },    { SnapshotScene::categoryMenu, "category-menu" },
    { SnapshotScene::presetMenu, "preset-menu" }, { SnapshotScene::cpuSaver, "cpu-saver" },
    { SnapshotScene::ultraSaver, "ultra-saver" },
};

// What one run of the snapshot tool does, parsed from its command line.
struct SnapshotOptions
{
    juce::File outputFolder;                   // created when missing
    juce::String namePrefix { "vorlane-merva" };  // files are PREFIX[-SCENE]-WxH.png
    std::vector<SnapshotScene> scenes;         // the window scene alone by default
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
