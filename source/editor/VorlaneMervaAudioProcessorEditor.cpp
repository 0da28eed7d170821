/*
 * The plugin's editor window. It builds the orbs, the vision core, thirteen macro knobs, the
 * preset row, the performance-mode tabs and the effect toggles, and binds them to the processor's
 * parameters through attachments. Every child is laid out in fixed design units, and one transform
 * scales them to the window. A timer keeps the performance tabs, the dimmed controls, the
 * modulation rings, the tuning subtitle and the preset row in step with the processor. Preset work
 * goes to presetBrowser, file choosing to fileDialogs, and tuning to a context menu on the bare
 * background.
 */
#include "VorlaneMervaAudioProcessorEditor.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "../presets/PresetFileFormat.h"
#include "../processor/TuningFile.h"
#include "../processor/VorlaneMervaAudioProcessor.h"
#include "DesignSpace.h"
#include "EditorGraphics.h"
#include "OutputKnobPainter.h"

#include <utility>

namespace
{
// Window limits: 0.75 to 2 times the design size, at the design's proportions.
constexpr int minimumWidth = 885;
// Both limit pairs keep the same proportions: 885/540 and 2360/1440 each reduce to 59:36, so the
// fixed aspect ratio set in the constructor never conflicts with them.
constexpr int minimumHeight = 540;
constexpr int maximumWidth = 2360;
constexpr int maximumHeight = 1440;

// The thirteen macro knobs in knob order, and their places in the two arcs
// under the orbs (upper arc 1..7, lower arc 1..6).
struct KnobDefinition
{
    // Text drawn under the knob; it also identifies the knob.
    const char* caption;
    // ARGB accent colour handed to SmallMacroKnob.
    juce::uint32 accent;
    // Parameter the knob is attached to, and the key used to look up its modulation-matrix target.
    const char* parameterId;
    // Chooses the arc arrays: upperArcX/Y when true, lowerArcX/Y when false.
    bool upperArc;
    // One-based slot in the chosen arc: 1..7 on the upper arc, 1..6 on the lower. Each slot is
    // used by exactly one knob.
    int place;
};

// Index i here is also index i of macroKnobs, knobAttachments and knobTargetIndices. chorusKnob
// (7), reverbKnob (10) and shimmerKnob (11) point at CHORUS, REVERB and SHIMMER in this order, so
// reordering entries means updating those constants too.
constexpr KnobDefinition knobDefinitions[VorlaneMervaAudioProcessorEditor::numMacroKnobs] = {
    { "DYNAMICS", 0xffb4bed8, "mainDynamics", true, 1 },     { "DENSITY", 0xffaab6d2, "mainDensity", true, 2 },
    { "SPREAD", 0xff5c2a3e, "mainSpread", true, 3 },         { "TENSION", 0xff52688c, "mainTension", true, 4 },
    { "BRIGHTNESS", 0xff74344c, "mainBrightness", true, 5 }, { "AIR", 0xffdae0ec, "mainAir", true, 6 },
    { "RELEASE", 0xffb4bed8, "mainRelease", false, 4 },      { "CHORUS", 0xffacbcdc, "chorusAmount", true, 7 },
    { "DECAY", 0xff883a52, "envAmpDecay", false, 2 },        { "SUSTAIN", 0xffacbcdc, "envAmpSustain", false, 3 },
    { "REVERB", 0xff9a4860, "reverbAmount", false, 5 },      { "SHIMMER", 0xffdae0ec, "sparkleAmount", false, 6 },
    { "ATTACK", 0xffaab6d2, "mainAttack", false, 1 },
};

// Top-left corners in design units. The upper Y values fall to 402 in the middle and rise at both
// ends, which bends the row into an arc.
constexpr int upperArcX[] = { 256, 354, 452, 550, 648, 746, 844 };
constexpr int upperArcY[] = { 430, 420, 410, 402, 410, 420, 430 };
// The lower arc has one slot fewer and is offset half a step (49 units) to the right of the upper
// one, so its knobs sit between the upper ones.
constexpr int lowerArcX[] = { 309, 407, 505, 603, 701, 799 };
constexpr int lowerArcY[] = { 514, 508, 504, 504, 508, 514 };

// Converts the one-based place to an array index. For example, TENSION (upper, place 4) reads
// index 3 and gets (550, 402, 80, 100). Lower-arc knobs are smaller, at 72 by 82. The place must
// stay inside its arc's range, since nothing here checks it.
juce::Rectangle<int> knobBounds (const KnobDefinition& knob) noexcept
{
    const auto i = (size_t) (knob.place - 1);
    return knob.upperArc ? juce::Rectangle<int> (upperArcX[i], upperArcY[i], 80, 100)
                         : juce::Rectangle<int> (lowerArcX[i], lowerArcY[i], 72, 82);
}

// Indexed by performance mode: 0 full, 1 optimal, 2 CPU saver, 3 ultra saver, matching the mode
// constants below.
constexpr const char* performanceButtonTexts[] = { "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER" };
// x and width; all four sit at y 32 and are 27 high.
constexpr int performanceButtonPlaces[][2] = { { 742, 54 }, { 800, 78 }, { 882, 94 }, { 980, 92 } };

// Caption and parameter of one effect on/off button.
struct EffectToggleDefinition
{
    const char* text;
    // Bool parameter the ButtonAttachment ties the toggle to.
    const char* parameterId;
};

// The first three are the modulation effects that the saving modes disable. The fourth is REVERB,
// which reverbToggle indexes.
constexpr EffectToggleDefinition effectToggleDefinitions[] = {
    { "CHORUS", "chorus" }, { "ENSEMBLE", "ensemble" }, { "DIMENSION", "dimension" }, { "REVERB", "reverb" }
};

// Effect toggles and knobs that the saving modes restrict.
constexpr int chorusKnob = 7;
// Indices into knobDefinitions and macroKnobs.
constexpr int reverbKnob = 10;
constexpr int shimmerKnob = 11;
// Index into effectToggleDefinitions and effectToggles.
constexpr int reverbToggle = 3;

// The preset row hangs below the subtitle, whose bottom is at this height.
constexpr int presetRowBase = 634;

// Shared by the performance label; the tab buttons take their font from the button look.
constexpr float performanceFontHeight = 15.2f;
// Mode numbers match the order of performanceButtonTexts and the values written to the
// performanceMode parameter.
constexpr int modeUltraSaver = 3;
constexpr int modeCpuSaver = 2;
constexpr int modeOptimal = 1;

// Knob rings follow the published modulation only when it moves this much.
constexpr float ringUpdateThreshold = 0.0005f;

// Returns null when the state has no such parameter, so the control stays unbound instead of
// getting an attachment to a missing parameter. Callers keep the null in the attachment slot.
template <typename Attachment, typename Control>
std::unique_ptr<Attachment> attach (juce::AudioProcessorValueTreeState& state, const char* parameterId, Control& control)
{
    if (state.getParameter (parameterId) == nullptr)
        return {};

    return std::make_unique<Attachment> (state, parameterId, control);
}

// A double-click returns a dial to its parameter's default.
void returnToDefaultOnDoubleClick (juce::Slider& slider, juce::RangedAudioParameter* parameter)
{
    // The default is stored normalised, while an attached slider shows real values, so it is
    // converted back before becoming the double-click target. A null parameter leaves double-click
    // without a return value.
    if (parameter != nullptr)
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
}

// Expands the index pack into one SmallMacroKnob per definition, so each knob is built with its
// caption and accent directly inside the array initialiser.
template <size_t... Index>
std::array<SmallMacroKnob, sizeof...(Index)> makeMacroKnobs (std::index_sequence<Index...>)
{
    return { SmallMacroKnob (knobDefinitions[Index].caption, juce::Colour (knobDefinitions[Index].accent))... };
}
} // namespace

//==============================================================================
VorlaneMervaAudioProcessorEditor::VorlaneMervaAudioProcessorEditor (VorlaneMervaAudioProcessor& owner)
    : AudioProcessorEditor (owner)
    , processor (owner)
    , gestureOrb ("GESTURE", juce::Colour (0xff843a52))
    , fieldOrb ("FIELD", juce::Colour (0xff52688c))
    , visionCore (owner)
    , macroKnobs (makeMacroKnobs (std::make_index_sequence<numMacroKnobs>()))
    , fileDialogs (std::make_unique<PresetFileDialogs> (*this))
    , presetBrowser (owner, categoryBox, presetBox, favouriteButton)
{
    auto& state = processor.getParameterState();
    // Either parameter may be absent. getPerformanceMode and selectPerformanceMode check both for
    // null.
    performanceModeParameter = state.getParameter ("performanceMode");
    cpuSaverParameter = state.getParameter ("cpuSaver");

    // A negative index means the knob has no modulation target; refreshModulationRings then shows
    // no ring movement for it.
    for (size_t i = 0; i < std::size (knobDefinitions); ++i)
        knobTargetIndices[i] = findMatrixTargetIndex (knobDefinitions[i].parameterId);

    // Size and limits, at the design's proportions.
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // The ratio comes from the design size, which the layout coordinates in resized assume.
    getConstrainer()->setFixedAspectRatio ((double) DesignSpace::width / (double) DesignSpace::height);
    setSize (DesignSpace::width, DesignSpace::height);
    // Opaque is valid because paint draws the backdrop over the full width and height before
    // anything else.
    setOpaque (true);
    setTitle ("Vorlane Merva");

    // Clicks anywhere that no control keeps give the window the keyboard, for undo and redo.
    setWantsKeyboardFocus (true);

    // Texts, fonts and colours.
    titleLabel.setText ("Vorlane Merva", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xebffffff));
    titleLabel.setFont (EditorGraphics::plainFont (21.0f));

    subtitleLabel.setText (defaultSubtitle, juce::dontSendNotification);
    subtitleLabel.setJustificationType (juce::Justification::centred);
    subtitleLabel.setColour (juce::Label::textColourId, juce::Colour (0x85ffffff));
    subtitleLabel.setFont (EditorGraphics::plainFont (11.0f));

    // The title overlaps the lower knobs' bottoms: decorative texts let clicks through.
    for (auto* label : { &titleLabel, &subtitleLabel })
        label->setInterceptsMouseClicks (false, false);

    EditorGraphics::makeInvisibleRotary (outputSlider);
    outputSlider.setRange (0.0, 1.0, 0.001);
    // A starting value for before the attachment below replaces it with the parameter's value. It
    // stays if the output parameter does not exist.
    outputSlider.setValue (0.8181818, juce::dontSendNotification);
    outputSlider.setTitle ("OUTPUT");

    aboutButton.setButtonText ("ABOUT");
    previousPresetButton.setButtonText ("<");
    previousPresetButton.setTitle ("Previous preset");
    nextPresetButton.setButtonText (">");
    nextPresetButton.setTitle ("Next preset");
    favouriteButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x98\x86"));  // white star
    favouriteButton.setTitle ("Favourite");
    savePresetButton.setButtonText ("SAVE");
    loadPresetButton.setButtonText ("LOAD");
    resetButton.setButtonText ("RESET");
    panicButton.setButtonText ("PANIC");
    inspireButton.setButtonText ("INSPIRE");
    evolveButton.setButtonText ("EVOLVE");

    // The category and preset boxes share a transparent style and the pop-up look, and differ only
    // in their accessible title.
    for (auto [box, title] : { std::pair (&categoryBox, "CATEGORY"), std::pair (&presetBox, "PRESET") })
    {
        box->setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x1affffff));
        box->setColour (juce::ComboBox::textColourId, juce::Colour (0xc7ffffff));
        box->setColour (juce::ComboBox::arrowColourId, juce::Colour (0x9effffff));
        box->setJustificationType (juce::Justification::centred);
        // comboLook is shared, so the destructor must clear this pointer again.
        box->setLookAndFeel (&comboLook.get());
        box->setTitle (title);
    }

    performanceLabel.setText ("Performance mode:", juce::dontSendNotification);
    performanceLabel.setJustificationType (juce::Justification::centredLeft);
    performanceLabel.setFont (EditorGraphics::plainFont (performanceFontHeight));
    performanceLabel.setColour (juce::Label::textColourId, juce::Colour (0xebb2beda));
    performanceLabel.setInterceptsMouseClicks (false, false);

    for (int i = 0; i < numPerformanceModes; ++i)
        performanceButtons[(size_t) i].setButtonText (performanceButtonTexts[i]);

    for (int i = 0; i < numEffectToggles; ++i)
    {
        effectToggles[(size_t) i].setButtonText (effectToggleDefinitions[i].text);
        // Clicking flips the toggle itself, and the ButtonAttachment then writes that state to the
        // parameter.
        effectToggles[(size_t) i].setClickingTogglesState (true);
    }

    // Component IDs: the button look draws each style from them.
    resetButton.setComponentID ("secondary-action");
    panicButton.setComponentID ("panic-action");
    inspireButton.setComponentID ("primary-action");
    evolveButton.setComponentID ("secondary-action");
    for (auto& button : performanceButtons)
        button.setComponentID ("tab-button");
    for (auto& button : effectToggles)
        button.setComponentID ("effect-toggle");

    // Covers all eighteen text buttons listed by getTextButtons, including the preset row.
    for (auto* button : getTextButtons())
        button->setLookAndFeel (&buttonLook.get());

    // Callbacks.
    for (int i = 0; i < numPerformanceModes; ++i)
        performanceButtons[(size_t) i].onClick = [this, i] { selectPerformanceMode (i); };

    // Shows the stored mode before the first timer tick.
    updatePerformanceSegmentButtons();

    // The slider is invisible and paint draws the knob, so each value change repaints only that
    // knob's area.
    outputSlider.onValueChange = [this] { repaintOutputKnob(); };
    aboutButton.onClick = [this] { showAboutOverlay(); };
    previousPresetButton.onClick = [this] { stepVisiblePreset (-1); };
    nextPresetButton.onClick = [this] { stepVisiblePreset (1); };
    categoryBox.onChange = [this] { presetBrowser.categoryChosen(); };
    presetBox.onChange = [this] { loadSelectedPreset(); };
    favouriteButton.onClick = [this] { presetBrowser.toggleFavourite(); };
    savePresetButton.onClick = [this] { saveCurrentPreset(); };
    loadPresetButton.onClick = [this] { loadPresetFromDisk(); };
    // Only raises the processor's atomic flag; the processor reads it later.
    panicButton.onClick = [this] { processor.engineResetPending.store (true); };
    resetButton.onClick = [this] { presetBrowser.reset(); };
    inspireButton.onClick = [this] { presetBrowser.inspire(); };
    evolveButton.onClick = [this] { presetBrowser.evolve(); };

    // Children, in z-order.
    addAndMakeVisible (gestureOrb);
    addAndMakeVisible (fieldOrb);
    addAndMakeVisible (visionCore);
    for (auto& knob : macroKnobs)
        addAndMakeVisible (knob);
    for (auto* child : std::initializer_list<juce::Component*> {
             &titleLabel, &subtitleLabel, &outputSlider, &aboutButton, &previousPresetButton, &nextPresetButton,
             &favouriteButton, &savePresetButton, &loadPresetButton, &categoryBox, &presetBox, &resetButton,
             &panicButton, &inspireButton, &evolveButton, &performanceLabel })
        addAndMakeVisible (child);
    for (auto& button : performanceButtons)
        addAndMakeVisible (button);
    for (auto& button : effectToggles)
        addAndMakeVisible (button);

    // Added after every other child, so the overlay covers all of them when shown.
    aboutOverlay = std::make_unique<AboutOverlay> (buttonLook.get());
    // showAboutOverlay pulls the overlay to the front, so closing it brings the ABOUT button back
    // up and gives it focus.
    aboutOverlay->onClose = [this] { aboutButton.toFront (true); };
    addAndMakeVisible (*aboutOverlay);
    aboutOverlay->setVisible (false);

    // Attachments: the controls take the parameters' current values here.
    gestureAttachment = attach<SliderAttachment> (state, "mainGesture", gestureOrb.getSlider());
    fieldAttachment = attach<SliderAttachment> (state, "mainField", fieldOrb.getSlider());
    visionCoreAttachment = attach<SliderAttachment> (state, "mainEnsembleCore", visionCore.getSlider());
    outputAttachment = attach<SliderAttachment> (state, "output", outputSlider);
    // The output knob gets double-click-to-default like the macro knobs.
    returnToDefaultOnDoubleClick (outputSlider, state.getParameter ("output"));

    for (size_t i = 0; i < std::size (knobDefinitions); ++i)
    {
        auto& slider = macroKnobs[i].getSlider();
        // A push for every definition, null or not, keeps knobAttachments index-aligned with
        // knobDefinitions.
        knobAttachments.push_back (attach<SliderAttachment> (state, knobDefinitions[i].parameterId, slider));
        returnToDefaultOnDoubleClick (slider, state.getParameter (knobDefinitions[i].parameterId));
    }

    for (size_t i = 0; i < effectToggles.size(); ++i)
        effectAttachments.push_back (attach<ButtonAttachment> (state, effectToggleDefinitions[i].parameterId,
                                                               effectToggles[i]));

    // Fills the preset boxes before the first paint.
    refreshPresetControls();
    // Applies the current mode's dimming once, so the first timer tick finds restrictedGuiMode
    // already set.
    updatePerformanceRestrictedGui();
    // The earlier setSize ran before any child was added, so no child had its design transform
    // yet. This call applies it.
    resized();
    refreshSubtitle();
    // From here on refresh runs periodically until the destructor stops it.
    startTimer (refreshIntervalMs);
}

VorlaneMervaAudioProcessorEditor::~VorlaneMervaAudioProcessorEditor()
{
    // Stopped first, so refresh cannot run on controls that are being torn down.
    stopTimer();

    // A drag held while the window closes still ends its host gesture.
    gestureOrb.endDragGesture();
    // Each orb ends its own held drag, so the host sees a matching end for any begun gesture.
    fieldOrb.endDragGesture();
    visionCore.endDragGesture();

    // The dialogs' callbacks capture this, so they go before any member they could touch.
    fileDialogs.reset();
    aboutOverlay.reset();
    // Attachments point at their controls and parameters. Resetting them here removes them before
    // the controls, whatever the member declaration order.
    gestureAttachment.reset();
    fieldAttachment.reset();
    visionCoreAttachment.reset();
    outputAttachment.reset();

    // The look-and-feel objects are shared with other windows: nothing may point at them after this one is gone.
    for (auto* button : getTextButtons())
        button->setLookAndFeel (nullptr);
    categoryBox.setLookAndFeel (nullptr);
    presetBox.setLookAndFeel (nullptr);

    // The vectors hold the remaining attachments, some of which are null; clearing destroys the
    // non-null ones.
    knobAttachments.clear();
    effectAttachments.clear();
}

// The count must match numTextButtons: four action buttons, four tabs, four toggles and six others
// make eighteen.
std::array<juce::TextButton*, VorlaneMervaAudioProcessorEditor::numTextButtons> VorlaneMervaAudioProcessorEditor::getTextButtons()
{
    return { &resetButton,          &panicButton,          &inspireButton,        &evolveButton,
             &performanceButtons[0], &performanceButtons[1], &performanceButtons[2], &performanceButtons[3],
             &effectToggles[0],      &effectToggles[1],      &effectToggles[2],      &effectToggles[3],
             &aboutButton,          &previousPresetButton, &nextPresetButton,     &favouriteButton,
             &savePresetButton,     &loadPresetButton };
}

//==============================================================================
void VorlaneMervaAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The backdrop is drawn in window pixels; only the output knob below uses the design
    // transform.
    backdrop.draw (g, getWidth(), getHeight());

    const auto slider = outputSlider.getBounds().toFloat();
    // Before the first layout the slider has zero size, and the knob is skipped.
    if (slider.getWidth() > 0.0f && slider.getHeight() > 0.0f)
    {
        const juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (DesignSpace::transformFor (getWidth(), getHeight()));
        // The knob face is drawn from the slider's position along its range, 0 to 1, in the same
        // design space the slider was placed in.
        OutputKnobPainter::paint (g, slider, (float) outputSlider.valueToProportionOfLength (outputSlider.getValue()));
    }
}

void VorlaneMervaAudioProcessorEditor::resized()
{
    // Every rectangle below is in design units. The shared transform set at the end scales them to
    // the window.
    const auto place = [] (juce::Component& component, juce::Rectangle<int> bounds) { component.setBounds (bounds); };

    place (aboutButton, { 1074, 9, 76, 25 });
    place (performanceLabel, { 742, 8, 330, 22 });
    for (size_t i = 0; i < performanceButtons.size(); ++i)
        place (performanceButtons[i], { performanceButtonPlaces[i][0], 32, performanceButtonPlaces[i][1], 27 });

    // The core's area grows by its overhang on every side, so anything it draws past its box is
    // still inside its bounds.
    place (visionCore, juce::Rectangle<int> (450, 30, 280, 320).expanded (VisionCore::overhang));
    place (gestureOrb, { 18, 55, 450, 390 });
    place (fieldOrb, { 712, 55, 450, 390 });

    for (size_t i = 0; i < macroKnobs.size(); ++i)
        place (macroKnobs[i], knobBounds (knobDefinitions[i]));

    place (resetButton, { 42, 534, 89, 25 });
    place (panicButton, { 137, 534, 89, 25 });
    place (inspireButton, { 42, 568, 184, 25 });
    place (evolveButton, { 42, 601, 184, 25 });
    for (size_t i = 0; i < effectToggles.size(); ++i)
        place (effectToggles[i], { 954, 568 + 33 * (int) i, 184, 25 });
    place (titleLabel, { 244, 572, 692, 44 });
    place (subtitleLabel, { 244, 616, 692, 18 });

    // Offsets from the subtitle's bottom: the buttons sit at 653, the boxes at 663 and the output
    // knob at 642.
    const auto b = presetRowBase;
    place (previousPresetButton, { 185, b + 19, 30, 30 });
    place (nextPresetButton, { 225, b + 19, 30, 30 });
    place (categoryBox, { 268, b + 29, 108, 20 });
    place (presetBox, { 386, b + 29, 200, 20 });
    place (favouriteButton, { 595, b + 19, 26, 30 });
    place (savePresetButton, { 629, b + 19, 48, 30 });
    place (loadPresetButton, { 685, b + 19, 48, 30 });
    place (outputSlider, { 784, b + 8, 52, 52 });

    // One transform from design units to the window for every placed child.
    const auto transform = DesignSpace::transformFor (getWidth(), getHeight());
    // The overlay, the resize corner and the tooltip window work in window pixels and keep no
    // transform.
    for (auto* child : getChildren())
        if (child != aboutOverlay.get() && child != resizableCorner.get() && child != &tooltipWindow)
            child->setTransform (transform);

    // Follows the window so the overlay always covers it exactly.
    if (aboutOverlay != nullptr)
        aboutOverlay->setBounds (getLocalBounds());
}

//==============================================================================
int VorlaneMervaAudioProcessorEditor::getPerformanceMode() const
{
    if (performanceModeParameter != nullptr)
    {
        // Takes the real-valued mode, rounds it, and clamps it to 0..3. A value of 2.4, for
        // example, gives CPU saver.
        const auto raw = performanceModeParameter->convertFrom0to1 (performanceModeParameter->getValue());
        return juce::jlimit (0, numPerformanceModes - 1, juce::roundToInt (raw));
    }

    // Without a mode parameter, the on/off cpuSaver maps to CPU saver when on and to optimal when
    // off.
    if (cpuSaverParameter != nullptr)
        return cpuSaverParameter->getValue() >= 0.5f ? modeCpuSaver : modeOptimal;

    return modeOptimal;
}

void VorlaneMervaAudioProcessorEditor::selectPerformanceMode (int mode)
{
    mode = juce::jlimit (0, numPerformanceModes - 1, mode);

    // Both writes land in one undo step, so a single undo restores mode and saver flag together.
    processor.performAsOneUndoStep ([this, mode]
    {
        if (performanceModeParameter != nullptr)
        {
            performanceModeParameter->beginChangeGesture();
            // Each write is wrapped in its own begin/end gesture, so a host that records
            // automation sees a complete change.
            performanceModeParameter->setValueNotifyingHost (performanceModeParameter->convertTo0to1 ((float) mode));
            performanceModeParameter->endChangeGesture();
        }

        if (cpuSaverParameter != nullptr)
        {
            cpuSaverParameter->beginChangeGesture();
            // Kept in step with the mode: on for CPU saver and ultra saver, off for full and
            // optimal.
            cpuSaverParameter->setValueNotifyingHost (mode > modeOptimal ? 1.0f : 0.0f);
            cpuSaverParameter->endChangeGesture();
        }
    });

    // Updated right away instead of waiting for the next timer tick.
    updatePerformanceSegmentButtons();
    updatePerformanceRestrictedGui();
}

void VorlaneMervaAudioProcessorEditor::updatePerformanceSegmentButtons()
{
    const auto mode = getPerformanceMode();

    // Both setters repaint only when something changes.
    for (int k = 0; k < numPerformanceModes; ++k)
    {
        auto& button = performanceButtons[(size_t) k];
        button.setToggleState (k == mode, juce::dontSendNotification);
        button.setAlpha (k == mode ? 1.0f : 0.72f);
    }
}

void VorlaneMervaAudioProcessorEditor::updatePerformanceRestrictedGui()
{
    const auto mode = getPerformanceMode();

    // Runs only when the mode differs from the one last applied, so timer ticks do not redo
    // enabling and fading.
    if (mode == restrictedGuiMode)
        return;

    restrictedGuiMode = mode;

    // The saving modes switch the modulation effects and the shimmer off, and
    // ULTRA SAVER thins the reverb.
    const auto modulationEffectsAvailable = mode < modeCpuSaver;
    const auto modulationEffectsAlpha = modulationEffectsAvailable ? 1.0f : 0.3f;
    const auto reverbAlpha = mode == modeUltraSaver ? 0.68f : 1.0f;

    for (auto* control : { static_cast<juce::Component*> (&effectToggles[0]), static_cast<juce::Component*> (&effectToggles[1]),
                           static_cast<juce::Component*> (&effectToggles[2]),
                           static_cast<juce::Component*> (&macroKnobs[chorusKnob]),
                           static_cast<juce::Component*> (&macroKnobs[shimmerKnob]) })
    {
        control->setEnabled (modulationEffectsAvailable);
        control->setAlpha (modulationEffectsAlpha);
    }

    // Reverb always stays usable. Ultra saver only fades it to 0.68 alpha, and every other mode
    // returns it to full opacity.
    for (auto* control : { static_cast<juce::Component*> (&effectToggles[reverbToggle]),
                           static_cast<juce::Component*> (&macroKnobs[reverbKnob]) })
    {
        control->setEnabled (true);
        control->setAlpha (reverbAlpha);
    }
}

//==============================================================================
bool VorlaneMervaAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is taken only while the overlay shows; otherwise it goes to the host.
    if (key.isKeyCode (juce::KeyPress::escapeKey) && aboutOverlay != nullptr && aboutOverlay->isVisible())
    {
        aboutOverlay->close();
        return true;
    }

    const auto modifiers = key.getModifiers();
    // Needs the command key and refuses Alt, so Alt combinations stay free for the host.
    if (! modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    // Lower-casing makes Shift+Z, which may report an upper-case code, match 'z' as well.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (letter == 'z')
    {
        if (modifiers.isShiftDown())
            redo();
        else
            undo();
        return true;
    }

    // Command+Y is redo; Command+Shift+Y is not claimed and returns false.
    if (letter == 'y' && ! modifiers.isShiftDown())
    {
        redo();
        return true;
    }

    return false;
}

bool VorlaneMervaAudioProcessorEditor::undo()
{
    const auto undone = processor.undoEdit();
    // Refreshes at once, so the controls not driven by attachments (tabs, dimming, rings,
    // subtitle, presets) show the undone state without waiting for the timer.
    refresh();
    return undone;
}

bool VorlaneMervaAudioProcessorEditor::redo()
{
    const auto redone = processor.redoEdit();
    refresh();
    return redone;
}

//==============================================================================
void VorlaneMervaAudioProcessorEditor::timerCallback()
{
    refresh();
}

void VorlaneMervaAudioProcessorEditor::refresh()
{
    updatePerformanceSegmentButtons();
    updatePerformanceRestrictedGui();
    refreshModulationRings();

    // Compares against the revision recorded by refreshSubtitle, so the subtitle is rebuilt only
    // after a tuning change.
    if (processor.getTuningRevision() != shownTuningRevision)
        refreshSubtitle();

    // An open list keeps its items until it closes.
    if (! categoryBox.isPopupActive() && ! presetBox.isPopupActive() && presetBrowser.presetChangedElsewhere())
        refreshPresetControls();
}

void VorlaneMervaAudioProcessorEditor::refreshModulationRings()
{
    for (size_t i = 0; i < macroKnobs.size(); ++i)
    {
        const auto target = knobTargetIndices[i];
        // The offset is clamped to -1..1. Knobs without a target read 0.
        const auto amount = target >= 0 ? juce::jlimit (-1.0f, 1.0f, processor.getDisplayedModulationOffset (target)) : 0.0f;
        auto& knob = macroKnobs[i];

        // Small drifts are skipped. A move from 0.3000 to 0.3004 repaints nothing; one to 0.3005
        // repaints.
        if (std::abs (amount - knob.getModulationAmount()) >= ringUpdateThreshold)
        {
            knob.setModulationAmount (amount);
            knob.repaint();
        }
    }
}

void VorlaneMervaAudioProcessorEditor::repaintOutputKnob()
{
    // The painted area can differ from the slider's bounds. It is mapped through the design
    // transform so the dirty region covers the knob in window pixels.
    const auto area = OutputKnobPainter::getPaintedArea (outputSlider.getBounds().toFloat());
    repaint (area.transformedBy (DesignSpace::transformFor (getWidth(), getHeight())).getSmallestIntegerContainer());
}

void VorlaneMervaAudioProcessorEditor::showAboutOverlay()
{
    // Sized again here in case the window was resized while the overlay was hidden.
    aboutOverlay->setBounds (getLocalBounds());
    aboutOverlay->setVisible (true);
    aboutOverlay->toFront (true);
}

void VorlaneMervaAudioProcessorEditor::refreshSubtitle()
{
    // Recorded first, so refresh sees this revision as shown.
    shownTuningRevision = processor.getTuningRevision();
    const auto tuning = processor.getTuning();
    auto text = juce::String (defaultSubtitle);

    // Only a loaded scale changes the text; a keyboard mapping alone leaves the default subtitle.
    // A scale without a description shows "Scala scale".
    if (tuning.scale.isNotEmpty())
        text = tuning.description.isNotEmpty() ? tuning.description : juce::String ("Scala scale");

    // Skips setText when nothing changed, to avoid a needless repaint.
    if (subtitleLabel.getText() != text)
        subtitleLabel.setText (text, juce::dontSendNotification);
}

//==============================================================================
namespace
{
enum TuningMenuItem
{
    // Numbering starts at 1 because showMenuAsync reports 0 when the menu is dismissed without a
    // choice.
    loadScaleItem = 1,
    loadKeyboardMappingItem,
    standardTuningItem
};
} // namespace

void VorlaneMervaAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Only a popup-menu click that lands on the editor itself, on bare background, opens the menu.
    if (! event.mods.isPopupMenu() || event.eventComponent != this || ! opensContextMenuAt (event.getPosition()))
        return;

    // The callback runs later, possibly after the window is gone, so it holds a SafePointer and
    // returns early when that pointer is null.
    createContextMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                       [safeThis = juce::Component::SafePointer<VorlaneMervaAudioProcessorEditor> (this)] (int result)
    {
        if (safeThis == nullptr)
            return;

        if (result == loadScaleItem)
            safeThis->loadTuningFromDisk (TuningFileKind::scale);
        else if (result == loadKeyboardMappingItem)
            safeThis->loadTuningFromDisk (TuningFileKind::keyboardMapping);
        else if (result == standardTuningItem)
            safeThis->useStandardTuning();
    });
}

// getComponentAt returns this only where no click-taking child covers the point, and the visible
// overlay blocks the menu.
bool VorlaneMervaAudioProcessorEditor::opensContextMenuAt (juce::Point<int> position)
{
    // Decorative texts let clicks through, so only the window itself answers here.
    return getLocalBounds().contains (position) && getComponentAt (position) == this
           && ! aboutOverlay->isVisible();
}

juce::PopupMenu VorlaneMervaAudioProcessorEditor::createContextMenu()
{
    const auto tuning = processor.getTuning();
    const auto isStandard = tuning.scale.isEmpty() && tuning.keyboardMapping.isEmpty();

    juce::PopupMenu tuningMenu;
    // Both load items are greyed out while a file dialog is already open.
    tuningMenu.addItem (loadScaleItem, juce::String::fromUTF8 ("Load Scala scale\xe2\x80\xa6"), ! fileDialogs->isBusy());
    tuningMenu.addItem (loadKeyboardMappingItem, juce::String::fromUTF8 ("Load keyboard mapping\xe2\x80\xa6"), ! fileDialogs->isBusy());
    tuningMenu.addSeparator();
    // The item is ticked when neither a scale nor a keyboard mapping is loaded.
    tuningMenu.addItem (standardTuningItem, "Standard tuning", true, isStandard);

    juce::PopupMenu menu;
    menu.addSubMenu ("Tuning", tuningMenu);
    return menu;
}

void VorlaneMervaAudioProcessorEditor::loadTuningFromDisk (TuningFileKind kind)
{
    const auto isScale = kind == TuningFileKind::scale;
    // Starts in the home folder, with the file filter matching the kind: .scl for scales, .kbm for
    // mappings.
    fileDialogs->chooseFileToOpen (isScale ? "Load Scala scale" : "Load keyboard mapping",
                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                   [this, kind] (const juce::File& file) { openTuningFile (file, kind); },
                                   isScale ? "*.scl" : "*.kbm");
}

void VorlaneMervaAudioProcessorEditor::openTuningFile (const juce::File& file, TuningFileKind kind)
{
    const auto isScale = kind == TuningFileKind::scale;
    // A read error skips the processor call and goes straight to the message.
    const auto contents = TuningFile::read (file);
    auto error = contents.error;

    if (error.isEmpty())
    {
        const auto current = processor.getTuning();
        // Only the chosen half changes; the other half of the current tuning is passed back
        // unchanged.
        error = isScale ? processor.setTuning (contents.text, current.keyboardMapping)
                        : processor.setTuning (current.scale, contents.text);
    }

    // Any read or setTuning error is shown as one sentence naming the file. The processor's tuning
    // stays as it was.
    if (error.isNotEmpty())
        fileDialogs->showProblem ("The " + juce::String (isScale ? "scale" : "keyboard mapping") + " \"" + file.getFileName()
                                  + "\" cannot be used: " + error + ". The tuning is unchanged.");

    // Runs whether or not loading worked, to keep the subtitle in step with the processor.
    refreshSubtitle();
}

void VorlaneMervaAudioProcessorEditor::useStandardTuning()
{
    // Empty scale and mapping mean standard tuning, which the context menu then shows ticked.
    processor.setTuning ({}, {});
    refreshSubtitle();
}

//==============================================================================
void VorlaneMervaAudioProcessorEditor::refreshPresetControls()
{
    // These wrappers pass straight to presetBrowser, which owns the boxes and the favourite button
    // it was built with.
    presetBrowser.refreshPresetControls();
}

void VorlaneMervaAudioProcessorEditor::updatePresetFavouriteButton()
{
    presetBrowser.updatePresetFavouriteButton();
}

void VorlaneMervaAudioProcessorEditor::loadSelectedPreset()
{
    presetBrowser.loadSelectedPreset();
}

void VorlaneMervaAudioProcessorEditor::stepVisiblePreset (int delta)
{
    presetBrowser.stepVisiblePreset (delta);
}

void VorlaneMervaAudioProcessorEditor::loadPresetFromDisk()
{
    // Opens in the presets folder, and the chosen file goes to openPresetFile.
    fileDialogs->chooseFileToOpen ("Load Vorlane Merva preset", PresetBrowser::getPresetsFolder(),
                                   [this] (const juce::File& file) { openPresetFile (file); });
}

void VorlaneMervaAudioProcessorEditor::saveCurrentPreset()
{
    // A second dialog is not opened while one is still showing.
    if (fileDialogs->isBusy())
        return;

    // The first save on a machine makes the folder the dialog starts in.
    PresetBrowser::getPresetsFolder().createDirectory();
    fileDialogs->chooseFileToSave ("Save Vorlane Merva preset", presetBrowser.getSuggestedSaveFile(),
                                   [this] (const juce::File& file) { savePresetAs (file); });
}

void VorlaneMervaAudioProcessorEditor::openPresetFile (const juce::File& file)
{
    // The browser does the loading; this method only turns a failure into a shown message.
    const auto result = presetBrowser.loadPresetFile (file);

    if (! result.succeeded)
        fileDialogs->showProblem (result.message);
}

void VorlaneMervaAudioProcessorEditor::savePresetAs (const juce::File& chosen)
{
    // The extension is added before the existence check, so typing a name without it still finds a
    // file that is already there.
    const auto target = PresetFileFormat::withPresetExtension (chosen);

    auto save = [this, target]
    {
        const auto result = presetBrowser.savePresetFile (target);

        if (! result.succeeded)
            fileDialogs->showProblem (result.message);
    };

    // An existing file is saved only after the user agrees to replace it; a new file is saved
    // straight away.
    if (target.exists())
        fileDialogs->askToReplace (target, save);
    else
        save();
}
