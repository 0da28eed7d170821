#pragma once

#include <juce_core/juce_core.h>

// The favourite preset names, kept in a small settings file beside the
// presets folder so that every instance shares them and they survive a
// restart. Each change re-reads the file first (another instance may have
// changed it) and writes it whole through a temporary file. A file that
// cannot be read holds no favourites.
class FavouritePresetStore
{
public:
    explicit FavouritePresetStore (juce::File settingsFile);

    // "<user application data>/Dovik Audio/Vorlane Merva/Favourites.settings".
    static juce::File getDefaultFile();

    const juce::File& getFile() const noexcept { return file; }
    const juce::StringArray& getNames() const noexcept { return names; }
    bool contains (const juce::String& name) const { return names.contains (name); }

    // Reads the file again.
    void reload();

    // Marks or unmarks a name and writes the file; false when the write failed
    // (the change then lasts only as long as this object).
    bool setFavourite (const juce::String& name, bool isFavourite);

private:
    bool save() const;

    juce::File file;
    juce::StringArray names;
};
