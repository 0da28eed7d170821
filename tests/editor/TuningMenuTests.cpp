// The window's context menu and its tuning actions: where a right-click opens
// it, what it offers, and what loading a scale shows.

#include "EditorTestSupport.h"

using namespace editor_testing;

namespace
{
// Builds a synthetic single right-button press at a position. The component is both the event's
// target and its source, and the press time and position are also used as the mouse-down ones. No
// drag is reported.
juce::MouseEvent rightClickAt (juce::Component& component, juce::Point<float> position)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys::rightButtonModifier,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false);
}

// opensContextMenuAt takes a point in the editor's coordinates, so a child's centre is converted
// into them first.
juce::Point<int> centreOf (juce::Component& editor, juce::Component& child)
{
    return editor.getLocalPoint (&child, child.getLocalBounds().getCentre());
}

struct TuningMenuFixture : ::testing::Test
{
    // Menus are dismissed before the editor is destroyed, and the folder is removed last, after
    // the message loop has had a moment.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        open.reset();
        runMessageLoop (20);
        folder.deleteRecursively();
    }

    VorlaneMervaAudioProcessorEditor& editor() { return *open->editor; }

    // The subtitle has no text or title of its own to find it by, so it is taken as the child that
    // comes right after the title in the editor's child order. If anything else sits there, the
    // cast gives null.
    juce::Label& subtitle()
    {
        // Added right after the title.
        auto& children = editor().getChildren();
        return *dynamic_cast<juce::Label*> (children[children.indexOf (&title()) + 1]);
    }

    // The title is the label whose text is the product name.
    juce::Label& title()
    {
        return *findChild<juce::Label> (editor(), [] (juce::Label& l) { return l.getText() == "Vorlane Merva"; });
    }

    juce::File writeFile (const juce::String& name, const juce::String& text)
    {
        // The folder is created on first use, because the fixture does not create it.
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    }

    // The editor is built when the fixture is constructed, before any display check. Tests that
    // need a real window therefore check for a display themselves.
    std::unique_ptr<OpenEditor> open = std::make_unique<OpenEditor>();
    juce::File folder { juce::File::createTempFile ("vorlane-tunings") };
};

// A complete scale file whose description line is "Just major scale". The tests expect that line
// to appear as the window's subtitle.
const char* const justMajor = "! just.scl\nJust major scale\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
} // namespace

TEST_F (TuningMenuFixture, OffersLoadingAScaleAMappingAndTheStandardTuning)
{
    // The menu's top level holds exactly one entry, "Tuning", and the actions are in its submenu.
    const auto menu = editor().createContextMenu();
    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    EXPECT_EQ (top.getItem().text, "Tuning");
    ASSERT_NE (top.getItem().subMenu, nullptr);
    EXPECT_FALSE (top.next());

    juce::StringArray texts;
    bool standardTicked = false;
    for (juce::PopupMenu::MenuItemIterator items (*top.getItem().subMenu); items.next();)
    {
        // Separators are skipped, so only the three actions are compared, in menu order.
        if (items.getItem().isSeparator)
            continue;
        texts.add (items.getItem().text);
        if (items.getItem().text == "Standard tuning")
            standardTicked = items.getItem().isTicked;
    }

    const juce::StringArray expected { juce::String::fromUTF8 ("Load Scala scale\xe2\x80\xa6"),
                                       juce::String::fromUTF8 ("Load keyboard mapping\xe2\x80\xa6"),
                                       juce::String ("Standard tuning") };
    EXPECT_EQ (texts, expected);
    // A fresh editor has no tuning loaded, so "Standard tuning" is ticked.
    EXPECT_TRUE (standardTicked);
}

TEST_F (TuningMenuFixture, OnlyTheBackgroundOpensTheMenuAndTheTitleStillLetsClicksThrough)
{
    editor().setVisible (true);  // as a host shows it
    // Points on the bare background open the menu, both at mid-height and near the top corner
    // where the title sits.
    EXPECT_TRUE (editor().opensContextMenuAt ({ 3, editor().getHeight() / 2 }));
    EXPECT_TRUE (editor().opensContextMenuAt ({ 3, 3 }));

    auto& orb = *findChild<MacroOrb> (editor(), [] (MacroOrb&) { return true; });
    // Points over a child control belong to that control, and a point outside the editor does not
    // open the menu.
    EXPECT_FALSE (editor().opensContextMenuAt (centreOf (editor(), orb)));
    auto& panic = findButton (editor(), "PANIC");
    EXPECT_FALSE (editor().opensContextMenuAt (centreOf (editor(), panic)));
    EXPECT_FALSE (editor().opensContextMenuAt ({ -5, 10 }));

    bool interceptsClicks = true, childrenIntercept = true;
    // The title is placed over the background but does not take clicks itself, so right-clicks on
    // it still reach the editor.
    title().getInterceptsMouseClicks (interceptsClicks, childrenIntercept);
    EXPECT_FALSE (interceptsClicks);
}

TEST_F (TuningMenuFixture, ARightClickOnTheBackgroundShowsTheMenuAndALeftClickDoesNot)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (the test command runs the suite under Xvfb)";

    editor().addToDesktop (0);
    editor().setVisible (true);

    const juce::Point<float> background (3.0f, (float) editor().getHeight() / 2.0f);
    // A plain press carries no right-button modifier, so no menu must open.
    editor().mouseDown (mouseAt (editor(), background));
    runMessageLoop (50);
    // dismissAllActiveMenus reports whether any menu was open, which makes it a check here as well
    // as a cleanup.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    ASSERT_TRUE (editor().opensContextMenuAt (background.toInt()));
    // Checked at once: without focus on the test display the menu soon closes itself.
    editor().mouseDown (rightClickAt (editor(), background));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (TuningMenuFixture, ALoadedScaleShowsItsDescriptionUntilTheStandardTuningReturns)
{
    // With no tuning loaded, the subtitle shows the product's description.
    EXPECT_EQ (subtitle().getText(), "Ensemble Strings Synth");

    const auto scaleFile = writeFile ("just.scl", justMajor);
    editor().openTuningFile (scaleFile, VorlaneMervaAudioProcessorEditor::TuningFileKind::scale);
    EXPECT_EQ (subtitle().getText(), "Just major scale");
    // The processor keeps the scale file's full text, not a parsed form.
    EXPECT_EQ (open->processor.getTuning().scale, scaleFile.loadFileAsString());

    const auto mappingFile = writeFile ("white.kbm", "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");
    editor().openTuningFile (mappingFile, VorlaneMervaAudioProcessorEditor::TuningFileKind::keyboardMapping);
    // Loading a mapping keeps the scale that is already loaded, and the subtitle stays the scale's
    // description.
    EXPECT_EQ (open->processor.getTuning().scale, scaleFile.loadFileAsString());
    EXPECT_EQ (open->processor.getTuning().keyboardMapping, mappingFile.loadFileAsString());
    EXPECT_EQ (subtitle().getText(), "Just major scale");

    editor().useStandardTuning();
    EXPECT_EQ (subtitle().getText(), "Ensemble Strings Synth");
    EXPECT_TRUE (open->processor.getTuning().scale.isEmpty());
    // The standard tuning clears both texts and brings back the default subtitle.
    EXPECT_TRUE (open->processor.getTuning().keyboardMapping.isEmpty());

    // A host restoring a project with a tuning: the next refresh shows it.
    ASSERT_TRUE (open->processor.setTuning (justMajor, {}).isEmpty());
    // The editor shows a tuning set from outside only after a refresh.
    editor().refresh();
    EXPECT_EQ (subtitle().getText(), "Just major scale");
}

TEST_F (TuningMenuFixture, AMalformedFileSaysWhyAndChangesNothing)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no display (the test command runs the suite under Xvfb)";

    // A valid tuning is in place first, so the test can show that a bad file leaves it unchanged.
    ASSERT_TRUE (open->processor.setTuning (justMajor, {}).isEmpty());
    editor().refresh();

    // The fourth line of this file is a ratio with a zero numerator, so the alert must name the
    // file, the line and the reason.
    editor().openTuningFile (writeFile ("broken.scl", "Broken\n3\n100.0\n0/3\n2/1\n"),
                             VorlaneMervaAudioProcessorEditor::TuningFileKind::scale);
    auto* alert = editor().getFileDialogs().getOpenAlert();
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("broken.scl")) << alert->getDescription();
    EXPECT_TRUE (alert->getDescription().contains ("line 4")) << alert->getDescription();
    EXPECT_TRUE (alert->getDescription().contains ("zero")) << alert->getDescription();
    EXPECT_EQ (open->processor.getTuning().scale, justMajor);
    EXPECT_EQ (subtitle().getText(), "Just major scale");

    alert->triggerButtonClick ("OK");
    // Closing the alert before TearDown keeps it from outliving the editor.
    runMessageLoop (50);
}
