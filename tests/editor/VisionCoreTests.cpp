/*
 * Tests the circular ensemble-core selector: seven markers whose angles the first test derives
 * from a start of 124 degrees and a 292-degree span, with a gap at the bottom between 56 and 124.
 * The fixture places the control as the editor does and turns an angle and radius into a press
 * point. The tests check the mode and label for each marker, where presses in the gap snap, the
 * hit area, that the control follows automation of the parameter, that one press makes one host
 * gesture, and that the animation runs only while the control is showing.
 */
#include "EditorTestSupport.h"

using namespace editor_testing;

namespace
{
// The control as the editor places it: 280 x 320 units plus its overhang, so
// the ring's centre is at (148, 168) in the component.
struct VisionCoreFixture : ::testing::Test
{
    VisionCoreFixture()
    {
        // Grows the 280 x 320 area by the overhang on every side, then moves it back to the
        // origin, so the ring centre sits at the fixture's centre point.
        core.setBounds (juce::Rectangle<int> (0, 0, 280, 320).expanded (VisionCore::overhang).withPosition (0, 0));
    }

    // Sets the mode without notification, so a test starts from a known core without sending
    // anything.
    void setMode (int mode) { core.getSlider().setValue (mode, juce::dontSendNotification); }
    // A radius of 90 lies inside the ring's 128, well away from the centre, where presses are
    // ignored.
    void press (float degrees, float radius = 90.0f) { core.updateValueFromMouse (atAngle (centre, degrees, radius)); }

    juce::Label& modeLabel()
    {
        // Among the control's labels, the mode label is the one whose text is not the title.
        return *findChild<juce::Label> (core, [] (juce::Label& l) { return l.getText() != "ENSEMBLE CORE"; });
    }

    VorlaneMervaAudioProcessor processor;
    VisionCore core { processor };
    const juce::Point<float> centre { 148.0f, 168.0f };
};
} // namespace

// Each pass first moves to a different mode, (mode + 3) % 7, so a press that changed nothing would
// fail. Marker m lies at 124 + 292·m/6 degrees, so mode 3 is at 270 degrees; the press at 270 on
// the last line therefore names "Grand".
TEST_F (VisionCoreFixture, EveryMarkerSelectsItsCoreAndNamesIt)
{
    const char* names[] = { "Solo Seed", "Chamber", "Section", "Grand", "Divisi", "Spectral", "Otherworld" };

    for (int mode = 0; mode < VisionCore::numModes; ++mode)
    {
        setMode ((mode + 3) % VisionCore::numModes);
        press (124.0f + 292.0f * (float) mode / 6.0f);
        EXPECT_EQ (core.getMode(), mode);
        EXPECT_EQ (modeLabel().getText(), names[mode]);
    }

    press (270.0f);
    EXPECT_EQ (modeLabel().getText(), "Grand");
}

// The cases show the gap splitting at 90 degrees with a margin that favours the current end. From
// a middle core (3), 91 gives core 0 and 89 gives core 6. From core 6, 93 stays and 95 moves to
// core 0. From core 0, 87 stays and 85 moves to core 6.
TEST_F (VisionCoreFixture, TheBottomGapSnapsToTheNearerEnd)
{
    struct Case
    {
        int from;
        float degrees;
        int expected;
    };

    // 100 degrees is 20 degrees nearer the first core's end (124) than the last's (56).
    for (const auto& c : { Case { 6, 100.0f, 0 }, Case { 6, 93.0f, 6 }, Case { 6, 95.0f, 0 }, Case { 0, 87.0f, 0 },
                           Case { 0, 85.0f, 6 }, Case { 3, 91.0f, 0 }, Case { 3, 89.0f, 6 } })
    {
        setMode (c.from);
        press (c.degrees);
        EXPECT_EQ (core.getMode(), c.expected) << "from " << c.from << " at " << c.degrees;
    }
}

TEST_F (VisionCoreFixture, ACentrePressOrAPressOffTheRingChangesNothing)
{
    setMode (2);
    // A press 5 units off the centre has no usable direction and must leave mode 2 in place.
    core.updateValueFromMouse (centre + juce::Point<float> (5.0f, 5.0f));
    EXPECT_EQ (core.getMode(), 2);

    // The ring's radius is (280 - 24) / 2 = 128; the control takes presses up to 8 beyond it.
    EXPECT_TRUE (core.hitTest (148 + 135, 168));
    EXPECT_FALSE (core.hitTest (148 + 137, 168));
    // The corner lies outside the 136-unit hit radius, although it is inside the component's
    // bounds.
    EXPECT_FALSE (core.hitTest (2, 2));
}

// Moves the parameter as a host would and lets the message loop deliver it. The control then shows
// mode 5, and its label both reads "Spectral" and takes the given colour.
TEST (VisionCore, FollowsAutomationOfTheCore)
{
    OpenEditor open;
    auto& core = findTitled<VisionCore> (*open.editor, "ENSEMBLE CORE");

    open.setParameter ("mainEnsembleCore", 5.0f);
    runMessageLoop (20);

    EXPECT_EQ (core.getMode(), 5);
    auto* label = findChild<juce::Label> (core, [] (juce::Label& l) { return l.getText() == "Spectral"; });
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (0xf0462634));
}

// One press at 124 degrees (mode 0), dragged to 270 degrees (mode 3) and released, must report
// exactly one begin and one end gesture, with the parameter ending at 3.
TEST (VisionCore, APressIsOneHostGesture)
{
    OpenEditor open;
    GestureRecorder gestures (open.processor);
    auto& core = findTitled<VisionCore> (*open.editor, "ENSEMBLE CORE");
    const juce::Point<float> centre (148.0f, 168.0f);

    core.mouseDown (mouseAt (core, atAngle (centre, 124.0f, 90.0f)));
    core.mouseDrag (mouseAt (core, atAngle (centre, 270.0f, 90.0f), 1, atAngle (centre, 124.0f, 90.0f)));
    core.mouseUp (mouseAt (core, atAngle (centre, 270.0f, 90.0f)));

    EXPECT_EQ (open.parameter ("mainEnsembleCore"), 3.0f);
    EXPECT_EQ (gestures.begins ("mainEnsembleCore"), 1);
    EXPECT_EQ (gestures.ends ("mainEnsembleCore"), 1);
}

// Advancing while the control is not on screen leaves the phase at 0. Once the control is on the
// desktop, 200 message-loop iterations must move the phase past 0.135. Without a display the
// second half is skipped.
TEST_F (VisionCoreFixture, AnimatesOnlyWhileShowing)
{
    core.advanceAnimation();
    EXPECT_EQ (core.getPhase(), 0.0f);

    if (! hasDisplay())
        GTEST_SKIP() << "no display";

    core.addToDesktop (0);
    core.setVisible (true);
    runMessageLoop (200);
    EXPECT_GT (core.getPhase(), 0.045f * 3.0f);
    core.removeFromDesktop();
}
