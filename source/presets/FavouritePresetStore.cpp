#include "FavouritePresetStore.h"

#include "SafeXmlReader.h"
#include "UserPresetLibrary.h"

#include <juce_data_structures/juce_data_structures.h>

namespace
{
constexpr const char* favouritesKey = "favourites";
constexpr const char* listTag = "FAVOURITES";
constexpr const char* presetTag = "PRESET";
constexpr const char* nameAttribute = "name";

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;  // written only when asked, so a failure is seen
    return options;
}

// JUCE's own readers trust the file (its binary reader loops on a forged
// count, its XML reader recurses without limit): a settings file is handed
// to them only once the strict reader has accepted it.
bool isSafeToRead (const juce::File& file)
{
    return SafeXmlReader::parseFile (file) != nullptr;
}
} // namespace

FavouritePresetStore::FavouritePresetStore (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

juce::File FavouritePresetStore::getDefaultFile()
{
    return UserPresetLibrary::getDefaultFolder().getSiblingFile ("Favourites.settings");
}

void FavouritePresetStore::reload()
{
    names.clear();

    if (! isSafeToRead (file))
        return;

    const juce::PropertiesFile settings (file, settingsOptions());

    if (const auto list = settings.getXmlValue (favouritesKey))
        for (const auto* preset : list->getChildWithTagNameIterator (presetTag))
            names.addIfNotAlreadyThere (preset->getStringAttribute (nameAttribute));
}

bool FavouritePresetStore::setFavourite (const juce::String& name, bool isFavourite)
{
    reload();

    if (isFavourite)
        names.addIfNotAlreadyThere (name);
    else
        names.removeString (name);

    return save();
}

bool FavouritePresetStore::save() const
{
    // An unreadable file is replaced by the favourites this instance holds.
    if (file.existsAsFile() && ! isSafeToRead (file))
        file.deleteFile();

    juce::PropertiesFile settings (file, settingsOptions());

    juce::XmlElement list (listTag);
    for (const auto& name : names)
        list.createNewChildElement (presetTag)->setAttribute (nameAttribute, name);

    settings.setValue (favouritesKey, &list);
    return settings.save();
}
