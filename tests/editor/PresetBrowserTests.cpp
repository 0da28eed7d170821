#include "EditorTestSupport.h"

#include <editor/PresetBrowser.h>
#include <presets/PresetFileFormat.h>

using namespace editor_testing;

namespace
{
const juce::String whiteStar (juce::CharPointer_UTF8 ("\xe2\x98\x86"));
const juce::String blackStar (juce::CharPointer_UTF8 ("\xe2\x98\x85"));

// A window on a processor, with its preset row at hand, and a folder for files.
struct PresetRowFixture : ::testing::Test
{
    PresetRowFixture() { folder.createDirectory(); }
    ~PresetRowFixture() override { folder.deleteRecursively(); }

    VorlaneMervaAudioProcessorEditor& editor() { return *open.editor; }
    VorlaneMervaAudioProcessor& processor() { return open.processor; }
    juce::ComboBox& categoryBox() { return findTitled<juce::ComboBox> (editor(), "CATEGORY"); }
    juce::ComboBox& presetBox() { return findTitled<juce::ComboBox> (editor(), "PRESET"); }
    juce::TextButton& star() { return findTitled<juce::TextButton> (editor(), "Favourite"); }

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
        const auto index = itemsOf (box).indexOf (text);
        ASSERT_GE (index, 0) << text;
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
    }

    juce::String current() { return processor().getCurrentPresetName(); }

    OpenEditor open;
    juce::File folder { juce::File::createTempFile ("vorlane-presets") };
};
} // namespace

TEST_F (PresetRowFixture, ListsTheBanksCategoriesAndItsPresetsWithStars)
{
    EXPECT_EQ (itemsOf (categoryBox()),
               juce::StringArray ({ "All Sounds", "Luminous Filaments", "Umbral Fibres", "Resonant Vessels",
                                    "Abyssal Merva", "Clustered Strands", "Grand Convergences", "Fractured Gestures",
                                    "Vorlane Realms" }));
    EXPECT_EQ (categoryBox().getText(), "All Sounds");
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

    choose (categoryBox(), "Umbral Fibres");
    ASSERT_EQ (current(), "Obsidian Veil");

    for (const auto& step : { Step { "<", "Hollow Overtone" }, Step { ">", "Obsidian Veil" }, Step { ">", "Vesper Canticle" },
                              Step { ">", "Ashen Impulse" }, Step { ">", "Hollow Overtone" }, Step { ">", "Obsidian Veil" } })
    {
        click (findButton (editor(), step.button));
        EXPECT_EQ (current(), step.expected) << step.button;
        EXPECT_EQ (presetBox().getText(), whiteStar + " " + step.expected);
    }
}

TEST_F (PresetRowFixture, AStepAppliesThePresetsSound)
{
    const auto& bank = processor().getFactoryPresets();
    click (findButton (editor(), ">"));
    EXPECT_EQ (current(), bank[1].name);
    EXPECT_NEAR (open.parameter ("mainDensity"), bank[1].mainDensity, 1.0e-3f);
    EXPECT_TRUE (processor().isCurrentPresetFactory());
}

TEST_F (PresetRowFixture, PickingACategoryPlaysItsFirstPresetOrTheCurrentOneAgain)
{
    choose (categoryBox(), "Grand Convergences");
    EXPECT_EQ (current(), "Nearfield Convergence");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
    EXPECT_EQ (presetBox().getNumItems(), 4);

    // "All Sounds" holds the current preset: it is applied again, edits and all undone.
    const auto stored = open.parameter ("mainSpread");
    open.setParameter ("mainSpread", stored > 0.5f ? 0.1f : 0.9f);
    choose (categoryBox(), "All Sounds");
    EXPECT_EQ (current(), "Nearfield Convergence");
    EXPECT_NEAR (open.parameter ("mainSpread"), stored, 1.0e-3f);
}

TEST_F (PresetRowFixture, TheStarMarksAndUnmarksTheCurrentPreset)
{
    click (findButton (editor(), ">"));
    click (star());
    EXPECT_EQ (star().getButtonText(), blackStar);
    EXPECT_EQ (presetBox().getItemText (1), blackStar + " Veyra Canticle");
    EXPECT_EQ (processor().getFavouritePresetNames(), juce::StringArray ("Veyra Canticle"));

    // Favourites keep the bank's order in the list, whatever order they were marked in.
    click (findButton (editor(), "<"));
    click (star());
    EXPECT_EQ (presetBox().getItemText (0), blackStar + " Aurelium Thread");
    EXPECT_EQ (presetBox().getItemText (1), blackStar + " Veyra Canticle");
    EXPECT_EQ (presetBox().getItemText (2), whiteStar + " Radiant Impulse");

    click (star());
    EXPECT_EQ (star().getButtonText(), whiteStar);
    EXPECT_EQ (presetBox().getItemText (0), whiteStar + " Aurelium Thread");
    EXPECT_EQ (processor().getFavouritePresetNames(), juce::StringArray ("Veyra Canticle"));
}

TEST_F (PresetRowFixture, ResetPlaysTheFirstBankEntryFromACleanEngine)
{
    choose (categoryBox(), "Vorlane Realms");
    processor().engineResetPending = false;

    click (findButton (editor(), "RESET"));
    EXPECT_TRUE (processor().engineResetPending.load());
    EXPECT_EQ (current(), "Aurelium Thread");
    EXPECT_TRUE (processor().isCurrentPresetFactory());
    EXPECT_EQ (categoryBox().getText(), "Luminous Filaments");
    EXPECT_EQ (presetBox().getSelectedId(), 1);
}

TEST_F (PresetRowFixture, InspireAndEvolveChangeTheSoundAndNameItInTheBox)
{
    for (const auto& [button, text] : { std::pair ("INSPIRE", "Inspired Ensemble"), std::pair ("EVOLVE", "Evolved Ensemble") })
    {
        const auto before = processor().captureCurrentPresetData();
        const auto users = processor().getUserPresets().size();
        click (findButton (editor(), button));

        EXPECT_EQ (presetBox().getText(), text);
        EXPECT_EQ (presetBox().getSelectedId(), 0);
        EXPECT_EQ (processor().getUserPresets().size(), users);
        const auto after = processor().captureCurrentPresetData();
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
    editor().savePresetAs (folder.getChildFile ("Pad"));
    const auto file = folder.getChildFile ("Pad.adpreset");
    ASSERT_TRUE (file.existsAsFile());

    EXPECT_EQ (current(), "Pad");
    EXPECT_FALSE (processor().isCurrentPresetFactory());
    ASSERT_EQ (processor().getUserPresets().size(), 1u);
    EXPECT_EQ (processor().getUserPresets()[0].category, "User");
    EXPECT_EQ (itemsOf (categoryBox()).size(), 10);
    EXPECT_EQ (categoryBox().getText(), "User");
    EXPECT_EQ (presetBox().getText(), whiteStar + " Pad");

    const auto saved = open.parameter ("mainTension");
    open.setParameter ("mainTension", saved > 0.5f ? 0.05f : 0.95f);
    click (findButton (editor(), "RESET"));

    editor().openPresetFile (file);
    EXPECT_EQ (current(), "Pad");
    EXPECT_NEAR (open.parameter ("mainTension"), saved, 1.0e-3f);
    EXPECT_EQ (processor().getUserPresets().size(), 2u);
    EXPECT_EQ (categoryBox().getText(), "User");

    // A file chosen with another extension gets the preset extension added.
    editor().savePresetAs (folder.getChildFile ("Pad.txt"));
    EXPECT_TRUE (folder.getChildFile ("Pad.txt.adpreset").existsAsFile());
    EXPECT_EQ (current(), "Pad.txt");
}

TEST_F (PresetRowFixture, TwoPresetsOfOneNamePlayTheFirst)
{
    editor().savePresetAs (folder.getChildFile ("Twin"));
    const auto first = open.parameter ("mainAir");
    open.setParameter ("mainAir", first > 0.5f ? 0.1f : 0.9f);
    PresetBrowser (processor(), categoryBox(), presetBox(), star()).savePresetFile (folder.getChildFile ("Twin2.adpreset"));

    auto second = PresetFileFormat::readFile (folder.getChildFile ("Twin2.adpreset"));
    ASSERT_TRUE (second.has_value());
    second->name = "Twin";
    processor().addUserPreset (*second);
    editor().refreshPresetControls();
    choose (categoryBox(), "User");

    const auto items = itemsOf (presetBox());
    EXPECT_EQ (items.indexOf (whiteStar + " Twin"), 0);
    EXPECT_EQ (items.indexOf (whiteStar + " Twin", false, 1), 2);

    presetBox().setSelectedId (3, juce::sendNotificationSync);
    EXPECT_NEAR (open.parameter ("mainAir"), first, 1.0e-3f);
}

TEST_F (PresetRowFixture, AFileThatIsNotAPresetChangesNothing)
{
    const auto before = processor().captureCurrentPresetData();
    const auto beforeParameters = open.parameter ("mainDensity");

    struct Case
    {
        const char* name;
        const char* contents;
    };

    for (const auto& c : { Case { "empty.adpreset", "" }, Case { "text.adpreset", "not a preset at all" },
                           Case { "declaration-only.adpreset", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" } })
    {
        const auto file = folder.getChildFile (c.name);
        file.replaceWithText (c.contents);

        PresetBrowser browser (processor(), categoryBox(), presetBox(), star());
        const auto result = browser.loadPresetFile (file);
        EXPECT_FALSE (result.succeeded) << c.name;
        EXPECT_TRUE (result.message.contains (c.name)) << result.message;
    }

    const auto missing = PresetBrowser (processor(), categoryBox(), presetBox(), star())
                             .loadPresetFile (folder.getChildFile ("nowhere.adpreset"));
    EXPECT_FALSE (missing.succeeded);

    EXPECT_EQ (current(), before.name);
    EXPECT_EQ (open.parameter ("mainDensity"), beforeParameters);
    EXPECT_TRUE (processor().getUserPresets().empty());
    EXPECT_EQ (itemsOf (categoryBox()).size(), 9);
}

TEST_F (PresetRowFixture, AFailedSaveChangesNothingAndLeavesTheOldFile)
{
    const auto existing = folder.getChildFile ("Kept.adpreset");
    existing.replaceWithText ("<VorlaneMervaPreset name=\"Kept\"/>");
    folder.getChildFile ("Folder.adpreset").createDirectory();

    PresetBrowser browser (processor(), categoryBox(), presetBox(), star());

    for (const auto& target : { folder.getChildFile ("Folder.adpreset"), folder.getChildFile ("no/such/folder/X.adpreset") })
    {
        const auto result = browser.savePresetFile (target);
        EXPECT_FALSE (result.succeeded) << target.getFullPathName();
        EXPECT_TRUE (result.message.contains (target.getFileName())) << result.message;
    }

    EXPECT_EQ (current(), "Aurelium Thread");
    EXPECT_TRUE (processor().getUserPresets().empty());
    EXPECT_EQ (existing.loadFileAsString(), "<VorlaneMervaPreset name=\"Kept\"/>");

    // A good save replaces a file whole.
    ASSERT_TRUE (browser.savePresetFile (existing).succeeded);
    EXPECT_EQ (PresetFileFormat::readFile (existing)->name, "Kept");
    EXPECT_TRUE (existing.loadFileAsString().contains ("mainDensity"));
}

TEST_F (PresetRowFixture, SuggestsASafeFileNameInThePresetsFolder)
{
    auto preset = processor().captureCurrentPresetData();

    for (const auto& [name, file] : { std::pair ("Pad/One: two?", "PadOne two.adpreset"), std::pair ("", "Vorlane Merva Preset.adpreset"),
                                      std::pair ("../../etc", "....etc.adpreset") })
    {
        preset.name = name;
        processor().applyPresetData (preset);
        const auto suggested = PresetBrowser (processor(), categoryBox(), presetBox(), star()).getSuggestedSaveFile();
        EXPECT_EQ (suggested.getParentDirectory(), PresetBrowser::getPresetsFolder()) << name;
        EXPECT_EQ (suggested.getFileName(), file) << name;
    }

    EXPECT_TRUE (PresetBrowser::getPresetsFolder().getFullPathName().endsWith ("Dovik Audio/Vorlane Merva/Presets"));
}

TEST_F (PresetRowFixture, ShowsAPresetRestoredByTheHostWithinATimerTick)
{
    // A state saved with "Veyra Canticle" current.
    click (findButton (editor(), ">"));
    juce::MemoryBlock state;
    processor().getStateInformation (state);
    click (findButton (editor(), "RESET"));

    processor().setStateInformation (state.getData(), (int) state.getSize());
    runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2 + 20);
    EXPECT_EQ (presetBox().getText(), whiteStar + " Veyra Canticle");

    // A preset that no list holds is shown by name, with nothing selected.
    processor().changeProgramName (0, "Ghost Pad");
    runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2 + 20);
    EXPECT_EQ (presetBox().getText(), "Ghost Pad");
    EXPECT_EQ (presetBox().getSelectedId(), 0);

    // Picking a category still plays one of its presets.
    choose (categoryBox(), "Umbral Fibres");
    EXPECT_EQ (current(), "Obsidian Veil");
}

TEST_F (PresetRowFixture, WithOneVisiblePresetTheArrowsDoNothing)
{
    editor().savePresetAs (folder.getChildFile ("Solo"));
    ASSERT_EQ (categoryBox().getText(), "User");
    open.setParameter ("mainDensity", 0.123f);

    click (findButton (editor(), ">"));
    click (findButton (editor(), "<"));
    EXPECT_EQ (current(), "Solo");
    EXPECT_NEAR (open.parameter ("mainDensity"), 0.123f, 1.0e-3f);
}
