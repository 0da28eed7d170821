/*
 * Checks the user-preset folder scan, the labels and filters of PresetList, the shared favourites
 * file and the way the processor brings these together across restarts. The folder fixtures give
 * each test a temporary folder that is removed when the test ends. The processor tests instead use
 * UserPresetLibrary::getDefaultFolder, and they expect it to be empty when each test begins.
 */
#include "TestSupport.h"

#include <presets/FavouritePresetStore.h>
#include <presets/PresetFileFormat.h>
#include <presets/PresetList.h>
#include <presets/UserPresetLibrary.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
// A presets folder of its own, with helpers to fill it.
struct PresetFolderTest : ::testing::Test
{
    // The temporary file's path becomes a folder here and is removed with everything in it by the
    // destructor.
    PresetFolderTest() { folder.createDirectory(); }
    ~PresetFolderTest() override { folder.deleteRecursively(); }

    // Writes a minimal user preset through PresetFileFormat, with the given preset name and
    // density, and returns its file.
    juce::File write (const juce::String& fileName, const juce::String& presetName, float density = 0.5f)
    {
        PresetData preset;
        preset.name = presetName;
        preset.category = "User";
        preset.mainDensity = density;
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (PresetFileFormat::writeFile (preset, file)) << fileName;
        return file;
    }

    static juce::StringArray namesOf (const UserPresetLibrary& library)
    {
        juce::StringArray names;
        for (const auto& entry : library.getEntries())
            names.add (entry.preset.name);
        return names;
    }

    // Members are initialised before the constructor body runs, so the folder path already exists
    // when createDirectory is called.
    juce::File folder { juce::File::createTempFile ("vorlane-user-presets") };
};

PresetData named (const juce::String& name, const juce::String& category = "User")
{
    PresetData preset;
    preset.name = name;
    preset.category = category;
    return preset;
}
} // namespace

// Readable files are listed by preset name ("Amber Bed" from a.adpreset first), and a file named
// only ".adpreset" is read like any other. Files with other extensions do not appear.
TEST_F (PresetFolderTest, ListsEveryReadableFileByItsPresetNameAndNotesTheRest)
{
    write ("b.adpreset", "Bright Bed");
    write ("a.adpreset", "Amber Bed");
    write (".adpreset", "Vorlane User Preset");
    write ("other.txt", "Not A Preset");

    struct Hostile
    {
        const char* fileName;
        juce::String contents;
    };

    // Empty, plain-text, 40-deep unclosed and roughly 1.6 MB files must each be skipped and named
    // both in the skipped list and in the problem text.
    for (const auto& [fileName, contents] : { Hostile { "empty.adpreset", "" }, Hostile { "text.adpreset", "not a preset" },
                                              Hostile { "deep.adpreset", juce::String::repeatedString ("<a>", 40) },
                                              Hostile { "huge.adpreset", juce::String::repeatedString ("<x/>", 400000) } })
        ASSERT_TRUE (folder.getChildFile (fileName).replaceWithText (contents)) << fileName;

    // A folder with the preset extension and a dangling symlink are not listed, and the folder is
    // not reported as skipped.
    folder.getChildFile ("folder.adpreset").createDirectory();
    ASSERT_EQ (symlink ("/nowhere/at/all", folder.getChildFile ("dangling.adpreset").getFullPathName().toRawUTF8()), 0);

    UserPresetLibrary library (folder);
    library.rescan();

    EXPECT_EQ (namesOf (library), juce::StringArray ({ "Amber Bed", "Bright Bed", "Vorlane User Preset" }));
    for (const auto* unreadable : { "empty.adpreset", "text.adpreset", "deep.adpreset", "huge.adpreset" })
    {
        EXPECT_TRUE (library.getSkippedFileNames().contains (unreadable)) << unreadable;
        EXPECT_TRUE (library.describeProblems().contains (unreadable)) << library.describeProblems();
    }
    EXPECT_FALSE (library.getSkippedFileNames().contains ("folder.adpreset"));

    // No folder at all is an empty list, nothing to note.
    UserPresetLibrary nowhere (folder.getChildFile ("missing"));
    nowhere.rescan();
    EXPECT_TRUE (nowhere.isEmpty());
    EXPECT_TRUE (nowhere.describeProblems().isEmpty());
}

// Writes 150 files more than the cap. The list holds exactly maxEntries, the folder count holds
// all of them, and the problem text gives both numbers.
TEST_F (PresetFolderTest, ThousandsOfFilesAreCappedAndTheCapIsNoted)
{
    const auto numFiles = UserPresetLibrary::maxEntries + 150;
    for (int i = 0; i < numFiles; ++i)
        ASSERT_TRUE (folder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".adpreset")
                         .replaceWithText ("<VorlaneMervaPreset name=\"Pad " + juce::String (i) + "\"/>"));

    UserPresetLibrary library (folder);
    library.rescan();

    ASSERT_EQ ((int) library.getEntries().size(), UserPresetLibrary::maxEntries);
    EXPECT_EQ (library.getNumFolderFiles(), numFiles);
    EXPECT_TRUE (library.describeProblems().contains (juce::String (UserPresetLibrary::maxEntries)));
    EXPECT_TRUE (library.describeProblems().contains (juce::String (numFiles)));

    // The first files by name are the ones listed, and again on the next scan.
    EXPECT_EQ (library.indexOfFile (folder.getChildFile ("p00000.adpreset")) >= 0, true);
    // p02100 lies beyond the cap, so this holds only while maxEntries is at most 2100.
    EXPECT_EQ (library.indexOfFile (folder.getChildFile ("p02100.adpreset")), -1);
    library.rescan();
    EXPECT_EQ ((int) library.getEntries().size(), UserPresetLibrary::maxEntries);
}

// Folder entries sort by preset name and then by file name. Presets added in memory or stored
// outside the folder follow in the order they were added and survive a rescan.
TEST_F (PresetFolderTest, EntriesAreFilesSortedByNameAndPresetsFromElsewhereFollow)
{
    write ("zz.adpreset", "Pad", 0.1f);
    write ("aa.adpreset", "Pad", 0.2f);
    write ("mm.adpreset", "Choir", 0.3f);

    UserPresetLibrary library (folder);
    library.add (named ("In Memory"));
    const auto outside = folder.getSiblingFile (folder.getFileName() + "-elsewhere.adpreset");
    library.store (named ("Elsewhere"), outside);
    library.rescan();

    EXPECT_EQ (namesOf (library), juce::StringArray ({ "Choir", "Pad", "Pad", "In Memory", "Elsewhere" }));
    EXPECT_EQ (library.getEntries()[1].file.getFileName(), "aa.adpreset");
    EXPECT_EQ (library.getEntries()[2].file.getFileName(), "zz.adpreset");

    // A file that went away leaves the list; one that changed is read again.
    folder.getChildFile ("mm.adpreset").deleteFile();
    // The rewritten file gets a longer name that now sorts after "Pad", and its new density of 0.9
    // must be read on the rescan.
    write ("zz.adpreset", "Pad Renamed Longer", 0.9f);
    library.rescan();
    EXPECT_EQ (namesOf (library), juce::StringArray ({ "Pad", "Pad Renamed Longer", "In Memory", "Elsewhere" }));
    EXPECT_NEAR (library.getEntries()[1].preset.mainDensity, 0.9f, 1.0e-6f);
}

TEST_F (PresetFolderTest, StoringAListedFileUpdatesItsEntryInPlace)
{
    write ("a.adpreset", "Alpha");
    const auto file = write ("b.adpreset", "Beta", 0.2f);
    write ("c.adpreset", "Gamma");

    UserPresetLibrary library (folder);
    library.rescan();
    ASSERT_EQ (library.indexOfFile (file), 1);

    auto replaced = named ("Beta");
    replaced.mainDensity = 0.8f;
    ASSERT_TRUE (PresetFileFormat::writeFile (replaced, file));
    // store returns index 1, the listed entry for that file, so the rescan still finds three
    // entries and not a duplicate.
    EXPECT_EQ (library.store (replaced, file), 1);
    library.rescan();

    EXPECT_EQ (namesOf (library), juce::StringArray ({ "Alpha", "Beta", "Gamma" }));
    EXPECT_NEAR (library.getEntries()[1].preset.mainDensity, 0.8f, 1.0e-6f);
}

//==============================================================================
TEST (PresetListLabels, TellPresetsOfOneNameApartTheSameInEveryCategory)
{
    const std::vector<PresetData> bank { named ("Crystal Phase", "Glass"), named ("Pad", "Soft"), named ("Drone", "Soft") };
    const std::vector<UserPresetLibrary::Entry> user { { named ("Pad"), juce::File ("/p/pad.adpreset"), {}, 0 },
                                                       { named ("Crystal Phase"), juce::File ("/p/crystal.adpreset"), {}, 0 },
                                                       { named ("Pad"), juce::File ("/p/pad2.adpreset"), {}, 0 } };

    const PresetList all (bank, user, {}, PresetList::allSounds);
    EXPECT_EQ (all.getLabels(), juce::StringArray ({ "Crystal Phase", "Pad", "Drone", "Pad (2)", "Crystal Phase (2)", "Pad (3)" }));
    EXPECT_EQ (all.getNames(), juce::StringArray ({ "Crystal Phase", "Pad", "Drone", "Pad", "Crystal Phase", "Pad" }));

    const PresetList mine (bank, user, {}, PresetList::user);
    EXPECT_EQ (mine.getLabels(), juce::StringArray ({ "Pad (2)", "Crystal Phase (2)", "Pad (3)" }));
    EXPECT_EQ (mine.getItems()[2].file, juce::File ("/p/pad2.adpreset"));

    // The "Soft" category keeps only the bank's Soft presets, because the user presets here belong
    // to "User".
    const PresetList soft (bank, user, { "Drone" }, "Soft");
    EXPECT_EQ (soft.getLabels(), juce::StringArray ({ "Pad", "Drone" }));
    EXPECT_EQ (PresetList (bank, user, { "Pad" }, PresetList::favourites).getLabels(),
               juce::StringArray ({ "Pad", "Pad (2)", "Pad (3)" }));

    // Items are found by identity, not by name.
    EXPECT_EQ (all.indexOfEntry (mine.getItems()[2]), 5);
    EXPECT_EQ (all.indexOfEntry (soft.getItems()[0]), 1);
    EXPECT_EQ (all.indexOfEntry ({}), -1);
}

//==============================================================================
namespace
{
struct FavouritesFileTest : ::testing::Test
{
    ~FavouritesFileTest() override { folder.deleteRecursively(); }

    // Only the path is made here; the first test shows that a store writes into it without the
    // folder being created first.
    juce::File folder { juce::File::createTempFile ("vorlane-favourites") };
    juce::File file { folder.getChildFile ("Favourites.settings") };
};
} // namespace

// Two stores share one file. setFavourite reads the file again before writing, so the second store
// keeps the first store's star, and a name with XML special characters comes back intact. The
// other store needs reload to see the change.
TEST_F (FavouritesFileTest, AreSharedByEveryStoreAndSurviveThem)
{
    {
        FavouritePresetStore first (file);
        FavouritePresetStore second (file);
        ASSERT_TRUE (first.setFavourite ("Crystal Phase", true));
        ASSERT_TRUE (second.setFavourite ("Pad <&> \"quoted\"", true));  // re-reads: keeps the first store's star
        EXPECT_EQ (second.getNames(), juce::StringArray ({ "Crystal Phase", "Pad <&> \"quoted\"" }));

        first.reload();
        EXPECT_EQ (first.getNames(), second.getNames());
        ASSERT_TRUE (first.setFavourite ("Crystal Phase", false));
    }

    FavouritePresetStore later (file);
    later.reload();
    EXPECT_EQ (later.getNames(), juce::StringArray ({ "Pad <&> \"quoted\"" }));

    // No temporary file is left beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

// Each broken file reads as no favourites, and the next star replaces it with a file that a fresh
// store reads as just "Pad".
TEST_F (FavouritesFileTest, AnUnreadableFileMeansNoFavouritesAndIsReplacedOnTheNextStar)
{
    juce::MemoryOutputStream forgedBinary;
    // A properties header followed by an item count of INT_MAX.
    forgedBinary.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
    forgedBinary.writeInt (std::numeric_limits<int>::max());  // a count that JUCE's reader would loop over

    struct Case
    {
        const char* what;
        juce::MemoryBlock contents;
    };

    const auto text = [] (const juce::String& s) { return juce::MemoryBlock (s.toRawUTF8(), s.getNumBytesAsUTF8()); };

    for (const auto& c : { Case { "empty", {} }, Case { "garbage", text ("\x01\x02 not settings") },
                           Case { "forged binary", forgedBinary.getMemoryBlock() },
                           Case { "deep", text (juce::String::repeatedString ("<a>", 5000)) },
                           Case { "wrong root", text ("<OTHER><VALUE name=\"favourites\"/></OTHER>") },
                           Case { "bad value", text ("<PROPERTIES><VALUE name=\"favourites\" val=\"no xml\"/></PROPERTIES>") } })
    {
        // The folder is rebuilt for each case so that no file from the previous case remains.
        folder.deleteRecursively();
        folder.createDirectory();
        ASSERT_TRUE (file.replaceWithData (c.contents.getData(), c.contents.getSize())) << c.what;

        FavouritePresetStore store (file);
        store.reload();
        EXPECT_TRUE (store.getNames().isEmpty()) << c.what;

        ASSERT_TRUE (store.setFavourite ("Pad", true)) << c.what;
        FavouritePresetStore reread (file);
        reread.reload();
        EXPECT_EQ (reread.getNames(), juce::StringArray ("Pad")) << c.what;
    }

    // A folder where the file should be: no favourites, and a star that cannot be written.
    folder.deleteRecursively();
    file.getChildFile ("inside").createDirectory();
    FavouritePresetStore blocked (file);
    blocked.reload();
    EXPECT_TRUE (blocked.getNames().isEmpty());
    EXPECT_FALSE (blocked.setFavourite ("Pad", true));
    EXPECT_EQ (blocked.getNames(), juce::StringArray ("Pad"));  // kept for this instance
}

//==============================================================================
namespace
{
juce::File defaultPresetsFolder()
{
    return UserPresetLibrary::getDefaultFolder();
}
} // namespace

// A processor started later must list the user file written into the default folder and the stars
// set before. The "Favourites" list gives those names in a different order from the order the
// stars were set.
TEST (UserPresetsOfTheProcessor, ComeBackWithTheirFavouritesAfterARestart)
{
    {
        VorlaneMervaAudioProcessor processor;
        EXPECT_TRUE (processor.getUserPresets().empty());
        EXPECT_TRUE (processor.getFavouritePresetNames().isEmpty());

        ASSERT_TRUE (defaultPresetsFolder().createDirectory());
        auto preset = processor.captureCurrentPresetData();
        preset.name = "Night Pad";
        preset.category = "User";
        preset.mainDensity = 0.123f;
        ASSERT_TRUE (PresetFileFormat::writeFile (preset, defaultPresetsFolder().getChildFile ("Night Pad.adpreset")));
        processor.setFavourite ("Night Pad", true);
        processor.setFavourite ("Crystal Phase", true);
    }

    VorlaneMervaAudioProcessor restarted;
    ASSERT_EQ (restarted.getUserPresets().size(), 1u);
    EXPECT_EQ (restarted.getUserPresets()[0].preset.name, "Night Pad");
    EXPECT_EQ (restarted.getFavouritePresetNames(), juce::StringArray ({ "Night Pad", "Crystal Phase" }));
    EXPECT_EQ (restarted.getFactoryPresetNames ("Favourites"), juce::StringArray ({ "Crystal Phase", "Night Pad" }));

    const auto list = restarted.getPresetList (PresetList::user);
    ASSERT_EQ (list.size(), 1);
    // Applying the listed user item must load its density, clear the factory flag and make that
    // item the current entry.
    ASSERT_TRUE (restarted.applyPresetListItem (list.getItems()[0]));
    EXPECT_NEAR (testing_support::getParameter (restarted, "mainDensity"), 0.123f, 1.0e-3f);
    EXPECT_FALSE (restarted.isCurrentPresetFactory());
    EXPECT_TRUE (restarted.getCurrentPresetEntry().isSameEntry (list.getItems()[0]));
}

// The item is taken before its file is deleted and the presets are rescanned. Applying it must
// fail and leave the start preset's name.
TEST (UserPresetsOfTheProcessor, AnItemWhoseFileWentAwayPlaysNothing)
{
    ASSERT_TRUE (defaultPresetsFolder().createDirectory());
    PresetData preset;
    preset.name = "Brief";
    const auto file = defaultPresetsFolder().getChildFile ("Brief.adpreset");
    ASSERT_TRUE (PresetFileFormat::writeFile (preset, file));

    VorlaneMervaAudioProcessor processor;
    const auto item = processor.getPresetList (PresetList::user).getItems().at (0);
    file.deleteFile();
    processor.rescanUserPresets();

    EXPECT_FALSE (processor.applyPresetListItem (item));
    EXPECT_EQ (processor.getCurrentPresetName(), "Aurelium Thread");
}

// Random and evolved presets are numbered separately within one processor, and a second processor
// starts again at 1.
TEST (GeneratedPresetNames, AreNumberedWithinTheSession)
{
    VorlaneMervaAudioProcessor processor;

    EXPECT_EQ (processor.createRandomVorlanePreset().name, "Inspired Vorlane 1");
    EXPECT_EQ (processor.createRandomVorlanePreset().name, "Inspired Vorlane 2");
    EXPECT_EQ (processor.evolveCurrentVorlanePreset().name, "Evolved Vorlane 1");
    EXPECT_EQ (processor.createRandomVorlanePreset().name, "Inspired Vorlane 3");
    EXPECT_EQ (processor.evolveCurrentVorlanePreset().name, "Evolved Vorlane 2");

    // Each instance counts its own session.
    VorlaneMervaAudioProcessor another;
    EXPECT_EQ (another.createRandomVorlanePreset().name, "Inspired Vorlane 1");
}
