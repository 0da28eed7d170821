/*
 * Drives one freshly opened editor per test the way a user would, through undo and redo keys, knob
 * drags, a preset choice and button clicks, then checks that undo and redo move the whole sound
 * between the states the test recorded. The fixture takes a snapshot of every parameter's raw
 * value, and expectSameSound compares two snapshots entry by entry. Each action is followed by
 * pause() or a message-loop run, so the change is taken up before the next action or the undo is
 * pressed. Where an action renames the sound, the current preset name, and in one case the preset
 * box text, is checked along with the values.
 */
#include "EditorTestSupport.h"

using namespace editor_testing;

namespace
{
// The window open on a fresh processor, with the keys a user presses.
struct UndoFixture : ::testing::Test
{
    // Every helper goes through this reference, so each of them acts on the one editor that the
    // fixture's OpenEditor opened for the current test.
    VorlaneMervaAudioProcessorEditor& editor() { return *open.editor; }
    juce::ComboBox& presetBox() { return findTitled<juce::ComboBox> (editor(), "PRESET"); }

    bool press (int key, juce::ModifierKeys::Flags modifiers)
    {
        // The key carries the modifiers but no text character. The return value is whether the
        // editor consumed the key, and the tests use it to tell the combinations the editor keeps
        // from those it leaves to the host.
        return editor().keyPressed (juce::KeyPress (key, juce::ModifierKeys (modifiers), 0));
    }

    // commandModifier is Cmd on macOS and Ctrl elsewhere, so one test covers both platforms' undo
    // key.
    bool pressUndo() { return press ('z', juce::ModifierKeys::commandModifier); }
    // Redo is the same 'z' with Shift added. OR-ing the two flags yields an int, hence the cast
    // back to Flags.
    bool pressRedo() { return press ('z', juce::ModifierKeys::Flags (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)); }

    // Every parameter's raw value, in the host's order.
    std::vector<float> sound()
    {
        // The order follows getParameters(), so two snapshots line up entry by entry; getValue()
        // is the normalised 0..1 value, not the displayed one.
        std::vector<float> values;
        for (auto* parameter : open.processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // Lets the tree's timer run, as it does between a user's actions.
    static void pause() { runMessageLoop (60); }

    // gtest builds a new fixture for each test, so every test starts with a fresh processor, a
    // fresh editor and an empty history.
    OpenEditor open;
};

// A size mismatch stops the comparison at once; otherwise it counts the entries that differ by
// more than 1e-6 and reports the count under the given label. For example, two changed parameters
// fail with 2 and the label.
void expectSameSound (const std::vector<float>& actual, const std::vector<float>& expected, const char* what)
{
    ASSERT_EQ (actual.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < actual.size(); ++i)
        differing += std::abs (actual[i] - expected[i]) > 1.0e-6f ? 1 : 0;
    EXPECT_EQ (differing, 0) << what;
}

// Presses at (36, 36), the knob's middle in its own coordinates, then moves in four equal steps.
// With pixelsUp 80 that is 20, 40, 60 and 80 pixels up, and a negative value drags down. It
// releases at the last point, so the parameter passes through several values within a single
// gesture.
void dragKnob (juce::Slider& slider, float pixelsUp)
{
    const juce::Point<float> middle (36.0f, 36.0f);
    slider.mouseDown (mouseAt (slider, middle));
    for (float step = 1.0f; step <= 4.0f; ++step)
    {
        slider.mouseDrag (mouseAt (slider, middle.translated (0.0f, -pixelsUp * step / 4.0f), 1, middle));
        runMessageLoop (30);  // the tree takes changes while the drag goes on
    }
    slider.mouseUp (mouseAt (slider, middle.translated (0.0f, -pixelsUp), 1, middle));
}
} // namespace

// The start sound is taken before any pause, so the history has no entry for it. Undo then finds
// nothing to restore and must leave the sound and the fresh processor's preset name unchanged.
TEST_F (UndoFixture, TheStartSoundIsNotAStepAndNothingIsUndoneBeforeAnEdit)
{
    const auto start = sound();
    pause();
    EXPECT_TRUE (pressUndo());  // the window takes the key even with nothing to undo
    expectSameSound (sound(), start, "after undo with an empty history");
    EXPECT_EQ (open.processor.getCurrentPresetName(), "Aurelium Thread");
}

TEST_F (UndoFixture, AKnobDragIsOneStepUndoneAndRedone)
{
    // Fetches the knob's inner slider, because dragKnob sends mouse events straight to the slider.
    auto& slider = findTitled<SmallMacroKnob> (editor(), "AIR").getSlider();
    const auto before = open.parameter ("mainAir");

    dragKnob (slider, 80.0f);
    const auto after = open.parameter ("mainAir");
    // Fails here if the drag did not raise the value clearly, since otherwise the undo checks
    // below would pass trivially.
    ASSERT_GT (after, before + 0.05f);
    pause();

    // The drag went through several values; one undo returns to where it began.
    EXPECT_TRUE (pressUndo());
    EXPECT_NEAR (open.parameter ("mainAir"), before, 1.0e-6f);
    // The knob itself must show the restored value as well; its value is a double, hence the
    // looser tolerance.
    EXPECT_NEAR (slider.getValue(), before, 1.0e-3);

    EXPECT_TRUE (pressRedo());
    EXPECT_NEAR (open.parameter ("mainAir"), after, 1.0e-6f);

    // Ctrl+Y redoes too; with Alt, or without Ctrl, the keys are left to the host.
    EXPECT_TRUE (pressUndo());
    // After the undo just above, Ctrl/Cmd+Y must bring back the dragged value exactly as Shift+Z
    // did.
    EXPECT_TRUE (press ('y', juce::ModifierKeys::commandModifier));
    EXPECT_NEAR (open.parameter ("mainAir"), after, 1.0e-6f);
    // Adding Alt makes the editor decline the key (false), so the host receives it.
    EXPECT_FALSE (press ('z', juce::ModifierKeys::Flags (juce::ModifierKeys::commandModifier | juce::ModifierKeys::altModifier)));
    EXPECT_FALSE (press ('z', juce::ModifierKeys::noModifiers));
}

// The two drags have no pause() between them, yet they must become two steps. Undo pops them
// newest first, so the first undo restores density and leaves air at its dragged value. The third
// undo returns false because the history is empty.
TEST_F (UndoFixture, TwoDragsAreTwoSteps)
{
    auto& air = findTitled<SmallMacroKnob> (editor(), "AIR").getSlider();
    auto& density = findTitled<SmallMacroKnob> (editor(), "DENSITY").getSlider();
    const auto airBefore = open.parameter ("mainAir");
    const auto densityBefore = open.parameter ("mainDensity");

    dragKnob (air, 60.0f);
    const auto airAfter = open.parameter ("mainAir");
    dragKnob (density, -60.0f);
    pause();

    EXPECT_TRUE (editor().undo());
    EXPECT_NEAR (open.parameter ("mainDensity"), densityBefore, 1.0e-6f);
    EXPECT_NEAR (open.parameter ("mainAir"), airAfter, 1.0e-6f);

    EXPECT_TRUE (editor().undo());
    EXPECT_NEAR (open.parameter ("mainAir"), airBefore, 1.0e-6f);
    EXPECT_FALSE (editor().undo());
}

// The synchronous notification loads the chosen preset before the next line reads the sound, so
// chosen and chosenName are the new state.
TEST_F (UndoFixture, APresetChoiceIsOneStepWithItsName)
{
    const auto start = sound();
    const auto startName = open.processor.getCurrentPresetName();

    // The third entry of the start sound's category.
    presetBox().setSelectedId (3, juce::sendNotificationSync);
    const auto chosen = sound();
    const auto chosenName = open.processor.getCurrentPresetName();
    ASSERT_NE (chosenName, startName);
    pause();

    EXPECT_TRUE (pressUndo());
    expectSameSound (sound(), start, "after undoing the choice");
    EXPECT_EQ (open.processor.getCurrentPresetName(), startName);
    // Undoing the choice also restores the flag marking the current preset as a factory one.
    EXPECT_TRUE (open.processor.isCurrentPresetFactory());
    // The box text has a leading word before the name, so only the part after the first space is
    // compared.
    EXPECT_EQ (presetBox().getText().fromFirstOccurrenceOf (" ", false, false), startName);

    EXPECT_TRUE (pressRedo());
    expectSameSound (sound(), chosen, "after redoing the choice");
    EXPECT_EQ (open.processor.getCurrentPresetName(), chosenName);
    EXPECT_EQ (presetBox().getText().fromFirstOccurrenceOf (" ", false, false), chosenName);
}

// INSPIRE and EVOLVE each change many parameters and possibly the name at once. Each must still
// undo and redo as one step, with the preset name following the sound.
TEST_F (UndoFixture, InspireAndEvolveAreOneStepEach)
{
    const auto start = sound();

    click (findButton (editor(), "INSPIRE"));
    const auto inspired = sound();
    const auto inspiredName = open.processor.getCurrentPresetName();
    pause();

    click (findButton (editor(), "EVOLVE"));
    const auto evolved = sound();
    pause();

    EXPECT_TRUE (editor().undo());
    expectSameSound (sound(), inspired, "after undoing EVOLVE");
    EXPECT_EQ (open.processor.getCurrentPresetName(), inspiredName);

    EXPECT_TRUE (editor().undo());
    expectSameSound (sound(), start, "after undoing INSPIRE");
    EXPECT_EQ (open.processor.getCurrentPresetName(), "Aurelium Thread");

    EXPECT_TRUE (editor().redo());
    expectSameSound (sound(), inspired, "after redoing INSPIRE");
    EXPECT_EQ (open.processor.getCurrentPresetName(), inspiredName);

    EXPECT_TRUE (editor().redo());
    expectSameSound (sound(), evolved, "after redoing EVOLVE");
}

TEST_F (UndoFixture, ResetAndAPerformanceModeAreStepsOfTheirOwn)
{
    auto& slider = findTitled<SmallMacroKnob> (editor(), "AIR").getSlider();
    const auto start = sound();
    const auto startMode = editor().getPerformanceMode();
    // Ensures the CPU SAVER click below actually changes the mode, so undoing it can be told
    // apart.
    ASSERT_NE (startMode, 2);

    dragKnob (slider, 80.0f);
    pause();
    const auto edited = sound();

    click (findButton (editor(), "CPU SAVER"));
    pause();
    // Confirms that CPU SAVER selects performance mode 2 before its undo is tested.
    ASSERT_EQ (editor().getPerformanceMode(), 2);
    const auto saving = sound();

    click (findButton (editor(), "RESET"));
    pause();

    EXPECT_TRUE (editor().undo());
    expectSameSound (sound(), saving, "after undoing RESET");

    EXPECT_TRUE (editor().undo());
    expectSameSound (sound(), edited, "after undoing CPU SAVER");
    // The performance mode belongs to the undo step: undoing CPU SAVER restores both the values
    // and the mode the editor started in.
    EXPECT_EQ (editor().getPerformanceMode(), startMode);

    EXPECT_TRUE (editor().undo());
    expectSameSound (sound(), start, "after undoing the drag");
}

// Saves and restores the processor's state through the host calls. Afterwards undo must return
// false and leave the restored sound in place, so no step from before the restore survives.
TEST_F (UndoFixture, AHostRestoringAStateClearsTheHistory)
{
    click (findButton (editor(), "INSPIRE"));
    pause();

    juce::MemoryBlock state;
    open.processor.getStateInformation (state);
    open.processor.setStateInformation (state.getData(), (int) state.getSize());
    const auto restored = sound();
    pause();

    EXPECT_FALSE (editor().undo());
    expectSameSound (sound(), restored, "after undo past the restored state");
}
