#include "PresetBrowser.h"

#include "../presets/PresetFileFormat.h"
#include "../processor/VorlaneMervaAudioProcessor.h"

namespace
{
const juce::String favouritePrefix (juce::CharPointer_UTF8 ("\xe2\x98\x85 "));     // black star
const juce::String notFavouritePrefix (juce::CharPointer_UTF8 ("\xe2\x98\x86 "));  // white star
const juce::String favouriteText (juce::CharPointer_UTF8 ("\xe2\x98\x85"));
const juce::String notFavouriteText (juce::CharPointer_UTF8 ("\xe2\x98\x86"));

constexpr const char* inspiredText = "Inspired Ensemble";
constexpr const char* evolvedText = "Evolved Ensemble";
constexpr const char* defaultFileName = "Vorlane Merva Preset";
constexpr const char* makerFolder = "Dovik Audio";
} // namespace

PresetBrowser::PresetBrowser (VorlaneMervaAudioProcessor& owner, juce::ComboBox& categories, juce::ComboBox& presets,
                              juce::Button& favourite)
    : processor (owner)
    , categoryBox (categories)
    , presetBox (presets)
    , favouriteButton (favourite)
    , seenPresetRevision (owner.getPresetIdentityRevision())
{
}

juce::File PresetBrowser::getPresetsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makerFolder)
        .getChildFile ("Vorlane Merva")
        .getChildFile ("Presets");
}

juce::File PresetBrowser::getSuggestedSaveFile() const
{
    auto name = juce::File::createLegalFileName (processor.getCurrentPresetName().trim());
    if (name.isEmpty())
        name = defaultFileName;

    return getPresetsFolder().getChildFile (name + PresetFileFormat::fileExtension);
}

//==============================================================================
juce::StringArray PresetBrowser::getCategories() const
{
    juce::StringArray categories { allSoundsCategory };

    for (const auto& preset : processor.getFactoryPresets())
        if (preset.category.isNotEmpty())
            categories.addIfNotAlreadyThere (preset.category);

    if (! processor.getUserPresets().empty())
        categories.add (userCategory);

    return categories;
}

juce::String PresetBrowser::getCategoryFilter() const
{
    const auto text = categoryBox.getText();
    return text.isEmpty() ? juce::String (allSoundsCategory) : text;
}

juce::StringArray PresetBrowser::getVisiblePresetNames() const
{
    return getVisiblePresetNames (getCategoryFilter());
}

juce::StringArray PresetBrowser::getVisiblePresetNames (const juce::String& category) const
{
    return processor.getFactoryPresetNames (category);
}

void PresetBrowser::refreshPresetControls()
{
    auto category = getCategoryFilter();
    const auto categories = getCategories();

    categoryBox.clear (juce::dontSendNotification);
    for (int k = 0; k < categories.size(); ++k)
        categoryBox.addItem (categories[k], k + 1);

    if (! categories.contains (category))
        category = allSoundsCategory;

    categoryBox.setText (category, juce::dontSendNotification);

    const auto visible = getVisiblePresetNames (category);
    const auto& favourites = processor.getFavouritePresetNames();

    presetBox.clear (juce::dontSendNotification);
    for (int j = 0; j < visible.size(); ++j)
        presetBox.addItem ((favourites.contains (visible[j]) ? favouritePrefix : notFavouritePrefix) + visible[j], j + 1);

    const auto current = processor.getCurrentPresetName();
    const auto position = visible.indexOf (current);

    if (position >= 0)
        presetBox.setSelectedId (position + 1, juce::dontSendNotification);
    else
        presetBox.setText (current, juce::dontSendNotification);

    updatePresetFavouriteButton();
    noteOwnChange();
}

void PresetBrowser::updatePresetFavouriteButton()
{
    const auto isFavourite = processor.getFavouritePresetNames().contains (processor.getCurrentPresetName());
    const auto& text = isFavourite ? favouriteText : notFavouriteText;

    if (favouriteButton.getButtonText() != text)
        favouriteButton.setButtonText (text);

    favouriteButton.repaint();
}

void PresetBrowser::loadSelectedPreset()
{
    const auto visible = getVisiblePresetNames();
    const auto selected = presetBox.getSelectedId();

    if (selected < 1 || selected > visible.size())
        return;

    // By name: the first preset of that name wins, factory presets first.
    const auto index = processor.findFactoryPresetIndex (visible[selected - 1], getCategoryFilter());
    if (index < 0)
        return;

    const auto numFactory = (int) processor.getFactoryPresets().size();
    const auto isFactory = index < numFactory;
    processor.applyPresetData (isFactory ? processor.getFactoryPresets()[(size_t) index]
                                         : processor.getUserPresets()[(size_t) (index - numFactory)]);
    processor.setCurrentPresetIsFactory (isFactory);
    refreshPresetControls();
}

void PresetBrowser::stepVisiblePreset (int delta)
{
    const auto visible = getVisiblePresetNames();
    const auto n = visible.size();

    if (n == 0)
        return;

    auto selected = presetBox.getSelectedId();
    if (selected < 1 || selected > n)
        selected = juce::jmax (0, visible.indexOf (processor.getCurrentPresetName())) + 1;

    const auto next = ((selected - 1 + delta) % n + n) % n + 1;
    presetBox.setSelectedId (next, juce::sendNotificationSync);
}

void PresetBrowser::categoryChosen()
{
    refreshPresetControls();

    // A category pick always plays a preset of that category.
    if (presetBox.getSelectedId() == 0 && presetBox.getNumItems() > 0)
        presetBox.setSelectedId (1, juce::dontSendNotification);

    loadSelectedPreset();
}

void PresetBrowser::toggleFavourite()
{
    const auto current = processor.getCurrentPresetName();
    processor.setFavourite (current, ! processor.getFavouritePresetNames().contains (current));
    updatePresetFavouriteButton();
    refreshPresetControls();
}

void PresetBrowser::reset()
{
    processor.engineResetPending.store (true);

    if (! processor.getFactoryPresets().empty())
    {
        processor.applyPresetData (processor.getFactoryPresets().front());
        processor.setCurrentPresetIsFactory (true);
    }

    categoryBox.setText (processor.getCurrentPresetCategory(), juce::dontSendNotification);
    refreshPresetControls();
    updatePresetFavouriteButton();
}

void PresetBrowser::inspire()
{
    processor.applyPresetData (processor.createRandomVorlanePreset());
    presetBox.setText (inspiredText, juce::dontSendNotification);
    updatePresetFavouriteButton();
    noteOwnChange();
}

void PresetBrowser::evolve()
{
    processor.applyPresetData (processor.evolveCurrentVorlanePreset());
    presetBox.setText (evolvedText, juce::dontSendNotification);
    updatePresetFavouriteButton();
    noteOwnChange();
}

//==============================================================================
PresetBrowser::FileResult PresetBrowser::loadPresetFile (const juce::File& file)
{
    const auto preset = PresetFileFormat::readFile (file);

    if (! preset.has_value())
        return { false, "\"" + file.getFileName() + "\" could not be read as a Vorlane Merva preset. Nothing was changed." };

    applyAsUserPreset (*preset);
    return { true, {} };
}

PresetBrowser::FileResult PresetBrowser::savePresetFile (const juce::File& file)
{
    auto preset = processor.captureCurrentPresetData();
    preset.name = PresetFileFormat::presetNameForFile (file);
    preset.category = userCategory;

    if (! PresetFileFormat::writeFile (preset, file))
        return { false, "The preset could not be saved as \"" + file.getFullPathName() + "\". Nothing was changed." };

    applyAsUserPreset (preset);
    return { true, {} };
}

void PresetBrowser::applyAsUserPreset (const PresetData& preset)
{
    processor.addUserPreset (preset);
    processor.applyPresetData (preset);
    processor.setCurrentPresetIsFactory (false);
    categoryBox.setText (userCategory, juce::dontSendNotification);
    refreshPresetControls();
}

//==============================================================================
bool PresetBrowser::presetChangedElsewhere()
{
    const auto revision = processor.getPresetIdentityRevision();
    if (revision == seenPresetRevision)
        return false;

    seenPresetRevision = revision;
    return true;
}

void PresetBrowser::noteOwnChange()
{
    seenPresetRevision = processor.getPresetIdentityRevision();
}
