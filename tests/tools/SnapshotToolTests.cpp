/*
 * Runs the built snapshot tool as a child process and checks the PNG images it draws into a fresh
 * folder. SnapshotToolTest creates that folder in SetUp and deletes it in TearDown, and each test
 * passes it with --out. The tests check file names and image sizes, that each bad option ends in
 * an error line with no image written, and that the mod wheel changes pixels in the knob area but
 * not in a strip at the top.
 */
#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
tool_testing::ToolRun runSnapshotTool (const juce::StringArray& arguments)
{
    return tool_testing::runTool (VORLANE_SNAPSHOT_TOOL, arguments);
}

class SnapshotToolTest : public ::testing::Test
{
protected:
    // A failed directory creation stops the test before it runs.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // folderHolder is declared first because members are built in declaration order, and folder
    // takes its path from it.
    juce::TemporaryFile folderHolder;
    juce::File folder { folderHolder.getFile() };
};
} // namespace

TEST_F (SnapshotToolTest, DrawsTheWindowAtEveryAskedSize)
{
    // Two sizes times two scenes. Files are named name-WxH.png; the "window" scene adds no scene
    // part, while "ultra-saver" adds its own name.
    const auto run = runSnapshotTool ({ "--out", folder.getFullPathName(), "--size", "1180x720", "--size", "400x300",
                                        "--name", "w", "--scene", "window", "--scene", "ultra-saver" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const auto& [name, width, height] : { std::tuple ("w-1180x720.png", 1180, 720), std::tuple ("w-400x300.png", 400, 300),
                                               std::tuple ("w-ultra-saver-400x300.png", 400, 300) })
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getWidth(), width) << name;
        EXPECT_EQ (image.getHeight(), height) << name;
    }

    // The letter-boxed window of other proportions keeps the design's background colour in its margins.
    const auto small = juce::ImageFileFormat::loadFrom (folder.getChildFile ("w-400x300.png"));
    // The 400x300 image has other proportions than 1180x720, so it gets margins, and its corner
    // pixel must be dark.
    EXPECT_EQ (small.getPixelAt (2, 2).getBrightness() < 0.1f, true);
}

TEST_F (SnapshotToolTest, RefusesBadOptionsWithOneClearLine)
{
    // Each case is wrong in one way: a zero or unparsable size, a missing value, a mode of 4 or
    // 1.5, a mod-wheel of 2, an unknown scene, a name that climbs out of the folder, an unknown
    // preset, or an unknown option.
    const juce::StringArray cases[] = {
        { "--size", "0x720" },
        { "--size", "big" },
        { "--size" },
        { "--mode", "4" },
        { "--mode", "1.5" },
        { "--mod-wheel", "2" },
        { "--scene", "everything" },
        { "--name", "../escape" },
        { "--preset", "No Such Sound", "--size", "100x100" },
        { "--frobnicate" },
    };

    for (const auto& arguments : cases)
    {
        juce::StringArray withFolder { "--out", folder.getFullPathName() };
        withFolder.addArray (arguments);
        const auto run = runSnapshotTool (withFolder);
        EXPECT_NE (run.exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("vorlane-snapshot: ")) << run.output;
    }

    // No case may leave any PNG in the folder.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.png").size(), 0);
}

TEST_F (SnapshotToolTest, TheModWheelDrawsTheKnobsModulationRings)
{
    // The two snapshots differ only in --mod-wheel 0.7.
    for (const auto& [name, extra] : { std::pair ("still", juce::StringArray()), std::pair ("wheel", juce::StringArray { "--mod-wheel", "0.7" }) })
    {
        juce::StringArray arguments { "--out", folder.getFullPathName(), "--size", "1180x720", "--name", name };
        arguments.addArray (extra);
        const auto run = runSnapshotTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    const auto still = juce::ImageFileFormat::loadFrom (folder.getChildFile ("still-1180x720.png"));
    const auto wheel = juce::ImageFileFormat::loadFrom (folder.getChildFile ("wheel-1180x720.png"));
    ASSERT_TRUE (still.isValid() && wheel.isValid());

    // The wheel's default routes reach knobs of both arcs (y 400 to 600); the
    // orbs above them do not move.
    auto changed = [&] (juce::Rectangle<int> area)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += still.getPixelAt (x, y) != wheel.getPixelAt (x, y) ? 1 : 0;
        return count;
    };

    // Inside the rectangle at x 250, y 400, 680 wide and 200 tall, more than 200 pixels must
    // change. The full-width strip along the top 30 pixels must not change at all.
    EXPECT_GT (changed ({ 250, 400, 680, 200 }), 200);
    EXPECT_EQ (changed ({ 0, 0, 1180, 30 }), 0);
}
