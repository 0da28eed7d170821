#pragma once

#include "AboutOverlay.h"
#include "EditorBackdrop.h"
#include "MacroOrb.h"
#include "PresetBrowser.h"
#include "PresetFileDialogs.h"
#include "SmallMacroKnob.h"
#include "VisionCore.h"
#include "VorlaneButtonLookAndFeel.h"
#include "VorlaneComboLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

class VorlaneMervaAudioProcessor;

// The plug-in window. It creates, places and wires the controls; the controls
// draw themselves. Everything is laid out in a 1180 x 720 design space that is
// scaled uniformly and centred in the window. All lasting state lives in the
// processor and its parameters, so the window can come and go at any time.
class VorlaneMervaAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using MacroOrb = ::MacroOrb;
    using SmallMacroKnob = ::SmallMacroKnob;
    using VisionCore = ::VisionCore;
    using AboutOverlay = ::AboutOverlay;

    static constexpr int numMacroKnobs = 13;
    static constexpr int numPerformanceModes = 4;
    static constexpr int numEffectToggles = 4;
    static constexpr int refreshIntervalMs = 50;

    explicit VorlaneMervaAudioProcessorEditor (VorlaneMervaAudioProcessor&);
    ~VorlaneMervaAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Ctrl+Z undoes the last edit, Ctrl+Shift+Z (or Ctrl+Y) redoes it (Cmd on
    // macOS); Escape closes the About card.
    bool keyPressed (const juce::KeyPress&) override;

    // What the keys do.
    bool undo();
    bool redo();

    // 0 FULL, 1 OPTIMAL, 2 CPU SAVER, 3 ULTRA SAVER, from `performanceMode`,
    // else from `cpuSaver`, else OPTIMAL.
    int getPerformanceMode() const;

    // What a click on performance button `mode` does: writes `performanceMode`
    // and `cpuSaver` as one host gesture each, then updates the buttons.
    void selectPerformanceMode (int mode);

    void updatePerformanceSegmentButtons();
    void updatePerformanceRestrictedGui();

    // The 50 ms refresh: performance buttons, modulation rings, and the preset
    // row when the host changed the preset.
    void refresh();

    // The preset row (its behaviour lives in the PresetBrowser).
    void refreshPresetControls();
    void updatePresetFavouriteButton();
    void loadSelectedPreset();
    void stepVisiblePreset (int delta);

    // LOAD and SAVE: a dialog, then the steps below. Ignored while a dialog is open.
    void loadPresetFromDisk();
    void saveCurrentPreset();

    // What follows the dialogs: loads `file`, or saves to `chosen` (with the
    // preset extension added, after asking before replacing a file), telling
    // the user when it fails.
    void openPresetFile (const juce::File& file);
    void savePresetAs (const juce::File& chosen);

    PresetFileDialogs& getFileDialogs() noexcept { return *fileDialogs; }

    // A right-click on the window's background (not on a control) opens the
    // context menu with its "Tuning" submenu; the layout stays as designed.
    void mouseDown (const juce::MouseEvent&) override;
    bool opensContextMenuAt (juce::Point<int> position);
    juce::PopupMenu createContextMenu();

    // The tuning menu's actions. Loading a scale keeps the keyboard mapping
    // and the reverse; a file that cannot be used changes nothing and says why.
    enum class TuningFileKind { scale, keyboardMapping };
    void loadTuningFromDisk (TuningFileKind kind);
    void openTuningFile (const juce::File& file, TuningFileKind kind);
    void useStandardTuning();

    static constexpr const char* defaultSubtitle = "Ensemble Strings Synth";

private:
    void timerCallback() override;
    void refreshModulationRings();
    void repaintOutputKnob();
    void showAboutOverlay();
    void refreshSubtitle();

    // The eighteen text buttons, which all take the button look.
    static constexpr int numTextButtons = 18;
    std::array<juce::TextButton*, numTextButtons> getTextButtons();

    VorlaneMervaAudioProcessor& processor;

    // Shared by every open window; declared first so that they outlive the controls.
    juce::SharedResourcePointer<VorlaneButtonLookAndFeel> buttonLook;
    juce::SharedResourcePointer<VorlaneComboLookAndFeel> comboLook;

    MacroOrb gestureOrb;
    MacroOrb fieldOrb;
    VisionCore visionCore;
    std::array<SmallMacroKnob, numMacroKnobs> macroKnobs;
    juce::Label titleLabel;
    juce::Label subtitleLabel;
    juce::Slider outputSlider;
    juce::TextButton aboutButton;
    juce::TextButton previousPresetButton;
    juce::TextButton nextPresetButton;
    juce::TextButton favouriteButton;
    juce::TextButton savePresetButton;
    juce::TextButton loadPresetButton;
    juce::ComboBox categoryBox;
    juce::ComboBox presetBox;
    juce::TextButton resetButton;
    juce::TextButton panicButton;
    juce::TextButton inspireButton;
    juce::TextButton evolveButton;
    juce::Label performanceLabel;
    std::array<juce::TextButton, numPerformanceModes> performanceButtons;
    std::array<juce::TextButton, numEffectToggles> effectToggles;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> gestureAttachment;
    std::unique_ptr<SliderAttachment> fieldAttachment;
    std::unique_ptr<SliderAttachment> visionCoreAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> knobAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> effectAttachments;

    std::unique_ptr<AboutOverlay> aboutOverlay;
    std::unique_ptr<PresetFileDialogs> fileDialogs;

    PresetBrowser presetBrowser;

    // Shows a name that its box cuts short; a child of the window, as plug-ins need.
    juce::TooltipWindow tooltipWindow { this, 600 };

    EditorBackdrop backdrop;

    // Looked up once; nullptr when the parameter does not exist.
    juce::RangedAudioParameter* performanceModeParameter = nullptr;
    juce::RangedAudioParameter* cpuSaverParameter = nullptr;

    // Each knob's index in the modulation target table, or -1.
    std::array<int, numMacroKnobs> knobTargetIndices {};

    // The mode whose restrictions the controls show; -1 before the first update.
    int restrictedGuiMode = -1;

    // The processor's tuning revision the subtitle shows.
    juce::uint32 shownTuningRevision = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneMervaAudioProcessorEditor)
};
