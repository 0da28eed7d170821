/*
 * Tests `MacroOrb`, a seven-step dial set by pointing, dragging, the wheel and clicks, and
 * `SmallMacroKnob`, a dial with a caption and a modulation ring. `OrbFixture` gives each test an
 * orb at a fixed size. `setStep` quietly writes the slider value step/6 so each case starts from a
 * known step, and `stepDegrees` maps a step to its angle. Pointer input is given straight to
 * `updateValueFromMouse` or the mouse handlers, never through the desktop.
 */
#include "EditorTestSupport.h"

using namespace editor_testing;

namespace
{
// An orb at the editor's size (450 x 390): its dial is centred at (225, 195).
struct OrbFixture : ::testing::Test
{
    OrbFixture() { orb.setBounds (0, 0, 450, 390); }

    // Step 3 writes 0.5; step 6 writes 1.
    void setStep (int step) { orb.getSlider().setValue (step / 6.0, juce::dontSendNotification); }
    void pointAt (float degrees, float radius = 100.0f) { orb.updateValueFromMouse (atAngle (centre, degrees, radius)); }

    MacroOrb orb { "GESTURE", juce::Colour (0xff843a52) };
    const juce::Point<float> centre { 225.0f, 195.0f };
};

// The arc is 292 degrees starting at 124, measured clockwise from +x with y down. Step 0 is at
// 124, step 3 at 270 (straight up) and step 6 at 416, which is 56 degrees, so the gap at the
// bottom is left empty.
float stepDegrees (int step)
{
    return 124.0f + 292.0f * (float) step / 6.0f;
}
} // namespace

TEST_F (OrbFixture, NamesItsSevenModes)
{
    const char* gestures[] = { "Sustain", "Bow", "Pulse", "Tremolo", "Swell", "Strike", "Hybrid" };
    const char* fields[] = { "Narrow", "Section", "Wide", "Halo", "Orbit", "Void", "Infinite" };
    MacroOrb field ("FIELD", juce::Colour (0xff52688c));

    for (int step = 0; step < MacroOrb::numSteps; ++step)
    {
        // Both orbs take their mode names from the title they were built with.
        EXPECT_EQ (orb.getDiscreteModeNameForIndex (step), gestures[step]);
        EXPECT_EQ (field.getDiscreteModeNameForIndex (step), fields[step]);
    }
}

TEST_F (OrbFixture, PointingAtAStepSelectsIt)
{
    for (int step = 0; step < MacroOrb::numSteps; ++step)
    {
        // From the opposite end, so that every selection is a jump.
        setStep (step < 3 ? 6 : 0);
        pointAt (stepDegrees (step));
        EXPECT_EQ (orb.getStep(), step);
        EXPECT_NEAR (orb.getSlider().getValue(), step / 6.0, 1.0e-9);
    }
}

TEST_F (OrbFixture, DraggingMovesOneStepOnlyPastThreeQuartersOfAStep)
{
    struct Case
    {
        int from;
        float stepsAway;  // where the pointer is, in steps from `from`
        int expected;
    };

    // One step is 292/6, about 48.7 degrees. A neighbour is taken only past 0.75 of a step, but
    // farther pointers land on the nearest step: 0 + 1.6 goes to 2, 2 + 1.36 goes to 3, and 6 −
    // 5.8 goes to 0.
    for (const auto& c : { Case { 0, 0.74f, 0 }, Case { 0, 0.78f, 1 }, Case { 3, -0.74f, 3 }, Case { 3, -0.78f, 2 },
                           Case { 2, 1.3f, 3 }, Case { 2, 1.36f, 3 }, Case { 0, 1.6f, 2 }, Case { 0, 2.4f, 2 },
                           Case { 6, -5.8f, 0 } })
    {
        setStep (c.from);
        pointAt (stepDegrees (c.from) + c.stepsAway * 292.0f / 6.0f);
        EXPECT_EQ (orb.getStep(), c.expected) << c.from << " moved " << c.stepsAway;
    }
}

TEST_F (OrbFixture, TheBottomGapSnapsToAnEndWithEightDegreesOfHysteresis)
{
    struct Case
    {
        int from;
        float degrees;
        int expected;
    };

    // The gap runs from 56 (step 6) to 124 (step 0) degrees; 90 is straight down.
    for (const auto& c : { Case { 0, 87.0f, 0 }, Case { 0, 85.0f, 6 }, Case { 0, 60.0f, 6 }, Case { 6, 93.0f, 6 },
                           Case { 6, 95.0f, 0 }, Case { 6, 120.0f, 0 }, Case { 3, 91.0f, 0 }, Case { 3, 89.0f, 6 } })
    {
        setStep (c.from);
        pointAt (c.degrees);
        EXPECT_EQ (orb.getStep(), c.expected) << "from " << c.from << " at " << c.degrees;
    }
}

TEST_F (OrbFixture, APressNearTheCentreOrOutsideTheDiscChangesNothing)
{
    setStep (2);
    // This point is 10 units from the centre, which is too close to give an angle, so the step is
    // kept.
    orb.updateValueFromMouse (centre + juce::Point<float> (8.0f, -6.0f));
    EXPECT_EQ (orb.getStep(), 2);

    // The dial is 290 across; the clickable disc reaches 1.24 times its radius.
    EXPECT_TRUE (orb.hitTest (225 + 179, 195));
    EXPECT_FALSE (orb.hitTest (225 + 181, 195));
    EXPECT_FALSE (orb.hitTest (2, 2));
}

TEST_F (OrbFixture, TheWheelStepsOnePositionWithinTheEnds)
{
    struct Case
    {
        int from;
        float deltaX, deltaY;
        int expected;
    };

    // Negative deltaY steps down and positive steps up, clamped at 0 and 6. The tiny 0.00005 is
    // ignored. When deltaX is the larger, its sign decides, so 0.3 with −0.1 moves 2 to 3.
    for (const auto& c : { Case { 6, 0.0f, 0.2f, 6 }, Case { 6, 0.0f, -0.2f, 5 }, Case { 0, 0.0f, -0.2f, 0 },
                           Case { 2, 0.0f, 0.00005f, 2 }, Case { 2, 0.3f, -0.1f, 3 }, Case { 2, -0.3f, 0.1f, 1 } })
    {
        setStep (c.from);
        orb.mouseWheelMove (mouseAt (orb, centre), wheel (c.deltaX, c.deltaY));
        EXPECT_EQ (orb.getStep(), c.expected) << c.from << " " << c.deltaX << " " << c.deltaY;
    }

    setStep (6);
    orb.mouseWheelMove (mouseAt (orb, centre), wheel (0.0f, -0.2f));
    // One step down from 6 is 5, named Strike.
    EXPECT_EQ (orb.getDiscreteModeNameForIndex (orb.getStep()), "Strike");
}

TEST_F (OrbFixture, ADoubleClickSelectsLikeAClick)
{
    setStep (0);
    // 270 degrees is step 3's angle. The down, up, down, double-click, up order copies how a
    // double click arrives, and the step must still be 3 afterwards.
    const auto top = atAngle (centre, 270.0f, 100.0f);
    orb.mouseDown (mouseAt (orb, top));
    orb.mouseUp (mouseAt (orb, top));
    orb.mouseDown (mouseAt (orb, top, 2));
    orb.mouseDoubleClick (mouseAt (orb, top, 2));
    orb.mouseUp (mouseAt (orb, top, 2));
    EXPECT_EQ (orb.getStep(), 3);
}

//==============================================================================
TEST (SmallMacroKnob, PlacesItsDialInsideTheCaption)
{
    // In 80 x 100 the dial is 72 square at x 4, which is (80 − 72)/2. In 72 x 82 the height limits
    // it to 54, centred at x 9. In both cases the dial starts at y 24, below the caption.
    for (const auto& [width, height, side, x] : { std::tuple (80, 100, 72, 4), std::tuple (72, 82, 54, 9) })
    {
        SmallMacroKnob knob ("AIR", juce::Colour (0xffdae0ec));
        knob.setBounds (0, 0, width, height);
        EXPECT_EQ (knob.getSlider().getBounds(), juce::Rectangle<int> (x, 24, side, side));
        EXPECT_EQ (knob.getTitle(), "AIR");
    }
}

TEST (SmallMacroKnob, DrawsAModulationRingOnlyForAVisibleAmount)
{
    SmallMacroKnob knob ("AIR", juce::Colour (0xffdae0ec));
    knob.setBounds (0, 0, 80, 100);
    knob.getSlider().setValue (0.5, juce::dontSendNotification);

    auto picture = [&] (float amount)
    {
        knob.setModulationAmount (amount);
        return knob.createComponentSnapshot (knob.getLocalBounds());
    };

    // Compares every pixel; both images come from the same bounds, so their sizes match.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    const auto plain = picture (0.0f);
    // An amount of 0.002 draws exactly as 0 does, while ±0.4 both draw a ring.
    EXPECT_TRUE (same (plain, picture (0.002f)));
    EXPECT_FALSE (same (plain, picture (0.4f)));
    EXPECT_FALSE (same (plain, picture (-0.4f)));

    knob.setModulationAmount (3.0f);
    // Amounts above 1 are stored as 1.
    EXPECT_EQ (knob.getModulationAmount(), 1.0f);
}
