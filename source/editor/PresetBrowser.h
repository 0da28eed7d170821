#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VorlaneMervaAudioProcessor;
struct PresetData;

// What the preset row does: the category and preset lists with their
// favourite stars, stepping, loading, the favourite toggle, RESET, INSPIRE and
// EVOLVE, and the file work behind LOAD and SAVE. All preset state lives in
// the processor; the boxes only show it. The dialogs are not here, so the
// file work can be driven with any file.
class PresetBrowser : private juce::MouseListener
{
public:
    static constexpr const char* allSoundsCategory = "All Sounds";
    static constexpr const char* userCategory = "User";

    PresetBrowser (VorlaneMervaAudioProcessor& processor, juce::ComboBox& categoryBox, juce::ComboBox& presetBox,
                   juce::Button& favouriteButton);
    ~PresetBrowser() override;

    // "<user application data>/Dovik Audio/Vorlane Merva/Presets".
    static juce::File getPresetsFolder();

    // Where SAVE first points: the presets folder and the current preset's
    // name made safe for a file name, with the preset extension.
    juce::File getSuggestedSaveFile() const;

    // "All Sounds", the bank's categories in bank order, and "User" once a
    // user preset exists.
    juce::StringArray getCategories() const;

    // The labels the preset box lists for the category box's current text:
    // the presets' names, "Pad (2)" for the second preset named "Pad".
    juce::StringArray getVisiblePresetNames() const;

    // What the preset list could not show (unreadable files, files over the
    // cap), for its tooltip; empty when it shows everything.
    juce::String getListNote() const;

    // Rebuilds both lists from the processor and selects the current preset.
    // When the list does not hold it, the box shows its name with no item
    // selected: the row never shows a preset that is not playing.
    void refreshPresetControls();
    void updatePresetFavouriteButton();

    // A list is about to open (a press on either box): the presets folder and
    // the favourites are read again and both lists rebuilt.
    void listOpening();

    // Applies the preset selected in the preset box.
    void loadSelectedPreset();

    // Selects (and so applies) the previous or next visible preset, wrapping around.
    void stepVisiblePreset (int delta);

    // The user picked a category: its lists, then the current preset again
    // if the category holds it, else the category's first preset.
    void categoryChosen();

    void toggleFavourite();
    void reset();
    void inspire();
    void evolve();

    // The outcome of loading or saving a file; `message` tells the user why it failed.
    struct FileResult
    {
        bool succeeded = false;
        juce::String message;
    };

    // LOAD: the preset in `file` becomes a user preset and the current sound.
    // A file that cannot be read changes nothing.
    FileResult loadPresetFile (const juce::File& file);

    // SAVE: writes the current sound to `file` (the extension already added),
    // named after the file and in the category "User". A file already there is
    // replaced only by a complete new one; a failed write changes nothing.
    FileResult savePresetFile (const juce::File& file);

    // True once after the current preset changed without this row: a host
    // restored a state or renamed the program.
    bool presetChangedElsewhere();

private:
    juce::StringArray getVisiblePresetNames (const juce::String& category) const;
    juce::String getCategoryFilter() const;
    void mouseDown (const juce::MouseEvent&) override;
    void applyAsUserPreset (const PresetData& preset, const juce::File& file);
    void noteOwnChange();

    VorlaneMervaAudioProcessor& processor;
    juce::ComboBox& categoryBox;
    juce::ComboBox& presetBox;
    juce::Button& favouriteButton;
    juce::uint32 seenPresetRevision = 0;
};
