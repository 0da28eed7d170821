#pragma once

#include "UserPresetLibrary.h"

#include <vector>

// The presets a list shows for a category filter: the matching bank entries
// in bank order, then the matching user presets in the library's order. Each
// item keeps its identity (a bank index, or a user entry and its file), so
// picking it plays exactly that record whatever its name. Presets that share
// a name are told apart by their labels: the second "Pad" of all presets
// (bank first) is "Pad (2)", the same in every category.
class PresetList
{
public:
    static constexpr const char* allSounds = "All Sounds";
    static constexpr const char* user = "User";
    static constexpr const char* favourites = "Favourites";

    struct Item
    {
        int bankIndex = -1;  // the bank entry, or -1 for a user preset
        int userIndex = -1;  // the user entry, or -1 for a bank entry
        juce::File file;     // the user entry's file, if it has one
        juce::String name;   // the record's name
        juce::String label;  // the name, with " (n)" for its n-th holder

        bool isFactory() const noexcept { return bankIndex >= 0; }
        bool isValid() const noexcept { return bankIndex >= 0 || userIndex >= 0; }

        // The same preset: the same bank entry, the same file, or (for a
        // preset held only in memory) the same user entry.
        bool isSameEntry (const Item& other) const;
    };

    // Kept by category: "All Sounds" keeps everything, "User" every user
    // preset, "Favourites" the presets whose name is in `favouriteNames`, and
    // any other text the presets of that category.
    PresetList (const std::vector<PresetData>& bank, const std::vector<UserPresetLibrary::Entry>& userEntries,
                const juce::StringArray& favouriteNames, const juce::String& category);

    const std::vector<Item>& getItems() const noexcept { return items; }
    int size() const noexcept { return (int) items.size(); }
    bool isEmpty() const noexcept { return items.empty(); }

    juce::StringArray getNames() const;
    juce::StringArray getLabels() const;

    // Position of the item with this label, or of this entry, or -1.
    int indexOfLabel (const juce::String& label) const;
    int indexOfEntry (const Item& entry) const;

private:
    std::vector<Item> items;
};
