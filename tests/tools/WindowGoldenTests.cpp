// The window's look, guarded by golden pictures: the snapshot tool draws the
// window in a few scenes at the design size and the smallest size, and every
// pixel must match the stored picture within a small tolerance. The pictures
// depend on the typeface, so the typeface they were drawn with is stored
// beside them. After an intended change of look, redraw them with
// scripts/update-golden-windows.sh and review the pictures.

#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
const juce::File goldenFolder { VORLANE_TEST_DATA_DIR "/golden-window" };

// The window's typeface as Debian's fonts-dejavu-core installs it.
const juce::File typefaceFile { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" };

// Largest difference in any colour channel that still counts as the same pixel:
// room for rounding in the rasteriser, far below anything an eye would see.
constexpr int channelTolerance = 6;

const char* const scenes[] = { "window", "about", "cpu-saver", "preset-menu" };
const char* const sizes[] = { "1180x720", "885x540" };

juce::String describeTypeface()
{
    if (! typefaceFile.existsAsFile())
        return "no " + typefaceFile.getFullPathName();

    // FNV-1a over the file: enough to tell one release of the typeface from another.
    juce::MemoryBlock contents;
    typefaceFile.loadFileAsData (contents);
    juce::uint64 hash = 14695981039346656037ull;
    for (size_t i = 0; i < contents.getSize(); ++i)
        hash = (hash ^ (juce::uint8) contents[i]) * 1099511628211ull;

    return typefaceFile.getFileName() + ", " + juce::String ((juce::int64) contents.getSize()) + " bytes, fnv1a "
           + juce::String::toHexString ((juce::int64) hash);
}

juce::String pictureName (const juce::String& scene, const juce::String& size)
{
    return "window" + (scene == "window" ? juce::String() : "-" + scene) + "-" + size + ".png";
}

struct Difference
{
    int pixels = 0;           // beyond the tolerance
    int largest = 0;          // channel difference
    juce::Point<int> first;   // the first such pixel
};

Difference compare (const juce::Image& actual, const juce::Image& expected)
{
    Difference difference;
    const juce::Image::BitmapData a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData e (expected, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto p = a.getPixelColour (x, y);
            const auto q = e.getPixelColour (x, y);
            const auto largest = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));

            if (largest > channelTolerance && difference.pixels++ == 0)
                difference.first = { x, y };
            difference.largest = juce::jmax (difference.largest, largest);
        }
    }

    return difference;
}
} // namespace

TEST (WindowGolden, LooksAsItsGoldenPictures)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display (the test command runs the suite under Xvfb)";

    const juce::TemporaryFile folderHolder;
    const auto drawn = folderHolder.getFile();
    ASSERT_TRUE (drawn.createDirectory());

    juce::StringArray arguments { "--out", drawn.getFullPathName(), "--name", "window" };
    for (const auto* size : sizes)
        arguments.addArray ({ "--size", size });
    for (const auto* scene : scenes)
        arguments.addArray ({ "--scene", scene });

    // On a display of its own: a pop-up list stays open only while its window
    // has the focus, which the windows of tests running beside this one
    // would otherwise take.
    arguments.insert (0, VORLANE_SNAPSHOT_TOOL);
    const auto run = tool_testing::runTool (VORLANE_WITH_DISPLAY, arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto typefaceRecord = goldenFolder.getChildFile ("typeface.txt");

    if (juce::SystemStats::getEnvironmentVariable ("VORLANE_UPDATE_GOLDEN", {}).isNotEmpty())
    {
        ASSERT_TRUE (goldenFolder.createDirectory());
        for (const auto* scene : scenes)
            for (const auto* size : sizes)
                ASSERT_TRUE (drawn.getChildFile (pictureName (scene, size)).copyFileTo (goldenFolder.getChildFile (pictureName (scene, size))));
        ASSERT_TRUE (typefaceRecord.replaceWithText (describeTypeface() + "\n"));
        drawn.deleteRecursively();
        return;
    }

    ASSERT_EQ (describeTypeface(), typefaceRecord.loadFileAsString().trim())
        << "the golden pictures were drawn with another typeface: install the one scripts/install-dependencies.sh pins, "
           "or redraw them with scripts/update-golden-windows.sh";

    auto allMatch = true;

    for (const auto* scene : scenes)
    {
        for (const auto* size : sizes)
        {
            const auto name = pictureName (scene, size);
            const auto actual = juce::ImageFileFormat::loadFrom (drawn.getChildFile (name));
            const auto expected = juce::ImageFileFormat::loadFrom (goldenFolder.getChildFile (name));
            ASSERT_TRUE (actual.isValid()) << name;
            ASSERT_TRUE (expected.isValid()) << "no golden picture " << name << ": draw it with scripts/update-golden-windows.sh";
            ASSERT_EQ (actual.getBounds(), expected.getBounds()) << name;

            const auto difference = compare (actual, expected);
            EXPECT_EQ (difference.pixels, 0) << name << ": " << difference.pixels << " pixels differ by up to "
                                             << difference.largest << ", the first at " << difference.first.toString();
            allMatch = allMatch && difference.pixels == 0;
        }
    }

    // The pictures drawn stay for a look when they differ.
    if (allMatch)
        drawn.deleteRecursively();
    else
        ADD_FAILURE() << "the pictures drawn are in " << drawn.getFullPathName();
}
