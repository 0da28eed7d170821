/*
 * Exercises the alerts and file dialogs the editor opens around loading and saving presets. They
 * are real windows, so each test is skipped without a display. The fixture creates the editor only
 * after that check, and tears it down before deleting the temporary folder. Alerts are reached
 * through editor().getFileDialogs().getOpenAlert() and answered with triggerButtonClick, and a
 * short message-loop run follows so the answer's callback can finish. The file-chooser tests run
 * only when JUCE's own dialog is used instead of the desktop's, because they reach into its
 * FileBrowserComponent.
 */
#include "EditorTestSupport.h"

#include <editor/PresetBrowser.h>
#include <presets/PresetFileFormat.h>

using namespace editor_testing;

namespace
{
// Dialogs and alerts are windows of their own: these tests need the display
// that the test command provides.
struct DialogFixture : ::testing::Test
{
    void SetUp() override
    {
        // A skip here still runs TearDown. open is then empty, and the folder was never created.
        if (! hasDisplay())
            GTEST_SKIP() << "no display (the test command runs the suite under Xvfb)";

        folder.createDirectory();
        open = std::make_unique<OpenEditor>();
    }

    void TearDown() override
    {
        // The editor goes first, and the message loop then runs briefly so queued messages from
        // its dialogs are handled before the next step.
        open.reset();
        runMessageLoop (20);
        folder.deleteRecursively();
    }

    VorlaneMervaAudioProcessorEditor& editor() { return *open->editor; }

    // In JUCE, index 0 is the most recently shown, topmost modal component, and nullptr is
    // returned when none is open.
    static juce::Component* modalComponent()
    {
        auto* manager = juce::ModalComponentManager::getInstance();
        return manager->getNumModalComponents() > 0 ? manager->getModalComponent (0) : nullptr;
    }

    static int numModalComponents() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    std::unique_ptr<OpenEditor> open;
    juce::File folder { juce::File::createTempFile ("vorlane-dialogs") };
};
} // namespace

TEST_F (DialogFixture, AnUnreadableFileSaysSoAndChangesNothing)
{
    const auto file = folder.getChildFile ("garbage.adpreset");
    // The content starts with control bytes, so it cannot be read as a preset.
    file.replaceWithText ("\x01\x02 not xml");

    editor().openPresetFile (file);
    auto* alert = editor().getFileDialogs().getOpenAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("garbage.adpreset")) << alert->getDescription();
    // The failed load leaves the start-up preset current and adds no user preset.
    EXPECT_EQ (open->processor.getCurrentPresetName(), "Aurelium Thread");
    EXPECT_TRUE (open->processor.getUserPresets().empty());

    alert->triggerButtonClick ("OK");
    // Closing the alert happens through the message loop, so the loop must run before the editor
    // stops reporting it.
    runMessageLoop (50);
    EXPECT_EQ (editor().getFileDialogs().getOpenAlert(), nullptr);
}

TEST_F (DialogFixture, AFailedSaveSaysSo)
{
    // A directory with the target's file name makes the save look like a replacement and then
    // fail.
    folder.getChildFile ("Taken.adpreset").createDirectory();
    editor().savePresetAs (folder.getChildFile ("Taken"));

    // The folder is "there": first the question, then the failure.
    auto* question = editor().getFileDialogs().getOpenAlert();
    ASSERT_NE (question, nullptr);
    question->triggerButtonClick ("Replace");
    runMessageLoop (50);

    auto* problem = editor().getFileDialogs().getOpenAlert();
    ASSERT_NE (problem, nullptr);
    // The failure comes as a second alert, after the replace question, and still no user preset is
    // stored.
    EXPECT_TRUE (problem->getDescription().contains ("could not be saved")) << problem->getDescription();
    EXPECT_TRUE (open->processor.getUserPresets().empty());
}

TEST_F (DialogFixture, AsksBeforeReplacingAFile)
{
    const auto file = folder.getChildFile ("Pad.adpreset");
    file.replaceWithText ("<VorlaneMervaPreset name=\"Old\"/>");

    // The user typed "Pad": the extension makes it an existing file.
    editor().savePresetAs (folder.getChildFile ("Pad"));
    auto* question = editor().getFileDialogs().getOpenAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_TRUE (question->getDescription().contains ("Pad.adpreset"));

    question->triggerButtonClick ("Cancel");
    runMessageLoop (50);
    // Cancel leaves the old contents in place and stores nothing.
    EXPECT_EQ (file.loadFileAsString(), "<VorlaneMervaPreset name=\"Old\"/>");
    EXPECT_TRUE (open->processor.getUserPresets().empty());

    editor().savePresetAs (folder.getChildFile ("Pad"));
    editor().getFileDialogs().getOpenAlert()->triggerButtonClick ("Replace");
    runMessageLoop (50);
    // After Replace, the file holds the new preset, named from the file name, and that preset
    // becomes current.
    EXPECT_EQ (PresetFileFormat::readFile (file)->name, "Pad");
    EXPECT_EQ (open->processor.getCurrentPresetName(), "Pad");
}

TEST_F (DialogFixture, LoadGoesThroughTheFileDialog)
{
    // The desktop's own dialog cannot be driven from here, so only JUCE's built-in one is tested.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is installed";

    editor().savePresetAs (folder.getChildFile ("Chosen"));
    click (findButton (editor(), "RESET"));

    click (findButton (editor(), "LOAD"));
    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modalComponent());
    ASSERT_NE (dialog, nullptr);
    // The dialog's name is its title, so it shows which action opened it.
    EXPECT_EQ (dialog->getName(), "Load Vorlane Merva preset");

    // A second LOAD or a SAVE while it is open opens nothing more.
    click (findButton (editor(), "LOAD"));
    click (findButton (editor(), "SAVE"));
    // Only one dialog can be open at a time, so the extra clicks are ignored.
    EXPECT_EQ (numModalComponents(), 1);

    auto* browser = findChild<juce::FileBrowserComponent> (*dialog, [] (auto&) { return true; });
    ASSERT_NE (browser, nullptr);
    // The browser is pointed at the test folder and given the file name, the way a user would pick
    // it, with time to take the change before "Open" is pressed.
    browser->setRoot (folder);
    browser->setFileName ("Chosen.adpreset");
    runMessageLoop (100);
    click (findButton (*dialog, "Open"));
    runMessageLoopUntil ([] { return numModalComponents() == 0; });

    EXPECT_EQ (numModalComponents(), 0);
    EXPECT_EQ (open->processor.getCurrentPresetName(), "Chosen");
    // Loading the file that was just saved reuses its entry rather than adding a second one.
    EXPECT_EQ (open->processor.getUserPresets().size(), 1u);  // the file saved and loaded is one entry
}

TEST_F (DialogFixture, SaveMakesThePresetsFolderAndStartsThere)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the desktop's own file dialog is installed";

    const auto presets = PresetBrowser::getPresetsFolder();
    // The real presets folder is removed first, so the check below shows that SAVE creates it.
    presets.deleteRecursively();

    click (findButton (editor(), "SAVE"));
    EXPECT_TRUE (presets.isDirectory());

    auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (modalComponent());
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Vorlane Merva preset");
    auto* browser = findChild<juce::FileBrowserComponent> (*dialog, [] (auto&) { return true; });
    ASSERT_NE (browser, nullptr);
    // The dialog opens in the presets folder.
    EXPECT_EQ (browser->getRoot(), presets);
}

TEST_F (DialogFixture, ClosingTheWindowWithADialogOpenIsSafe)
{
    // The file dialog.
    click (findButton (editor(), "LOAD"));
    // Destroying the editor while the dialog is open must close that dialog too.
    EXPECT_EQ (numModalComponents(), 1);
    open.reset();
    runMessageLoopUntil ([] { return numModalComponents() == 0; });
    EXPECT_EQ (numModalComponents(), 0);

    // The question before replacing a file.
    open = std::make_unique<OpenEditor>();
    const auto file = folder.getChildFile ("Pad.adpreset");
    file.replaceWithText ("<VorlaneMervaPreset name=\"Old\"/>");
    // The full file name is given, so it resolves straight to the existing file and the replace
    // question appears.
    editor().savePresetAs (file);
    ASSERT_NE (editor().getFileDialogs().getOpenAlert(), nullptr);
    open.reset();
    runMessageLoopUntil ([] { return numModalComponents() == 0; });
    EXPECT_EQ (numModalComponents(), 0);
    // Closing the window instead of answering the question leaves the old file untouched.
    EXPECT_EQ (file.loadFileAsString(), "<VorlaneMervaPreset name=\"Old\"/>");
}

TEST_F (DialogFixture, ClosingTheWindowWithAListOpenIsSafe)
{
    // The popup list needs the editor on the desktop and in front. The wait gives the window time
    // to appear.
    editor().addToDesktop (0);
    editor().setVisible (true);
    editor().toFront (true);
    runMessageLoop (200);

    findTitled<juce::ComboBox> (editor(), "PRESET").showPopup();
    // The open list is a desktop window of its own, next to the editor, so the count reaches at
    // least 2.
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::Desktop::getInstance().getNumComponents() >= 2; }));

    open.reset();
    // runMessageLoopUntil reports whether the condition came true, and here it must. No desktop
    // window may outlive the editor.
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
}
