/*
 * Turns the snapshot tool's command-line arguments into a SnapshotOptions value, or into a
 * one-line error that stops parsing at the first bad argument. Each option is matched in turn;
 * those that take a value consume the next argument, and sizes are checked by a local helper. Once
 * the loop ends, empty size and scene lists get their defaults, so the caller always receives at
 * least one of each. The usage text lists scenes from the same name table that --scene looks up.
 */
#include "SnapshotOptions.h"

#include <ToolSupport.h>

namespace
{
constexpr int smallestSide = 16;
constexpr int largestSide = 8192;

bool parseSize (const juce::String& text, juce::Point<int>& size)
{
    // Lowercasing lets "1180X720" parse. With no "x", the width is the whole text and the height
    // is empty, so the text is rejected.
    const auto trimmed = text.trim().toLowerCase();
    const auto width = trimmed.upToFirstOccurrenceOf ("x", false, false);
    const auto height = trimmed.fromFirstOccurrenceOf ("x", false, false);

    // A second "x", as in "10x20x30", leaves "x" in the height and fails the digit check. Five
    // digits at most keep getIntValue well inside int range.
    if (width.isEmpty() || height.isEmpty() || ! width.containsOnly ("0123456789") || ! height.containsOnly ("0123456789")
        || width.length() > 5 || height.length() > 5)
        return false;

    size = { width.getIntValue(), height.getIntValue() };
    // Shifting by smallestSide makes the check 16..8192 inclusive: 8192 gives 8176, which passes,
    // and 15 gives -1, which fails.
    return juce::isPositiveAndNotGreaterThan (size.x - smallestSide, largestSide - smallestSide)
           && juce::isPositiveAndNotGreaterThan (size.y - smallestSide, largestSide - smallestSide);
}
} // namespace

std::vector<juce::Point<int>> SnapshotOptions::defaultSizes()
{
    return { { 1180, 720 }, { 885, 540 }, { 2360, 1440 }, { 1400, 600 } };
}

juce::String getSnapshotUsage()
{
    juce::StringArray scenes;
    for (const auto& scene : snapshotSceneNames)
        scenes.add (scene.name);

    return "usage: vorlane-snapshot [--out FOLDER] [--size WIDTHxHEIGHT ...] [--name PREFIX] [--preset NAME]\n"
           "                        [--mode 0..3] [--mod-wheel 0..1] [--scene NAME ... | --all-scenes]\n"
           "       scenes: " + scenes.joinIntoString (", ");
}

ParsedSnapshotOptions parseSnapshotOptions (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    ParsedSnapshotOptions parsed;
    auto& options = parsed.options;
    options.outputFolder = workingDirectory.getChildFile ("snapshots");

    // The loop ends as soon as any branch sets an error, so only the first problem is reported.
    for (int i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i)
    {
        const auto& argument = arguments[i];

        // On success this advances i past the value, so the loop's ++i moves on to the next
        // option. A trailing option with no value sets the error instead.
        auto takeValue = [&] (juce::String& value)
        {
            if (i + 1 >= arguments.size())
            {
                parsed.error = argument + " needs a value";
                return false;
            }

            value = arguments[++i];
            return true;
        };

        juce::String value;
        double number = 0.0;

        if (argument == "--help" || argument == "-h")
        {
            options.showHelp = true;
        }
        else if (argument == "--out")
        {
            if (takeValue (value))
                options.outputFolder = workingDirectory.getChildFile (value);
        }
        else if (argument == "--name")
        {
            if (takeValue (value))
            {
                // An empty prefix is rejected along with any other character.
                if (value.isEmpty() || ! value.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."))
                    parsed.error = "--name takes letters, digits, '-', '_' and '.', not '" + value + "'";
                else
                    options.namePrefix = value;
            }
        }
        else if (argument == "--size")
        {
            juce::Point<int> size;
            if (takeValue (value))
            {
                // Each valid --size appends, so repeated sizes accumulate, duplicates included.
                if (parseSize (value, size))
                    options.sizes.push_back (size);
                else
                    parsed.error = "--size takes WIDTHxHEIGHT with both between " + juce::String (smallestSide) + " and "
                                   + juce::String (largestSide) + ", not '" + value + "'";
            }
        }
        else if (argument == "--scene")
        {
            if (takeValue (value))
            {
                const auto* found = std::find_if (std::begin (snapshotSceneNames), std::end (snapshotSceneNames),
                                                  [&] (const auto& scene) { return value == scene.name; });

                // Names must match exactly, for example "category-menu". Repeating a scene queues
                // it again.
                if (found == std::end (snapshotSceneNames))
                    parsed.error = "unknown scene '" + value + "'";
                else
                    options.scenes.push_back (found->scene);
            }
        }
        else if (argument == "--all-scenes")
        {
            // Appends all seven scenes after any already named, so combining this with --scene
            // repeats that scene.
            for (const auto& scene : snapshotSceneNames)
                options.scenes.push_back (scene.scene);
        }
        else if (argument == "--preset")
        {
            if (takeValue (value))
                options.presetName = value;
        }
        else if (argument == "--mode")
        {
            if (takeValue (value))
            {
                // The floor check rejects fractional modes such as 1.5.
                if (ToolSupport::parseNumber (value, 0.0, 3.0, number) && number == std::floor (number))
                    options.performanceMode = (int) number;
                else
                    parsed.error = "--mode takes 0 (FULL), 1 (OPTIMAL), 2 (CPU SAVER) or 3 (ULTRA SAVER), not '" + value + "'";
            }
        }
        else if (argument == "--mod-wheel")
        {
            if (takeValue (value))
            {
                if (ToolSupport::parseNumber (value, 0.0, 1.0, number))
                    options.modWheel = (float) number;
                else
                    parsed.error = "--mod-wheel takes a value from 0 to 1, not '" + value + "'";
            }
        }
        else
        {
            // A bare word without a leading option lands here too.
            parsed.error = "unknown option '" + argument + "'";
        }
    }

    // Defaults apply only when no --size was given; any single --size replaces all four.
    if (options.sizes.empty())
        options.sizes = SnapshotOptions::defaultSizes();

    if (options.scenes.empty())
        options.scenes.push_back (SnapshotScene::window);

    return parsed;
}
