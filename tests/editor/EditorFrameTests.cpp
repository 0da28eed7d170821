/*
 * Tests the plug-in editor's window as a user and a host would drive it: size limits and
 * proportions, uniform scaling and centring, the about overlay, the performance and effect
 * buttons, panic, modulation rings, knob and orb gestures, the output knob, the cached backdrop
 * and the font. Most tests open a fresh editor on its own processor through the fixture. They
 * press buttons or send mouse events straight to the components. They then check parameter values
 * and component state, and they count host gesture begins and ends with a GestureRecorder.
 */
#include "EditorTestSupport.h"

#include "../TestSupport.h"
#include <editor/EditorBackdrop.h>
#include <editor/EditorGraphics.h>
#include <editor/OutputKnobPainter.h>
#include <modulation/VorlaneModulationTargets.h>

using namespace editor_testing;

namespace
{
// Each test gets its own editor and processor; knob finds a small macro knob by its caption.
struct EditorFixture : ::testing::Test
{
    VorlaneMervaAudioProcessorEditor& editor() { return *open.editor; }
    juce::Component& knob (const juce::String& caption) { return findTitled<SmallMacroKnob> (editor(), caption); }

    OpenEditor open;
};

// Components keep their alpha in steps of 1/255.
constexpr float alphaTolerance = 0.5f / 255.0f;

// Images of different sizes count as different, even before any pixel is compared.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// The limits are 0.75 and 2 times the 1180 x 720 design size, with its aspect ratio fixed. Asking
// for 5000 x 3000 clamps to 2360 x 1440, and 100 x 60 to 885 x 540.
TEST_F (EditorFixture, OpensAtTheDesignSizeWithItsLimitsAndProportions)
{
    EXPECT_EQ (editor().getWidth(), 1180);
    EXPECT_EQ (editor().getHeight(), 720);
    EXPECT_TRUE (editor().isResizable());
    ASSERT_NE (editor().resizableCorner, nullptr);

    auto* constrainer = editor().getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 885);
    EXPECT_EQ (constrainer->getMinimumHeight(), 540);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2360);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1440);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1180.0 / 720.0, 1.0e-9);

    for (const auto& [asked, expected] : { std::pair (juce::Rectangle<int> (0, 0, 5000, 3000), juce::Point<int> (2360, 1440)),
                                           std::pair (juce::Rectangle<int> (0, 0, 100, 60), juce::Point<int> (885, 540)) })
    {
        editor().setBoundsConstrained (asked);
        EXPECT_EQ (editor().getWidth(), expected.x);
        EXPECT_EQ (editor().getHeight(), expected.y);
    }
}

// In the 1400 x 600 case the height limits the scale to 600/720, about 0.833, so the design is
// 983.3 wide. That leaves (1400 - 983.3) / 2 = 208.3 on the left, the same as 700 - 590 * 0.833.
// At 1180 x 1000 the scale is 1, and the spare 280 rows split into 140 above and below.
TEST_F (EditorFixture, ScalesTheDesignUniformlyAndCentresIt)
{
    struct Case
    {
        int width, height;
        float scale, left, top;
    };

    for (const auto& c : { Case { 1180, 720, 1.0f, 0.0f, 0.0f }, Case { 885, 540, 0.75f, 0.0f, 0.0f },
                           Case { 2360, 1440, 2.0f, 0.0f, 0.0f }, Case { 1400, 600, 600.0f / 720.0f, 700.0f - 590.0f * 600.0f / 720.0f, 0.0f },
                           Case { 1180, 1000, 1.0f, 0.0f, 140.0f } })
    {
        editor().setSize (c.width, c.height);

        // The ABOUT button sits at (1074, 9) and is 76 x 25 in design units.
        const auto about = findButton (editor(), "ABOUT").getBoundsInParent().toFloat();
        // One pixel of tolerance covers the rounding of scaled bounds to integers.
        EXPECT_NEAR (about.getX(), c.left + 1074.0f * c.scale, 1.0f) << c.width << "x" << c.height;
        EXPECT_NEAR (about.getY(), c.top + 9.0f * c.scale, 1.0f) << c.width << "x" << c.height;
        EXPECT_NEAR (about.getWidth(), 76.0f * c.scale, 1.0f) << c.width << "x" << c.height;

        // Equal margins on the two sides that have room to spare.
        const auto design = juce::Rectangle<float> (0, 0, 1180, 720).transformedBy (
            findTitled<MacroOrb> (editor(), "GESTURE").getTransform());
        // The GESTURE orb's transform maps the design area into the window, so the two margins are
        // compared on the design rectangle as mapped.
        EXPECT_NEAR (design.getX(), (float) c.width - design.getRight(), 1.0f);
        EXPECT_NEAR (design.getY(), (float) c.height - design.getBottom(), 1.0f);
    }
}

// At 1400 x 600 the window has side margins, so the overlay must cover those margins as well as
// the scaled design.
TEST_F (EditorFixture, TheAboutOverlayCoversTheWholeWindowAndClosesOnAClick)
{
    editor().setSize (1400, 600);
    auto& about = findButton (editor(), "ABOUT");
    auto& overlay = findTitled<AboutOverlay> (editor(), "About Vorlane Merva");
    EXPECT_FALSE (overlay.isVisible());

    click (about);
    EXPECT_TRUE (overlay.isVisible());
    EXPECT_EQ (overlay.getBoundsInParent(), editor().getLocalBounds());
    // Every child that is not always on top must sit below the overlay, so the overlay hides it.
    for (auto* child : editor().getChildren())
    {
        if (child != &overlay && ! child->isAlwaysOnTop())
        {
            EXPECT_LT (editor().getIndexOfChildComponent (child), editor().getIndexOfChildComponent (&overlay));
        }
    }

    // The click lands at (5, 5), in a margin corner outside the design area.
    overlay.mouseUp (mouseAt (overlay, { 5.0f, 5.0f }));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (EditorFixture, EscapeClosesTheAboutOverlayWhereverTheFocusIs)
{
    auto& overlay = findTitled<AboutOverlay> (editor(), "About Vorlane Merva");
    const juce::KeyPress escape (juce::KeyPress::escapeKey);

    // With the overlay's focus, and with the window's.
    for (auto* receiver : { static_cast<juce::Component*> (&overlay), static_cast<juce::Component*> (&editor()) })
    {
        click (findButton (editor(), "ABOUT"));
        ASSERT_TRUE (overlay.isVisible());
        EXPECT_TRUE (receiver->keyPressed (escape));
        EXPECT_FALSE (overlay.isVisible());
    }

    // Closed, the window leaves Escape to the host.
    EXPECT_FALSE (editor().keyPressed (escape));
}

// Modes follow the tab order: FULL 0, OPTIMAL 1, CPU SAVER 2, ULTRA SAVER 3, with cpuSaver on only
// for 2 and 3. The counts accumulate over the four clicks, so each click must add exactly one
// begin and one end on both parameters.
TEST_F (EditorFixture, PerformanceButtonsSetTheModeAndRestrictTheEffects)
{
    struct Case
    {
        const char* button;
        int mode;
        bool cpuSaver;
        bool effectsEnabled;
        float effectsAlpha;
        float reverbAlpha;
    };

    GestureRecorder gestures (open.processor);
    int clicks = 0;

    for (const auto& c : { Case { "CPU SAVER", 2, true, false, 0.3f, 1.0f }, Case { "ULTRA SAVER", 3, true, false, 0.3f, 0.68f },
                           Case { "FULL", 0, false, true, 1.0f, 1.0f }, Case { "OPTIMAL", 1, false, true, 1.0f, 1.0f } })
    {
        click (findButton (editor(), c.button));
        ++clicks;
        SCOPED_TRACE (c.button);

        EXPECT_EQ (open.parameter ("performanceMode"), (float) c.mode);
        EXPECT_EQ (open.parameter ("cpuSaver") >= 0.5f, c.cpuSaver);
        EXPECT_EQ (gestures.begins ("performanceMode"), clicks);
        EXPECT_EQ (gestures.ends ("performanceMode"), clicks);
        EXPECT_EQ (gestures.begins ("cpuSaver"), clicks);
        EXPECT_EQ (gestures.ends ("cpuSaver"), clicks);

        const char* performanceTexts[] = { "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER" };
        for (int k = 0; k < 4; ++k)
        {
            auto& tab = findButton (editor(), performanceTexts[k]);
            EXPECT_EQ (tab.getToggleState(), k == c.mode) << performanceTexts[k];
            // The selected tab is fully opaque; every other tab is dimmed to 0.72.
            EXPECT_NEAR (tab.getAlpha(), k == c.mode ? 1.0f : 0.72f, alphaTolerance) << performanceTexts[k];
        }

        // In both saver modes the chorus, ensemble and dimension switches and the CHORUS and
        // SHIMMER knobs are disabled and drawn at 0.3.
        for (auto* control : std::initializer_list<juce::Component*> { &findButton (editor(), "CHORUS"), &findButton (editor(), "ENSEMBLE"),
                                                                       &findButton (editor(), "DIMENSION"), &knob ("CHORUS"), &knob ("SHIMMER") })
        {
            EXPECT_EQ (control->isEnabled(), c.effectsEnabled) << control->getTitle();
            EXPECT_NEAR (control->getAlpha(), c.effectsAlpha, alphaTolerance) << control->getTitle();
        }

        // Reverb stays usable in every mode and is dimmed, to 0.68, only in ULTRA SAVER.
        for (auto* control : std::initializer_list<juce::Component*> { &findButton (editor(), "REVERB"), &knob ("REVERB") })
        {
            EXPECT_TRUE (control->isEnabled());
            EXPECT_NEAR (control->getAlpha(), c.reverbAlpha, alphaTolerance);
        }
    }
}

TEST_F (EditorFixture, FollowsHostAutomationOfThePerformanceModeWithinATimerTick)
{
    open.setParameter ("performanceMode", 3.0f);
    // Two refresh intervals plus 20 ms lets the editor's timer pick up the host's change at least
    // once.
    runMessageLoop (VorlaneMervaAudioProcessorEditor::refreshIntervalMs * 2 + 20);

    EXPECT_TRUE (findButton (editor(), "ULTRA SAVER").getToggleState());
    EXPECT_FALSE (findButton (editor(), "OPTIMAL").getToggleState());
    EXPECT_NEAR (knob ("REVERB").getAlpha(), 0.68f, alphaTolerance);
}

TEST_F (EditorFixture, EffectTogglesSwitchTheirEffects)
{
    for (const auto& [text, id] : { std::pair ("CHORUS", "chorus"), std::pair ("ENSEMBLE", "ensemble"),
                                    std::pair ("DIMENSION", "dimension"), std::pair ("REVERB", "reverb") })
    {
        // Each control is compared with its own state before the click, so the test holds for any
        // starting value.
        const auto before = open.parameter (id) >= 0.5f;
        click (findButton (editor(), text));
        EXPECT_EQ (open.parameter (id) >= 0.5f, ! before) << text;
        EXPECT_EQ (findButton (editor(), text).getToggleState(), ! before) << text;
    }
}

TEST_F (EditorFixture, PanicAsksTheAudioThreadForACleanStart)
{
    // Cleared first, so only the click can have set it.
    open.processor.engineResetPending = false;
    click (findButton (editor(), "PANIC"));
    EXPECT_TRUE (open.processor.engineResetPending.load());
}

TEST_F (EditorFixture, KnobRingsFollowThePublishedModulationInVisibleSteps)
{
    // A mod wheel step glides in over about 15 ms; in blocks of 32 samples the
    // brightness offset moves less than the rings' threshold per block.
    testing_support::PreparedProcessor host (48000.0, 32);
    std::unique_ptr<VorlaneMervaAudioProcessorEditor> window (
        dynamic_cast<VorlaneMervaAudioProcessorEditor*> (host.processor.createEditorIfNeeded()));
    auto& brightness = findTitled<SmallMacroKnob> (*window, "BRIGHTNESS");
    const auto target = findMatrixTargetIndex ("mainBrightness");

    juce::MidiBuffer wheel;
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 100), 0);
    // 400 blocks of 32 samples is 12,800 samples, about 267 ms at 48 kHz, far past the glide, so
    // the offset has settled.
    host.render (400, wheel);
    window->refresh();
    const auto settled = host.processor.getDisplayedModulationOffset (target);
    ASSERT_GT (settled, 0.05f);
    EXPECT_EQ (brightness.getModulationAmount(), settled);

    // One controller step, from 100 to 101, delivered in the first of the next twelve blocks only.
    wheel.addEvent (juce::MidiMessage::controllerEvent (1, 1, 101), 0);
    bool sawSmallChange = false, sawUpdate = false;

    for (int block = 0; block < 12; ++block)
    {
        const auto shown = brightness.getModulationAmount();
        host.render (1, block == 0 ? wheel : juce::MidiBuffer());
        window->refresh();
        const auto published = host.processor.getDisplayedModulationOffset (target);

        // Below a difference of 0.0005 the ring keeps the value it shows; at or above it, the ring
        // takes the published value exactly. Both branches must occur over the twelve blocks.
        if (std::abs (published - shown) < 0.0005f)
        {
            // Counts only a change that really happened but stayed under the threshold, which
            // shows the threshold holds back real movement.
            sawSmallChange = sawSmallChange || published != shown;
            EXPECT_EQ (brightness.getModulationAmount(), shown) << block;
        }
        else
        {
            sawUpdate = true;
            EXPECT_EQ (brightness.getModulationAmount(), published) << block;
        }
    }

    EXPECT_TRUE (sawSmallChange);
    EXPECT_TRUE (sawUpdate);

    // A knob whose parameter no matrix route reaches shows no ring.
    EXPECT_EQ (findTitled<SmallMacroKnob> (*window, "SHIMMER").getModulationAmount(), 0.0f);
}

// A 60-pixel upward drag from the slider's middle must raise AIR in one gesture, and a double
// click must restore the default as a second gesture.
TEST_F (EditorFixture, KnobsDragAndReturnToTheirDefaultOnADoubleClick)
{
    GestureRecorder gestures (open.processor);
    auto& slider = findTitled<SmallMacroKnob> (editor(), "AIR").getSlider();
    const auto defaultValue = open.processor.getParameterState().getParameter ("mainAir")->getDefaultValue();
    const auto before = open.parameter ("mainAir");

    const juce::Point<float> middle (36.0f, 36.0f);
    slider.mouseDown (mouseAt (slider, middle));
    slider.mouseDrag (mouseAt (slider, middle.translated (0.0f, -60.0f), 1, middle));
    slider.mouseUp (mouseAt (slider, middle.translated (0.0f, -60.0f), 1, middle));
    EXPECT_GT (open.parameter ("mainAir"), before);
    EXPECT_EQ (gestures.begins ("mainAir"), 1);
    EXPECT_EQ (gestures.ends ("mainAir"), 1);

    slider.mouseDoubleClick (mouseAt (slider, middle, 2));
    EXPECT_NEAR (open.parameter ("mainAir"), defaultValue, 1.0e-6f);
    EXPECT_EQ (gestures.begins ("mainAir"), 2);
    EXPECT_EQ (gestures.ends ("mainAir"), 2);
}

// Starting from 0, the slow drag from 124 to 230 degrees ends at 2/6, two steps of one sixth. A
// wheel move of 0.25 then adds one step, to 3/6, as a gesture of its own.
TEST_F (EditorFixture, OrbDragsAndWheelMovesAreHostGestures)
{
    GestureRecorder gestures (open.processor);
    auto& orb = findTitled<MacroOrb> (editor(), "FIELD");
    const juce::Point<float> centre (225.0f, 195.0f);
    open.setParameter ("mainField", 0.0f);

    orb.mouseDown (mouseAt (orb, atAngle (centre, 124.0f, 100.0f)));
    // A slow drag moves one step at a time.
    for (const auto degrees : { 150.0f, 180.0f, 200.0f, 230.0f })
        orb.mouseDrag (mouseAt (orb, atAngle (centre, degrees, 100.0f), 1, atAngle (centre, 124.0f, 100.0f)));
    orb.mouseUp (mouseAt (orb, atAngle (centre, 230.0f, 100.0f)));

    EXPECT_NEAR (open.parameter ("mainField"), 2.0f / 6.0f, 1.0e-6f);
    EXPECT_EQ (gestures.begins ("mainField"), 1);
    EXPECT_EQ (gestures.ends ("mainField"), 1);

    orb.mouseWheelMove (mouseAt (orb, centre), wheel (0.0f, 0.25f));
    EXPECT_NEAR (open.parameter ("mainField"), 3.0f / 6.0f, 1.0e-6f);
    EXPECT_EQ (gestures.begins ("mainField"), 2);
    EXPECT_EQ (gestures.ends ("mainField"), 2);

    // The wheel during a drag is part of the drag's gesture.
    orb.mouseDown (mouseAt (orb, atAngle (centre, 270.0f, 100.0f)));
    orb.mouseWheelMove (mouseAt (orb, centre), wheel (0.0f, 0.25f));
    orb.mouseUp (mouseAt (orb, atAngle (centre, 270.0f, 100.0f)));
    EXPECT_EQ (gestures.begins ("mainField"), 3);
    EXPECT_EQ (gestures.ends ("mainField"), 3);
}

// The editor is destroyed while the mouse is still down on the orb, and that destruction must end
// the gesture the press began.
TEST (Editor, ClosingTheWindowMidDragEndsTheHostGesture)
{
    VorlaneMervaAudioProcessor processor;
    GestureRecorder gestures (processor);
    const juce::Point<float> centre (225.0f, 195.0f);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto& orb = findTitled<MacroOrb> (*editor, "GESTURE");
        orb.mouseDown (mouseAt (orb, atAngle (centre, 270.0f, 100.0f)));
        EXPECT_EQ (gestures.begins ("mainGesture"), 1);
    }

    EXPECT_EQ (gestures.ends ("mainGesture"), 1);
}

TEST_F (EditorFixture, DecorativeTextsLetClicksThroughToTheKnobs)
{
    // The title (572..616) overlaps the bottom of the lower knobs (ATTACK: 309, 514, 72 x 82).
    editor().setVisible (true);
    // At design size window and design units match. (345, 593) lies in ATTACK's box (309..381,
    // 514..596) and in the title's band (572..616), so the knob or one of its children must win.
    auto* hit = editor().getComponentAt (juce::Point<int> (345, 593));
    ASSERT_NE (hit, nullptr);
    EXPECT_TRUE (hit == &knob ("ATTACK") || knob ("ATTACK").isParentOf (hit)) << hit->getTitle();
}

TEST_F (EditorFixture, EveryControlCarriesAnAccessibleTitle)
{
    // Each knob's slider, the part a screen reader focuses, must carry the caption as its title.
    for (const auto* caption : { "DYNAMICS", "DENSITY", "SPREAD", "TENSION", "BRIGHTNESS", "AIR", "RELEASE", "CHORUS",
                                 "DECAY", "SUSTAIN", "REVERB", "SHIMMER", "ATTACK" })
        EXPECT_EQ (findTitled<SmallMacroKnob> (editor(), caption).getSlider().getTitle(), caption);

    // findTitled must find each of these controls by its title without throwing.
    EXPECT_NO_THROW (findTitled<MacroOrb> (editor(), "GESTURE"));
    EXPECT_NO_THROW (findTitled<MacroOrb> (editor(), "FIELD"));
    EXPECT_NO_THROW (findTitled<VisionCore> (editor(), "ENSEMBLE CORE"));
    EXPECT_NO_THROW (findTitled<juce::Slider> (editor(), "OUTPUT"));
    EXPECT_NO_THROW (findTitled<juce::ComboBox> (editor(), "CATEGORY"));
    EXPECT_NO_THROW (findTitled<juce::ComboBox> (editor(), "PRESET"));
    EXPECT_NO_THROW (findTitled<juce::TextButton> (editor(), "Favourite"));
}

TEST_F (EditorFixture, TheOutputKnobFollowsTheOutputParameter)
{
    auto& output = findTitled<juce::Slider> (editor(), "OUTPUT");
    // The default is 27/33 of the range: +3 dB on a -24..+9 dB law is 27 dB above the bottom of a
    // 33 dB span.
    EXPECT_NEAR (output.getValue(), 0.8181818, 1.0e-3);

    // A host change reaches the knob through the message loop; a knob change reaches the parameter
    // at once, because the notification is synchronous.
    open.setParameter ("output", 0.25f);
    runMessageLoop (20);
    EXPECT_NEAR (output.getValue(), 0.25, 1.0e-3);

    output.setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (open.parameter ("output"), 0.5f, 1.0e-3f);
}

TEST (OutputKnobPainter, ReadsTheLevelAsTheOutputGainLawGivesIt)
{
    struct Case
    {
        float value;
        const char* text;
        float degrees;
    };

    // The level is -24 + 33v dB, and the pointer is at 132 + 276v degrees. For example v = 0.5
    // gives -7.5 dB and 270 degrees. v = 0.727 gives -0.009 dB, which must print as 0.0 dB, at
    // 332.652 degrees.
    for (const auto& c : { Case { 0.8181818f, "3.0 dB", 357.8181f }, Case { 0.0f, "-24.0 dB", 132.0f },
                           Case { 1.0f, "9.0 dB", 408.0f }, Case { 0.727f, "0.0 dB", 332.652f },
                           Case { 0.7272f, "0.0 dB", 332.7072f }, Case { 0.5f, "-7.5 dB", 270.0f } })
    {
        EXPECT_EQ (OutputKnobPainter::formatLevel (c.value), c.text) << c.value;
        EXPECT_NEAR (OutputKnobPainter::pointerDegrees (c.value), c.degrees, 1.0e-3f) << c.value;
    }
}

TEST (EditorBackdrop, TheKeptPictureMatchesADirectDrawingAtEveryDisplayScale)
{
    // At each display scale the backdrop draws twice into the same image, so the second pass draws
    // from whatever it kept after the first. Both must match a direct paint pixel for pixel.
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto width = 590, height = 360;
        juce::Image direct (juce::Image::RGB, (int) (width * scale), (int) (height * scale), true);
        juce::Image kept (juce::Image::RGB, (int) (width * scale), (int) (height * scale), true);

        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (scale));
            EditorBackdrop::paint (g, width, height);
        }

        EditorBackdrop backdrop;
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::Graphics g (kept);
            g.addTransform (juce::AffineTransform::scale (scale));
            backdrop.draw (g, width, height);
        }

        EXPECT_TRUE (samePixels (direct, kept)) << scale;
    }
}

TEST (EditorGraphics, TheWindowsTypefaceIsInstalledAndCarriesTheStars)
{
    // The editor's plain font must be DejaVu Sans, installed on the test machine.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains ("DejaVu Sans"));
    const auto font = EditorGraphics::plainFont (16.0f);
    EXPECT_EQ (font.getTypefaceName(), "DejaVu Sans");

    // Each star string must form a single glyph whose outline is not empty.
    for (const auto* star : { "\xe2\x98\x86", "\xe2\x98\x85" })
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String (juce::CharPointer_UTF8 (star)), 0.0f, 0.0f);
        ASSERT_EQ (glyphs.getNumGlyphs(), 1);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_FALSE (outline.isEmpty());
    }
}

TEST (Editor, OpensAndClosesManyTimesOnOneProcessor)
{
    VorlaneMervaAudioProcessor processor;

    // Twenty-five open and close cycles at sizes growing by 20 x 12 from 885 x 540. After the last
    // editor is deleted, the processor must report no active editor.
    for (int i = 0; i < 25; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<VorlaneMervaAudioProcessorEditor*> (editor.get()), nullptr);
        editor->setSize (885 + i * 20, 540 + i * 12);
        runMessageLoop (1);
    }

    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
