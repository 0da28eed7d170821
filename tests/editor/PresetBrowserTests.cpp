/*
 * Drives the plugin window's preset row the way a user would and checks what the processor ends up
 * holding. The row is the category box, the preset box, the favourite star and the "<", ">",
 * RESET, INSPIRE, EVOLVE and SAVE controls. PresetRowFixture opens an editor over a fresh
 * processor and gives each test a temporary folder for preset files, removed again when the test
 * ends. choose() picks an entry by its visible text and notifies synchronously, so the browser has
 * already reacted when the next assertion runs. Some tests build a throwaway PresetBrowser over
 * the same boxes to call savePresetFile, loadPresetFile, listOpening or getSuggestedSaveFile
 * without any dialog. Others write into the real presets folder and favourites, and one of them
 * destroys and rebuilds the window to check what survives.
 */
#include "EditorTestSupport.h"

#include <editor/PresetBrowser.h>
#include <presets/PresetFileFormat.h>

using namespace editor_testing;

namespace
{
// Every list entry begins with one of these two markers. whiteStar goes on presets that are not
// favourites and blackStar on favourites. The star button's own text shows which one applies to
// the current preset.
const juce::String whiteStar (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
const juce::String blackStar (juce::CharPointer_UTF8 ("\xe2\x98\x85"));

// A window on a processor, with its preset row at hand, and a folder for files.
struct PresetRowFixture : ::testing::Test
{
    // Both members are initialised before this body runs, so the editor is already open when the
    // temporary path is turned into a directory.
    PresetRowFixture() { folder.createDirectory(); }
    // The destructor body runs before the members are destroyed, so the files are removed while
    // the editor still exists.
    ~PresetRowFixture() override { folder.deleteRecursively(); }

    VorlaneMervaAudioProcessorEditor& editor() { return *open.editor; }
    VorlaneMervaAudioProcessor& processor() { return open.processor; }
    // These controls are looked up by title on each call rather than cached, so they always refer
    // to the current editor.
    juce::ComboBox& categoryBox() { return findTitled<juce::ComboBox> (editor(), "CATEGORY"); }
    juce::ComboBox& presetBox() { return findTitled<juce::ComboBox> (editor(), "PRESET"); }
    juce::TextButton& star() { return findTitled<juce::TextButton> (editor(), "Favourite"); }

    // Returns the item texts in index order, star prefix included. Tests compare them directly,
    // and choose() searches them.
    static juce::StringArray itemsOf (juce::ComboBox& box)
    {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add (box.getItemText (i));
        return items;
    }

    // As when the user picks an entry from the box's list.
    void choose (juce::ComboBox& box, const juce::String& text)
    {
        // The match is on exact text, so the caller must include the star prefix when the entry
        // has one. A result of -1 means the text is not in the box.
        const auto index = itemsOf (box).indexOf (text);
        // An ASSERT inside this helper returns only from the helper. The test goes on, but the
        // failure is still recorded.
        ASSERT_GE (index, 0) << text;
        // The synchronous notification makes the box's listener run before this call returns, as a
        // user's pick would.
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
    }

    // Reads the name from the processor rather than from the box, so it still holds when the box
    // shows something else.
    juce::String current() { return processor().getCurrentPresetName(); }

    OpenEditor open;
    juce::File folder { juce::File::createTempFile ("vorlane-presets") };
};
} // namespace

TEST_F (PresetRowFixture, ListsTheBanksCategoriesAndItsPresetsWithStars)
{
    // Nine categories in all, with "All Sounds" first. AFileThatIsNotAPresetChangesNothing relies
    // on this count of 9 when it checks that no "User" category was added.
    EXPECT_EQ (itemsOf (categoryBox()),
               juce::StringArray ({ "All Sounds", "Luminous Filaments", "Umbral Fibres", "Resonant Vessels",
                                    "Abyssal Merva", "Clustered Strands", "Grand Convergences", "Fractured Gestures",
                                    "Vorlane Realms" }));
    EXPECT_EQ (categoryBox().getText(), "All Sounds");
    // "All Sounds" lists all 32 bank presets. Item IDs start at 1, so ID 1 is item 0, the preset
    // that is current on start-up.
    EXPECT_EQ (presetBox().getNumItems(), 32);
    EXPECT_EQ (presetBox().getItemText (0), whiteStar + " Aurelium Thread");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
    EXPECT_EQ (star().getButtonText(), whiteStar);
}

TEST_F (PresetRowFixture, StepsThroughTheVisiblePresetsWithWrapAround)
{
    struct Step
    {
        const char* button;
        const char* expected;
    };

    // Picking a category applies its first preset straight away, and the steps below start from
    // there.
    choose (categoryBox(), "Umbral Fibres");
    ASSERT_EQ (current(), "Obsidian Veil");

    // "Umbral Fibres" holds four presets in this order: Obsidian Veil, Vesper Canticle, Ashen
    // Impulse, Hollow Overtone. Starting at Obsidian Veil, "<" wraps back to the last one, Hollow
    // Overtone. Four presses of ">" from Obsidian Veil reach Hollow Overtone, and the fifth wraps
    // round to Obsidian Veil again.
    for (const auto& step : { Step { "<", "Hollow Overtone" }, Step { ">", "Obsidian Veil" }, Step { ">", "Vesper Canticle" },
                              Step { ">", "Ashen Impulse" }, Step { ">", "Hollow Overtone" }, Step { ">", "Obsidian Veil" } })
    {
        click (findButton (editor(), step.button));
        EXPECT_EQ (current(), step.expected) << step.button;
        // The box's selection follows each step, and its text carries the star prefix.
        EXPECT_EQ (presetBox().getText(), whiteStar + " " + step.expected);
    }
}

TEST_F (PresetRowFixture, AStepAppliesThePresetsSound)
{
    // bank[1] is the second bank entry. ">" from the start-up preset, bank[0], applies it.
    const auto& bank = processor().getFactoryPresets();
    click (findButton (editor(), ">"));
    EXPECT_EQ (current(), bank[1].name);
    // Stepping applies the preset's stored values to the parameters, not just its name.
    EXPECT_NEAR (open.parameter ("mainDensity"), bank[1].mainDensity, 1.0e-3f);
    EXPECT_TRUE (processor().isCurrentPresetFactory());
}

TEST_F (PresetRowFixture, PickingACategoryPlaysItsFirstPresetOrTheCurrentOneAgain)
{
    // "Grand Convergences" has four presets, with Nearfield Convergence first.
    choose (categoryBox(), "Grand Convergences");
    EXPECT_EQ (current(), "Nearfield Convergence");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
    EXPECT_EQ (presetBox().getNumItems(), 4);

    // "All Sounds" holds the current preset: it is applied again, edits and all undone.
    const auto stored = open.parameter ("mainSpread");
    // Picking 0.1 above 0.5 and 0.9 otherwise keeps the new value at least 0.4 away from the
    // stored one. For example, a stored 0.5 becomes 0.9 and a stored 0.6 becomes 0.1. The later
    // check at a tolerance of 1e-3 therefore cannot pass unless the preset really was applied
    // again.
    open.setParameter ("mainSpread", stored > 0.5f ? 0.1f : 0.9f);
    choose (categoryBox(), "All Sounds");
    EXPECT_EQ (current(), "Nearfield Convergence");
    EXPECT_NEAR (open.parameter ("mainSpread"), stored, 1.0e-3f);
}

TEST_F (PresetRowFixture, TheStarMarksAndUnmarksTheCurrentPreset)
{
    // ">" makes Veyra Canticle current, which is item 1 in "All Sounds".
    click (findButton (editor(), ">"));
    click (star());
    EXPECT_EQ (star().getButtonText(), blackStar);
    EXPECT_EQ (presetBox().getItemText (1), blackStar + " Veyra Canticle");
    EXPECT_EQ (processor().getFavouritePresetNames(), juce::StringArray ("Veyra Canticle"));

    // Favourites keep the bank's order in the list, whatever order they were marked in.
    click (findButton (editor(), "<"));
    // Aurelium Thread, item 0, is marked after Veyra Canticle. Both still appear in bank order,
    // and Radiant Impulse, item 2, stays unmarked.
    click (star());
    EXPECT_EQ (presetBox().getItemText (0), blackStar + " Aurelium Thread");
    EXPECT_EQ (presetBox().getItemText (1), blackStar + " Veyra Canticle");
    EXPECT_EQ (presetBox().getItemText (2), whiteStar + " Radiant Impulse");

    // A second press unmarks Aurelium Thread and leaves only Veyra Canticle among the favourites.
    click (star());
    EXPECT_EQ (star().getButtonText(), whiteStar);
    EXPECT_EQ (presetBox().getItemText (0), whiteStar + " Aurelium Thread");
    EXPECT_EQ (processor().getFavouritePresetNames(), juce::StringArray ("Veyra Canticle"));
}

TEST_F (PresetRowFixture, ResetPlaysTheFirstBankEntryFromACleanEngine)
{
    choose (categoryBox(), "Vorlane Realms");
    // The flag is cleared first, so the check below can only pass if RESET itself sets it.
    processor().engineResetPending = false;

    click (findButton (editor(), "RESET"));
    EXPECT_TRUE (processor().engineResetPending.load());
    EXPECT_EQ (current(), "Aurelium Thread");
    EXPECT_TRUE (processor().isCurrentPresetFactory());
    // RESET also moves the category box to the first bank entry's own category, not back to "All
    // Sounds".
    EXPECT_EQ (categoryBox().getText(), "Luminous Filaments");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
}

TEST_F (PresetRowFixture, InspireAndEvolveChangeTheSoundAndNameItInTheBox)
{
    // Each kind of generated sound keeps its own counter. INSPIRE gives "1", then EVOLVE gives its
    // own "1", and the next INSPIRE gives "2".
    for (const auto& [button, text] : { std::pair ("INSPIRE", "Inspired Vorlane 1"), std::pair ("EVOLVE", "Evolved Vorlane 1"),
                                        std::pair ("INSPIRE", "Inspired Vorlane 2") })
    {
        const auto before = processor().captureCurrentPresetData();
        const auto users = processor().getUserPresets().size();
        click (findButton (editor(), button));

        EXPECT_EQ (presetBox().getText(), text);
        // ID 0 means nothing is selected, because a generated sound is in no list.
        EXPECT_EQ (presetBox().getSelectedId(), 0);
        // Generating never stores a user preset, so the count stays the same.
        EXPECT_EQ (processor().getUserPresets().size(), users);
        const auto after = processor().captureCurrentPresetData();
        // At least one of the four main parameters must have moved.
        EXPECT_TRUE (after.mainDensity != before.mainDensity || after.mainSpread != before.mainSpread
                     || after.mainBrightness != before.mainBrightness || after.mainGesture != before.mainGesture)
            << button;

        // The next timer tick leaves the generated sound's name in the box.
        runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2);
        EXPECT_EQ (presetBox().getText(), text);
    }

    // From no selection, ">" goes to the second visible preset.
    click (findButton (editor(), ">"));
    EXPECT_EQ (current(), "Veyra Canticle");
}

TEST_F (PresetRowFixture, SavingAndLoadingRoundTripASoundThroughAFile)
{
    // The preset extension is added to the chosen name, and the preset takes its name from the
    // file name.
    editor().savePresetAs (folder.getChildFile ("Pad"));
    const auto file = folder.getChildFile ("Pad.adpreset");
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_EQ (current(), "Pad");
    EXPECT_FALSE (processor().isCurrentPresetFactory());
    ASSERT_EQ (processor().getUserPresets().size(), 1u);
    EXPECT_EQ (processor().getUserPresets()[0].preset.category, "User");
    // The first user preset adds a "User" category, taking the count from 9 to 10, and the box
    // switches to it.
    EXPECT_EQ (itemsOf (categoryBox()).size(), 10);
    EXPECT_EQ (categoryBox().getText(), "User");
    EXPECT_EQ (presetBox().getText(), whiteStar + " Pad");

    const auto saved = open.parameter ("mainTension");
    // The same 0.05/0.95 choice as above guarantees the value differs from the saved one before
    // RESET.
    open.setParameter ("mainTension", saved > 0.5f ? 0.05f : 0.95f);
    click (findButton (editor(), "RESET"));

    editor().openPresetFile (file);
    EXPECT_EQ (current(), "Pad");
    EXPECT_NEAR (open.parameter ("mainTension"), saved, 1.0e-3f);
    EXPECT_EQ (processor().getUserPresets().size(), 1u);  // the same file: the same entry
    EXPECT_EQ (categoryBox().getText(), "User");

    // A file chosen with another extension gets the preset extension added.
    editor().savePresetAs (folder.getChildFile ("Pad.txt"));
    EXPECT_TRUE (folder.getChildFile ("Pad.txt.adpreset").existsAsFile());
    // The name is the file name as chosen, before the extension was added, so ".txt" stays in it.
    EXPECT_EQ (current(), "Pad.txt");
}

TEST_F (PresetRowFixture, PresetsThatShareANamePlayTheirOwnSounds)
{
    // Two files holding presets of one name, and one named like a bank entry.
    editor().savePresetAs (folder.getChildFile ("Twin"));
    // Twin is saved with the first value of mainAir, and Twin2 with a value at least 0.4 away from
    // it. Twin2's file is then renamed inside to "Twin", so two files carry one name.
    const auto first = open.parameter ("mainAir");
    open.setParameter ("mainAir", first > 0.5f ? 0.1f : 0.9f);
    const auto second = open.parameter ("mainAir");
    editor().savePresetAs (folder.getChildFile ("Twin2"));
    auto renamed = PresetFileFormat::readFile (folder.getChildFile ("Twin2.adpreset"));
    ASSERT_TRUE (renamed.has_value());
    renamed->name = "Twin";
    ASSERT_TRUE (PresetFileFormat::writeFile (*renamed, folder.getChildFile ("Twin2.adpreset")));
    editor().openPresetFile (folder.getChildFile ("Twin2.adpreset"));

    open.setParameter ("mainAir", 0.5f);
    const auto& bank = processor().getFactoryPresets();
    // auto deduces a value type here, so this is a copy and changing it leaves the bank entry
    // untouched.
    auto twinOfBank = bank[25];
    // The copy keeps the bank entry's name but gets a mainDensity clearly different from it, so
    // the two can be told apart by sound.
    twinOfBank.mainDensity = bank[25].mainDensity > 0.5f ? 0.05f : 0.95f;
    ASSERT_TRUE (PresetFileFormat::writeFile (twinOfBank, folder.getChildFile ("Crystal.adpreset")));
    editor().openPresetFile (folder.getChildFile ("Crystal.adpreset"));

    choose (categoryBox(), "User");
    // A repeated name gets " (2)" in the list, both between two user files and between a user file
    // and a bank entry.
    EXPECT_EQ (itemsOf (presetBox()), juce::StringArray (juce::Array<juce::String> { whiteStar + " Twin", whiteStar + " Twin (2)",
                                                                                     whiteStar + " " + bank[25].name + " (2)" }));

    struct Pick
    {
        const char* category;
        juce::String item;
        const char* parameter;
        float expected;
        bool isFactory;
    };

    // Each pick is checked through the one parameter that tells it from its namesake. isFactory
    // separates the bank entry from the user copy. The last pick shows that "All Sounds" lists
    // user presets under the same " (2)" names.
    for (const auto& pick : { Pick { "User", whiteStar + " Twin (2)", "mainAir", second, false },
                              Pick { "User", whiteStar + " Twin", "mainAir", first, false },
                              Pick { "User", whiteStar + " " + bank[25].name + " (2)", "mainDensity", twinOfBank.mainDensity, false },
                              Pick { "All Sounds", whiteStar + " " + bank[25].name, "mainDensity", bank[25].mainDensity, true },
                              Pick { "All Sounds", whiteStar + " Twin (2)", "mainAir", second, false } })
    {
        choose (categoryBox(), pick.category);
        choose (presetBox(), pick.item);
        EXPECT_NEAR (open.parameter (pick.parameter), pick.expected, 1.0e-3f) << pick.item;
        EXPECT_EQ (processor().isCurrentPresetFactory(), pick.isFactory) << pick.item;

        // The list rebuilt after the pick shows the very item picked, and the arrows step on from it.
        EXPECT_EQ (presetBox().getText(), pick.item);
    }

    // From "Twin (2)" in "All Sounds", "<" reaches "Twin", so the two sit next to each other in
    // that list.
    click (findButton (editor(), "<"));
    EXPECT_EQ (presetBox().getText(), whiteStar + " Twin");
    EXPECT_NEAR (open.parameter ("mainAir"), first, 1.0e-3f);
}

TEST_F (PresetRowFixture, ReplacingAFileUpdatesItsEntryInPlace)
{
    // Each save adds a user preset in the "User" category, in the order saved.
    for (const auto* name : { "Alpha", "Beta", "Gamma" })
        editor().savePresetAs (folder.getChildFile (name));

    // Beta is item 2, so selecting it gives ID 2.
    choose (presetBox(), whiteStar + " Beta");
    open.setParameter ("mainDensity", 0.91f);
    // What the question's Replace leads to.
    ASSERT_TRUE (PresetBrowser (processor(), categoryBox(), presetBox(), star()).savePresetFile (folder.getChildFile ("Beta.adpreset")).succeeded);

    EXPECT_EQ (itemsOf (presetBox()), juce::StringArray (juce::Array<juce::String> { whiteStar + " Alpha", whiteStar + " Beta", whiteStar + " Gamma" }));
    // Saving over the file keeps the entry in its place and selected, with no new entry added.
    EXPECT_EQ (presetBox().getSelectedId(), 2);
    ASSERT_EQ (processor().getUserPresets().size(), 3u);
    // Index 1 is Beta's entry, now holding the value that was current at save time.
    EXPECT_NEAR (processor().getUserPresets()[1].preset.mainDensity, 0.91f, 1.0e-3f);

    open.setParameter ("mainDensity", 0.2f);
    // Leaving Beta and picking it again applies the stored preset, which undoes the 0.2 set just
    // before.
    choose (presetBox(), whiteStar + " Alpha");
    choose (presetBox(), whiteStar + " Beta");
    EXPECT_NEAR (open.parameter ("mainDensity"), 0.91f, 1.0e-3f);
}

TEST (PresetRowAfterARestart, ShowsTheSavedPresetsAndFavouritesAgain)
{
    // The window is held by pointer so that it can be destroyed and built again partway through,
    // as a host restart would do.
    auto window = std::make_unique<OpenEditor>();
    // The lambdas capture the pointer by reference, so after it is replaced they reach the new
    // editor.
    auto box = [&window] (const char* title) -> juce::ComboBox& { return findTitled<juce::ComboBox> (*window->editor, title); };
    auto star = [&window]() -> juce::TextButton& { return findTitled<juce::TextButton> (*window->editor, "Favourite"); };
    auto choose = [] (juce::ComboBox& b, const juce::String& text)
    {
        const auto index = PresetRowFixture::itemsOf (b).indexOf (text);
        ASSERT_GE (index, 0) << text;
        b.setSelectedItemIndex (index, juce::sendNotificationSync);
    };

    // This test writes to the real presets folder and favourites, not the fixture's temporary
    // folder, so the new window can read them back.
    ASSERT_TRUE (PresetBrowser::getPresetsFolder().createDirectory());
    window->setParameter ("mainDensity", 0.321f);
    window->editor->savePresetAs (PresetBrowser::getPresetsFolder().getChildFile ("Night Bed"));
    click (star());
    choose (box ("CATEGORY"), "All Sounds");
    choose (box ("PRESET"), whiteStar + " Veyra Canticle");
    // Now two favourites exist: the user preset Night Bed and the bank preset Veyra Canticle.
    click (star());

    // The host quits and starts again: a new processor and window on the same home.
    window.reset();
    window = std::make_unique<OpenEditor>();

    EXPECT_TRUE (PresetRowFixture::itemsOf (box ("CATEGORY")).contains ("User"));
    choose (box ("CATEGORY"), "User");
    EXPECT_EQ (PresetRowFixture::itemsOf (box ("PRESET")), juce::StringArray (blackStar + " Night Bed"));
    // The new processor starts with Night Bed current, with its saved mainDensity of 0.321.
    EXPECT_EQ (window->processor.getCurrentPresetName(), "Night Bed");
    EXPECT_NEAR (window->parameter ("mainDensity"), 0.321f, 1.0e-3f);
    EXPECT_EQ (star().getButtonText(), blackStar);

    choose (box ("CATEGORY"), "All Sounds");
    // The favourite mark on Veyra Canticle survived the restart, and Radiant Impulse, next to it,
    // is still unmarked.
    EXPECT_EQ (box ("PRESET").getItemText (1), blackStar + " Veyra Canticle");
    EXPECT_EQ (box ("PRESET").getItemText (2), whiteStar + " Radiant Impulse");
}

TEST_F (PresetRowFixture, OpeningAListReadsTheFolderAndTheFavouritesAgain)
{
    ASSERT_TRUE (PresetBrowser::getPresetsFolder().createDirectory());
    // A default preset with only a name set is still a readable file.
    PresetData dropped;
    dropped.name = "Dropped In";
    ASSERT_TRUE (PresetFileFormat::writeFile (dropped, PresetBrowser::getPresetsFolder().getChildFile ("dropped.adpreset")));
    PresetBrowser::getPresetsFolder().getChildFile ("broken.adpreset").replaceWithText ("not a preset");

    // Another instance stars a preset.
    VorlaneMervaAudioProcessor other;
    // Only the other processor is told about the favourite. The open window learns of it only when
    // its list is opened.
    other.setFavourite ("Aurelium Thread", true);

    // Until the list is opened again, the window shows neither the new file nor the other
    // instance's favourite.
    EXPECT_FALSE (itemsOf (categoryBox()).contains ("User"));
    EXPECT_EQ (presetBox().getItemText (0), whiteStar + " Aurelium Thread");

    PresetBrowser (processor(), categoryBox(), presetBox(), star()).listOpening();
    EXPECT_TRUE (itemsOf (categoryBox()).contains ("User"));
    EXPECT_EQ (presetBox().getItemText (0), blackStar + " Aurelium Thread");
    EXPECT_EQ (star().getButtonText(), blackStar);
    // The valid file appears, while the broken one is left out of the list.
    EXPECT_TRUE (itemsOf (presetBox()).contains (whiteStar + " Dropped In"));

    // The file that could not be read is named in the list's tooltip.
    EXPECT_TRUE (presetBox().getTooltip().contains ("broken.adpreset")) << presetBox().getTooltip();
    PresetBrowser::getPresetsFolder().getChildFile ("broken.adpreset").deleteFile();
    PresetBrowser (processor(), categoryBox(), presetBox(), star()).listOpening();
    // Once the unreadable file is gone, another listOpening clears the tooltip.
    EXPECT_TRUE (presetBox().getTooltip().isEmpty());
}

TEST_F (PresetRowFixture, AFileNamedOnlyByTheExtensionSavesTheFallbackName)
{
    // The file name has nothing before the extension, so the preset falls back to a default name.
    // No second extension is added.
    editor().savePresetAs (folder.getChildFile (".adpreset"));
    EXPECT_EQ (current(), "Vorlane User Preset");
    EXPECT_EQ (PresetFileFormat::readFile (folder.getChildFile (".adpreset"))->name, "Vorlane User Preset");
    EXPECT_EQ (presetBox().getText(), whiteStar + " Vorlane User Preset");
}

TEST_F (PresetRowFixture, AFileThatIsNotAPresetChangesNothing)
{
    // A snapshot of the state before any of the failed loads, compared at the end.
    const auto before = processor().captureCurrentPresetData();
    const auto beforeParameters = open.parameter ("mainDensity");

    struct Case
    {
        const char* name;
        const char* contents;
    };

    // Three kinds of unreadable content: an empty file, plain text, and an XML declaration with no
    // element after it.
    for (const auto& c : { Case { "empty.adpreset", "" }, Case { "text.adpreset", "not a preset at all" },
                           Case { "declaration-only.adpreset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" } })
    {
        const auto file = folder.getChildFile (c.name);
        file.replaceWithText (c.contents);

        PresetBrowser browser (processor(), categoryBox(), presetBox(), star());
        const auto result = browser.loadPresetFile (file);
        EXPECT_FALSE (result.succeeded) << c.name;
        // Every failure message names the file that was tried.
        EXPECT_TRUE (result.message.contains (c.name)) << result.message;
    }

    // A file that does not exist fails in the same way.
    const auto missing = PresetBrowser (processor(), categoryBox(), presetBox(), star())
                             .loadPresetFile (folder.getChildFile ("nowhere.adpreset"));
    EXPECT_FALSE (missing.succeeded);

    EXPECT_EQ (current(), before.name);
    EXPECT_EQ (open.parameter ("mainDensity"), beforeParameters);
    EXPECT_TRUE (processor().getUserPresets().empty());
    // Still 9 categories, meaning no "User" category was created.
    EXPECT_EQ (itemsOf (categoryBox()).size(), 9);
}

TEST_F (PresetRowFixture, AFailedSaveChangesNothingAndLeavesTheOldFile)
{
    const auto existing = folder.getChildFile ("Kept.adpreset");
    existing.replaceWithText ("<VorlaneMervaPreset name=\"Kept\"/>");
    folder.getChildFile ("Folder.adpreset").createDirectory();

    PresetBrowser browser (processor(), categoryBox(), presetBox(), star());

    // One target is a directory carrying the preset extension, and the other lies under folders
    // that do not exist. Both must fail.
    for (const auto& target : { folder.getChildFile ("Folder.adpreset"), folder.getChildFile ("no/such/folder/X.adpreset") })
    {
        const auto result = browser.savePresetFile (target);
        EXPECT_FALSE (result.succeeded) << target.getFullPathName();
        EXPECT_TRUE (result.message.contains (target.getFileName())) << result.message;
    }

    EXPECT_EQ (current(), "Aurelium Thread");
    EXPECT_TRUE (processor().getUserPresets().empty());
    // The existing file is byte-for-byte unchanged after the failed saves.
    EXPECT_EQ (existing.loadFileAsString(), "<VorlaneMervaPreset name=\"Kept\"/>");

    // A good save replaces a file whole.
    ASSERT_TRUE (browser.savePresetFile (existing).succeeded);
    // The saved name comes from the file name, not from the current preset "Aurelium Thread". The
    // parameter data is written in full and replaces the old one-attribute contents.
    EXPECT_EQ (PresetFileFormat::readFile (existing)->name, "Kept");
    EXPECT_TRUE (existing.loadFileAsString().contains ("mainDensity"));
}

TEST_F (PresetRowFixture, SuggestsASafeFileNameInThePresetsFolder)
{
    auto preset = processor().captureCurrentPresetData();

    // "/", ":" and "?" are dropped while spaces and dots stay. "Pad/One: two?" becomes "PadOne
    // two", and "../../etc" becomes "....etc", which stays inside the presets folder. An empty
    // name falls back to "Vorlane Merva Preset".
    for (const auto& [name, file] : { std::pair ("Pad/One: two?", "PadOne two.adpreset"), std::pair ("", "Vorlane Merva Preset.adpreset"),
                                      std::pair ("../../etc", "....etc.adpreset") })
    {
        preset.name = name;
        processor().applyPresetData (preset);
        const auto suggested = PresetBrowser (processor(), categoryBox(), presetBox(), star()).getSuggestedSaveFile();
        EXPECT_EQ (suggested.getParentDirectory(), PresetBrowser::getPresetsFolder()) << name;
        EXPECT_EQ (suggested.getFileName(), file) << name;
    }

    // The presets folder sits at a fixed path suffix under the user's home.
    EXPECT_TRUE (PresetBrowser::getPresetsFolder().getFullPathName().endsWith ("Dovik Audio/Vorlane Merva/Presets"));
}

TEST_F (PresetRowFixture, ShowsAPresetRestoredByTheHostWithinATimerTick)
{
    // A state saved with "Veyra Canticle" current.
    click (findButton (editor(), ">"));
    juce::MemoryBlock state;
    processor().getStateInformation (state);
    click (findButton (editor(), "RESET"));

    // The editor is not told about the restore directly. It must pick up the change on its refresh
    // timer, so the loop runs for two intervals plus a margin.
    processor().setStateInformation (state.getData(), (int) state.getSize());
    runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2 + 20);
    EXPECT_EQ (presetBox().getText(), whiteStar + " Veyra Canticle");

    // A preset that no list holds is shown by name, with nothing selected.
    processor().changeProgramName (0, "Ghost Pad");
    runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2 + 20);
    EXPECT_EQ (presetBox().getText(), "Ghost Pad");
    // The bare name is shown with no star prefix.
    EXPECT_EQ (presetBox().getSelectedId(), 0);

    // Picking a category still plays one of its presets.
    choose (categoryBox(), "Umbral Fibres");
    EXPECT_EQ (current(), "Obsidian Veil");
}

TEST_F (PresetRowFixture, WithOneVisiblePresetTheArrowsDoNothing)
{
    // The first save creates "User" with Solo as its only preset, and the row switches to that
    // category.
    editor().savePresetAs (folder.getChildFile ("Solo"));
    ASSERT_EQ (categoryBox().getText(), "User");
    open.setParameter ("mainDensity", 0.123f);

    click (findButton (editor(), ">"));
    click (findButton (editor(), "<"));
    EXPECT_EQ (current(), "Solo");
    // The edit survives both arrows, so a single visible preset is not applied again.
    EXPECT_NEAR (open.parameter ("mainDensity"), 0.123f, 1.0e-3f);
}
