/*
 * Tests the preset file format: conversion between a PresetData record and a value tree, XML files
 * on disk, and file naming. throughXml sends a tree through XML text as a file would.
 * recordWithRoutes builds a record with non-default values and two matrix slots, and treeWith
 * builds a bare preset tree from given properties. The tests cover round trips that drop the core
 * block, renumbering of old matrix targets, fallbacks to older property names and defaults,
 * derived slot switches and clamping. They also cover atomic saves, unreadable files, extension
 * handling, and the processor's matching tree members.
 */
#include "TestSupport.h"

#include <presets/PresetFileFormat.h>

#include <gtest/gtest.h>

namespace
{
// A preset tree written as XML text and read back, as a file would be.
juce::ValueTree throughXml (const juce::ValueTree& tree)
{
    // After this trip, property values come back as text, so fromValueTree must parse them rather
    // than read typed values.
    const auto text = tree.createXml()->toString();
    return juce::ValueTree::fromXml (*juce::parseXML (text));
}

PresetData recordWithRoutes()
{
    PresetData p;
    p.name = "Night Choir";
    p.category = "User";
    p.mainBrightness = 0.123f;
    p.mainEnsembleCore = 5;
    p.filter2Enabled = true;
    p.glassMix = 0.17f;
    p.output = 0.64f;
    p.reverbType = 4;
    p.lfo2Shape = 3;
    p.matrixEnabled[0] = true;
    p.matrixSource[0] = 2;
    // Target 150 must survive unchanged both in a tree and in a file.
    p.matrixTarget[0] = 150;
    p.matrixAmount[0] = -0.25f;
    // Slot 5 has a source and a target but stays disabled; the round trip compares whole arrays,
    // so it must stay that way.
    p.matrixSource[5] = 11;
    p.matrixTarget[5] = 7;
    p.cutoff = 1234.0f;   // core block: not carried by files
    // The unison voice count is also left out of files and comes back as the default.
    p.unisonVoices = 3;
    return p;
}

juce::ValueTree treeWith (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree tree ("VorlaneMervaPreset");
    for (const auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);
    return tree;
}
} // namespace

TEST (PresetTree, RoundTripsEveryFieldButTheCoreBlock)
{
    const auto original = recordWithRoutes();
    const auto tree = PresetFileFormat::toValueTree (original);
    EXPECT_EQ (tree.getType().toString(), "VorlaneMervaPreset");
    // The property order is fixed: name comes first, the schema version is at index 2, output at 3
    // and mainGesture at 4.
    EXPECT_EQ (tree.getPropertyName (0).toString(), "name");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "matrixTargetSchemaVersion");
    EXPECT_EQ (tree.getPropertyName (3).toString(), "output");
    EXPECT_EQ (tree.getPropertyName (4).toString(), "mainGesture");
    // glassMix is written under the property name sparkleMix; a var holds a double, so the float
    // is widened before comparing.
    EXPECT_DOUBLE_EQ ((double) tree["sparkleMix"], (double) 0.17f);
    EXPECT_FALSE (tree.hasProperty ("cutoff"));

    // The same checks run on the tree itself and on its XML text form.
    for (const auto& candidate : { tree, throughXml (tree) })
    {
        const auto back = PresetFileFormat::fromValueTree (candidate);
        EXPECT_EQ (back.name, "Night Choir");
        EXPECT_EQ (back.mainBrightness, original.mainBrightness);
        EXPECT_EQ (back.mainEnsembleCore, 5);
        EXPECT_TRUE (back.filter2Enabled);
        EXPECT_EQ (back.glassMix, 0.17f);
        EXPECT_EQ (back.output, 0.64f);
        EXPECT_EQ (back.lfo2Shape, 3);
        EXPECT_EQ (back.matrixEnabled, original.matrixEnabled);
        EXPECT_EQ (back.matrixSource, original.matrixSource);
        EXPECT_EQ (back.matrixTarget, original.matrixTarget);
        EXPECT_EQ (back.matrixAmount, original.matrixAmount);
        // Core block fields are not read back, so they return to the record's defaults.
        EXPECT_EQ (back.cutoff, PresetData().cutoff);
        EXPECT_EQ (back.unisonVoices, PresetData().unisonVoices);
    }
}

TEST (PresetTree, RenumbersVersionOneTargets)
{
    struct Case
    {
        int version;  // 0: no version property
        int stored, expected;
        bool enabled;
    };

    // No version property reads like version 1. Under version 1, stored 127 becomes target 0 with
    // the slot off, and higher targets move down by one (128 to 127, 207 to 206). A version 2
    // target is kept. Under either version, targets past the top clamp to 206.
    for (const auto& c : { Case { 0, 127, 0, false }, Case { 1, 127, 0, false }, Case { 1, 128, 127, true },
                           Case { 1, 207, 206, true }, Case { 1, 300, 206, true }, Case { 2, 127, 127, true },
                           Case { 2, 300, 206, true } })
    {
        auto tree = treeWith ({ { "matrix2Enabled", true }, { "matrix2Source", 1 }, { "matrix2Target", c.stored },
                                { "matrix2Amount", 0.5 } });
        if (c.version > 0)
            tree.setProperty ("matrixTargetSchemaVersion", c.version, nullptr);

        const auto p = PresetFileFormat::fromValueTree (throughXml (tree));
        EXPECT_EQ (p.matrixTarget[1], c.expected) << c.version << "/" << c.stored;
        EXPECT_EQ (p.matrixEnabled[1], c.enabled) << c.version << "/" << c.stored;
    }
}

TEST (PresetTree, FallsBackToOlderProperties)
{
    // "gain" stands in for a missing "output"; a present "output" wins, values clamp to 1.0, and a
    // tree with neither gives the record's default.
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({ { "gain", 0.5 } })).output, 0.5f);
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({ { "gain", 0.5 }, { "output", 0.3 } })).output, 0.3f);
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({ { "output", 1.7 } })).output, 1.0f);
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({})).output, 0.8181818f);

    // The old single filter switch turns on both filters unless filter2 has its own switch.
    const auto bothFilters = PresetFileFormat::fromValueTree (treeWith ({ { "filterEnabled", true } }));
    EXPECT_TRUE (bothFilters.filter1Enabled);
    EXPECT_TRUE (bothFilters.filter2Enabled);
    const auto ownSwitch = PresetFileFormat::fromValueTree (treeWith ({ { "filterEnabled", true }, { "filter2Enabled", false } }));
    EXPECT_TRUE (ownSwitch.filter1Enabled);
    EXPECT_FALSE (ownSwitch.filter2Enabled);

    // Either property name feeds glassMix, with glassMix winning; 0.24 is the fallback.
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({ { "sparkleMix", 0.4 } })).glassMix, 0.4f);
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({ { "sparkleMix", 0.4 }, { "glassMix", 0.1 } })).glassMix, 0.1f);
    EXPECT_EQ (PresetFileFormat::fromValueTree (treeWith ({})).glassMix, 0.24f);

    // Identity: a missing name keeps the default, a missing category is "User".
    const auto empty = PresetFileFormat::fromValueTree (juce::ValueTree ("Anything"));
    EXPECT_EQ (empty.name, "Aurelium Thread");
    EXPECT_EQ (empty.category, "User");

    // Text that is no finite number counts as missing: the record's default.
    EXPECT_EQ (PresetFileFormat::fromValueTree (throughXml (treeWith ({ { "mainAir", "loud" } }))).mainAir, PresetData().mainAir);
}

TEST (PresetTree, DerivesMissingSlotSwitchesFromTheRoute)
{
    // No Enabled property here: the slot counts as on when its amount is non-zero and off when the
    // amount is zero.
    const auto on = PresetFileFormat::fromValueTree (
        treeWith ({ { "matrixTargetSchemaVersion", 2 }, { "matrix4Source", 2 }, { "matrix4Target", 5 }, { "matrix4Amount", 0.3 } }));
    EXPECT_TRUE (on.matrixEnabled[3]);

    const auto silent = PresetFileFormat::fromValueTree (
        treeWith ({ { "matrixTargetSchemaVersion", 2 }, { "matrix4Source", 2 }, { "matrix4Target", 5 }, { "matrix4Amount", 0.0 } }));
    EXPECT_FALSE (silent.matrixEnabled[3]);

    // Source 40 clamps to the top source, 11, and an amount of -3 clamps to -1; matrix1 maps to
    // index 0.
    const auto clamped = PresetFileFormat::fromValueTree (
        treeWith ({ { "matrixTargetSchemaVersion", 2 }, { "matrix1Source", 40 }, { "matrix1Amount", -3.0 } }));
    EXPECT_EQ (clamped.matrixSource[0], 11);
    EXPECT_EQ (clamped.matrixAmount[0], -1.0f);
}

class PresetFileTest : public ::testing::Test
{
protected:
    // The temporary file's path is only borrowed; SetUp makes a directory there, and TearDown
    // removes it with its contents.
    juce::TemporaryFile holder;
    juce::File folder;

    void SetUp() override { folder = holder.getFile(); ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }
};

TEST_F (PresetFileTest, WritesUtf8XmlThatReadsBack)
{
    const auto file = folder.getChildFile ("Night Choir.adpreset");
    ASSERT_TRUE (PresetFileFormat::writeFile (recordWithRoutes(), file));

    const auto text = file.loadFileAsString();
    // A saved file must start with a UTF-8 XML declaration, use CRLF line breaks, and open the
    // root element with the name attribute.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("<VorlaneMervaPreset name=\"Night Choir\""));

    const auto back = PresetFileFormat::readFile (file);
    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->mainBrightness, 0.123f);
    EXPECT_EQ (back->matrixTarget[0], 150);
}

TEST_F (PresetFileTest, AFailedSaveKeepsTheOldFileAndBadFilesReadAsNothing)
{
    const auto file = folder.getChildFile ("keep.adpreset");
    ASSERT_TRUE (PresetFileFormat::writeFile (recordWithRoutes(), file));
    const auto before = file.loadFileAsString();

    // A save into a folder that doesn't exist, and a save onto the directory itself, must both
    // report failure.
    EXPECT_FALSE (PresetFileFormat::writeFile (PresetData(), folder.getChildFile ("missing/x.adpreset")));
    EXPECT_FALSE (PresetFileFormat::writeFile (PresetData(), folder));
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);  // no temporary left behind

    const auto garbage = folder.getChildFile ("garbage.adpreset");
    // Unterminated XML and a missing file both read as an empty optional rather than a default
    // record.
    garbage.replaceWithText ("<VorlaneMervaPreset name=\"broken");
    EXPECT_FALSE (PresetFileFormat::readFile (garbage).has_value());
    EXPECT_FALSE (PresetFileFormat::readFile (folder.getChildFile ("none.adpreset")).has_value());
}

TEST (PresetFileNames, AppendTheExtensionAndNameThePreset)
{
    const juce::File base ("/tmp/presets");
    // An existing preset extension is kept, any other extension gets the preset extension
    // appended, and a bare name gets it added.
    EXPECT_EQ (PresetFileFormat::withPresetExtension (base.getChildFile ("Pad.adpreset")).getFileName(), "Pad.adpreset");
    EXPECT_EQ (PresetFileFormat::withPresetExtension (base.getChildFile ("Pad.txt")).getFileName(), "Pad.txt.adpreset");
    EXPECT_EQ (PresetFileFormat::withPresetExtension (base.getChildFile ("Pad")).getFileName(), "Pad.adpreset");
    EXPECT_EQ (PresetFileFormat::presetNameForFile (base.getChildFile ("Warm Bed.adpreset")), "Warm Bed");
    // A default-constructed File yields the fallback preset name.
    EXPECT_EQ (PresetFileFormat::presetNameForFile (juce::File()), "Vorlane User Preset");

    // A file named only by the extension has no name part: JUCE would call all of it the name.
    for (const auto* bare : { ".adpreset", ".ADPRESET" })
        EXPECT_EQ (PresetFileFormat::presetNameForFile (base.getChildFile (bare)), "Vorlane User Preset") << bare;
    // A leading dot before a real name part stays part of the preset name.
    EXPECT_EQ (PresetFileFormat::presetNameForFile (base.getChildFile (".Hidden.adpreset")), ".Hidden");
}

TEST (PresetTree, ProcessorMembersUseTheSameFormat)
{
    const VorlaneMervaAudioProcessor processor;
    const auto record = recordWithRoutes();
    // The processor's members must build an equivalent tree and read back the same values as the
    // format functions.
    EXPECT_TRUE (processor.presetToValueTree (record).isEquivalentTo (PresetFileFormat::toValueTree (record)));
    EXPECT_EQ (processor.presetFromValueTree (processor.presetToValueTree (record)).mainBrightness, record.mainBrightness);
}
