/*
 * Drives the preset row's category box, preset box and favourite button from state held in the
 * processor. Each action asks the processor for a change, then rebuilds the boxes through
 * refreshPresetControls without sending change notifications. Preset box item IDs are positions in
 * the processor's list for the current category plus one, so loading and stepping map a selected
 * ID back to that list's entry. A revision counter read from the processor separates this row's
 * own changes, recorded by noteOwnChange, from outside ones, which presetChangedElsewhere reports
 * once. LOAD and SAVE both end in applyAsUserPreset, which rescans the folder before storing and
 * applying the file's preset.
 */
#include "PresetBrowser.h"

#include "../presets/PresetFileFormat.h"
#include "../presets/PresetList.h"
#include "../presets/UserPresetLibrary.h"
#include "../processor/VorlaneMervaAudioProcessor.h"

namespace
{
// Prefixes put before each preset label to mark favourites; the favourite button uses the bare
// marks below.
const juce::String favouritePrefix (juce::CharPointer_UTF8 ("\xe2\x98\x85 "));     // black star
const juce::String notFavouritePrefix (juce::CharPointer_UTF8 ("\xe2\x98\x86 "));  // white star
const juce::String favouriteText (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
const juce::String notFavouriteText (juce::CharPointer_UTF8 ("\xe2\x98\x86"));

// File name used when the current preset's name is empty after trimming and being made legal.
constexpr const char* defaultFileName = "Vorlane Merva Preset";
} // namespace

PresetBrowser::PresetBrowser (VorlaneMervaAudioProcessor& owner, juce::ComboBox& categories, juce::ComboBox& presets,
                              juce::Button& favourite)
    : processor (owner)
    , categoryBox (categories)
    , presetBox (presets)
    , favouriteButton (favourite)
    , seenPresetRevision (owner.getPresetIdentityRevision())
{
    // Opening either list reads the presets folder and the favourites again.
    categoryBox.addMouseListener (this, true);
    presetBox.addMouseListener (this, true);
}

PresetBrowser::~PresetBrowser()
{
    // The boxes are only referenced, not owned, so the listeners added in the constructor are
    // removed here.
    categoryBox.removeMouseListener (this);
    presetBox.removeMouseListener (this);
}

juce::File PresetBrowser::getPresetsFolder()
{
    return UserPresetLibrary::getDefaultFolder();
}

void PresetBrowser::mouseDown (const juce::MouseEvent&)
{
    // The box shows its list after this event, from the items rebuilt here.
    listOpening();
}

void PresetBrowser::listOpening()
{
    // The rescan comes first so the rebuilt lists include files added or removed since the last
    // opening.
    processor.rescanUserPresets();
    refreshPresetControls();
}

juce::File PresetBrowser::getSuggestedSaveFile() const
{
    // An all-space name trims to empty and so falls back to the default file name.
    auto name = juce::File::createLegalFileName (processor.getCurrentPresetName().trim());
    if (name.isEmpty())
        name = defaultFileName;

    return getPresetsFolder().getChildFile (name + PresetFileFormat::fileExtension);
}

//==============================================================================
juce::StringArray PresetBrowser::getCategories() const
{
    // All Sounds is always first, which makes it item 1 in the category box.
    juce::StringArray categories { allSoundsCategory };

    // Categories are added in bank order, each only once; an empty category adds nothing.
    for (const auto& preset : processor.getFactoryPresets())
        if (preset.category.isNotEmpty())
            categories.addIfNotAlreadyThere (preset.category);

    // User is listed only while at least one user preset exists.
    if (! processor.getUserPresets().empty())
        categories.add (userCategory);

    return categories;
}

juce::String PresetBrowser::getCategoryFilter() const
{
    const auto text = categoryBox.getText();
    // Empty box text, before anything is chosen, means All Sounds.
    return text.isEmpty() ? juce::String (allSoundsCategory) : text;
}

juce::StringArray PresetBrowser::getVisiblePresetNames() const
{
    return getVisiblePresetNames (getCategoryFilter());
}

juce::StringArray PresetBrowser::getVisiblePresetNames (const juce::String& category) const
{
    return processor.getPresetList (category).getLabels();
}

void PresetBrowser::refreshPresetControls()
{
    // The filter is read before the box is cleared, because clearing also wipes the box's text.
    auto category = getCategoryFilter();
    const auto categories = getCategories();

    categoryBox.clear (juce::dontSendNotification);
    // IDs start at 1 because JUCE reserves ID 0 for "nothing selected".
    for (int k = 0; k < categories.size(); ++k)
        categoryBox.addItem (categories[k], k + 1);

    // A category that no longer exists, such as User after the last user file is gone, falls back
    // to All Sounds.
    if (! categories.contains (category))
        category = allSoundsCategory;

    categoryBox.setText (category, juce::dontSendNotification);

    const auto visible = processor.getPresetList (category);
    const auto& favourites = processor.getFavouritePresetNames();

    presetBox.clear (juce::dontSendNotification);
    // ID j + 1 stands for entry j of `visible`; loadSelectedPreset and stepVisiblePreset rely on
    // this mapping.
    for (int j = 0; j < visible.size(); ++j)
    {
        const auto& item = visible.getItems()[(size_t) j];
        // Favourites are matched by name, so every entry sharing a favourite's name gets the mark.
        presetBox.addItem ((favourites.contains (item.name) ? favouritePrefix : notFavouritePrefix) + item.label, j + 1);
    }

    // The entry the sound came from; else (a host state, a rename) the first of its name.
    const auto current = processor.getCurrentPresetName();
    // Matching the entry first keeps the right item selected when names repeat; for example, the
    // second "Pad" stays selected rather than the first.
    auto position = visible.indexOfEntry (processor.getCurrentPresetEntry());
    if (position < 0)
        position = visible.getNames().indexOf (current);

    // With no match, the name still shows as text while ID 0 stays selected, so no list item looks
    // chosen.
    if (position >= 0)
        presetBox.setSelectedId (position + 1, juce::dontSendNotification);
    else
        presetBox.setText (current, juce::dontSendNotification);

    presetBox.setTooltip (getListNote());

    updatePresetFavouriteButton();
    // Records the revision after this row's own changes, so presetChangedElsewhere does not report
    // them.
    noteOwnChange();
}

void PresetBrowser::updatePresetFavouriteButton()
{
    const auto isFavourite = processor.getFavouritePresetNames().contains (processor.getCurrentPresetName());
    const auto& text = isFavourite ? favouriteText : notFavouriteText;

    // The text is replaced only when it differs; the repaint happens either way.
    if (favouriteButton.getButtonText() != text)
        favouriteButton.setButtonText (text);

    favouriteButton.repaint();
}

juce::String PresetBrowser::getListNote() const
{
    return processor.getUserPresetLibrary().describeProblems();
}

void PresetBrowser::loadSelectedPreset()
{
    const auto visible = processor.getPresetList (getCategoryFilter());
    const auto selected = presetBox.getSelectedId();

    // ID 0 (only a name shown) or an ID past the end of a shrunken list loads nothing.
    if (selected < 1 || selected > visible.size())
        return;

    // That very entry, whatever its name: presets that share one each play their own.
    if (processor.applyPresetListItem (visible.getItems()[(size_t) (selected - 1)]))
        refreshPresetControls();
}

void PresetBrowser::stepVisiblePreset (int delta)
{
    const auto visible = processor.getPresetList (getCategoryFilter());
    const auto n = visible.size();

    if (n == 0)
        return;

    auto selected = presetBox.getSelectedId();
    // With no valid selection, stepping starts from the current preset's position, or from item 1
    // when the preset is not listed.
    if (selected < 1 || selected > n)
    {
        auto position = visible.indexOfEntry (processor.getCurrentPresetEntry());
        if (position < 0)
            position = visible.getNames().indexOf (processor.getCurrentPresetName());
        selected = juce::jmax (0, position) + 1;
    }

    // Wraps both ways; the extra + n turns the negative remainder C++ gives into a positive one.
    // For example, with n = 5, selected 1 and delta −1: (0 − 1) % 5 = −1, (−1 + 5) % 5 = 4, so
    // next = 5.
    const auto next = ((selected - 1 + delta) % n + n) % n + 1;
    // The synchronous notification lets the box's change handler run before this returns; that is
    // how stepping applies the preset.
    presetBox.setSelectedId (next, juce::sendNotificationSync);
}

void PresetBrowser::categoryChosen()
{
    refreshPresetControls();

    // A category pick always plays a preset of that category.
    if (presetBox.getSelectedId() == 0 && presetBox.getNumItems() > 0)
        presetBox.setSelectedId (1, juce::dontSendNotification);

    // If the category holds the current preset, that preset stays selected and is applied again;
    // otherwise item 1 was just selected silently.
    loadSelectedPreset();
}

void PresetBrowser::toggleFavourite()
{
    const auto current = processor.getCurrentPresetName();
    // The toggle is keyed by the current name, so one favourite covers every preset with that
    // name.
    processor.setFavourite (current, ! processor.getFavouritePresetNames().contains (current));
    updatePresetFavouriteButton();
    refreshPresetControls();
}

void PresetBrowser::reset()
{
    // Raised even when the bank is empty and no preset is applied below.
    processor.engineResetPending.store (true);

    // The first item of every preset is the bank's first entry.
    if (! processor.getFactoryPresets().empty())
        processor.applyPresetListItem (processor.getPresetList().getItems().front());

    // The box is set to the applied preset's category before the rebuild, and the rebuild keeps it
    // if that category is listed.
    categoryBox.setText (processor.getCurrentPresetCategory(), juce::dontSendNotification);
    refreshPresetControls();
    updatePresetFavouriteButton();
}

void PresetBrowser::inspire()
{
    // Only the new name is written into the preset box; the lists are not rebuilt.
    processor.applyPresetData (processor.createRandomVorlanePreset());
    presetBox.setText (processor.getCurrentPresetName(), juce::dontSendNotification);
    updatePresetFavouriteButton();
    noteOwnChange();
}

void PresetBrowser::evolve()
{
    // Same steps as inspire, with the data coming from evolveCurrentVorlanePreset.
    processor.applyPresetData (processor.evolveCurrentVorlanePreset());
    presetBox.setText (processor.getCurrentPresetName(), juce::dontSendNotification);
    updatePresetFavouriteButton();
    noteOwnChange();
}

//==============================================================================
PresetBrowser::FileResult PresetBrowser::loadPresetFile (const juce::File& file)
{
    const auto preset = PresetFileFormat::readFile (file);

    // An unreadable file returns before any rescan or apply, so nothing changes.
    if (! preset.has_value())
        return { false, "\"" + file.getFileName() + "\" could not be read as a Vorlane Merva preset. Nothing was changed." };

    applyAsUserPreset (*preset, file);
    return { true, {} };
}

PresetBrowser::FileResult PresetBrowser::savePresetFile (const juce::File& file)
{
    auto preset = processor.captureCurrentPresetData();
    // The preset takes its name from the file, not from the sound it was captured from.
    preset.name = PresetFileFormat::presetNameForFile (file);
    preset.category = userCategory;

    // Only a successful write goes on to store and apply; the failure message gives the full path.
    if (! PresetFileFormat::writeFile (preset, file))
        return { false, "The preset could not be saved as \"" + file.getFullPathName() + "\". Nothing was changed." };

    applyAsUserPreset (preset, file);
    return { true, {} };
}

void PresetBrowser::applyAsUserPreset (const PresetData& preset, const juce::File& file)
{
    // The folder is read again first, so the file keeps one entry: a replaced
    // file's entry is updated where it stands.
    processor.rescanUserPresets();
    // storeUserPreset returns the list entry for the file, which is applied at once.
    processor.applyPresetListItem (processor.storeUserPreset (preset, file));
    // User exists once the preset is stored, so pointing the box at it before the rebuild lists
    // the new entry.
    categoryBox.setText (userCategory, juce::dontSendNotification);
    refreshPresetControls();
}

//==============================================================================
bool PresetBrowser::presetChangedElsewhere()
{
    const auto revision = processor.getPresetIdentityRevision();
    // The same revision means no change since the last call or since this row's own change.
    if (revision == seenPresetRevision)
        return false;

    // Taking the new revision makes the next call return false, so each outside change is reported
    // once.
    seenPresetRevision = revision;
    return true;
}

void PresetBrowser::noteOwnChange()
{
    seenPresetRevision = processor.getPresetIdentityRevision();
}
