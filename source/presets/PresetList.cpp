/*
 * Builds each filtered list by passing every bank entry and then every user entry through one
 * lambda. That lambda numbers the name first and then decides whether the entry is kept. Lookups
 * scan the items in order and return the first match.
 */
#include "PresetList.h"

#include <map>

bool PresetList::Item::isSameEntry (const Item& other) const
{
    // A user item has bankIndex -1, so it never equals a factory item here.
    if (isFactory() || other.isFactory())
        return bankIndex == other.bankIndex;

    // Once either side has a file, only the files decide. Two user items without files fall
    // through to the index test.
    if (file != juce::File() || other.file != juce::File())
        return file == other.file;

    // Two items with no identity at all never match.
    return userIndex >= 0 && userIndex == other.userIndex;
}

PresetList::PresetList (const std::vector<PresetData>& bank, const std::vector<UserPresetLibrary::Entry>& userEntries,
                        const juce::StringArray& favouriteNames, const juce::String& category)
{
    // Labels are counted over every preset, kept or not, so that they do not
    // change with the category.
    std::map<juce::String, int> holders;

    auto consider = [&] (const PresetData& preset, Item item)
    {
        // The count rises before the filter is applied, so holders that are left out still use up
        // a number. A bank "Pad" in "Keys" makes the user "Pad" read "Pad (2)" even in the "User"
        // list, where it is the only "Pad".
        const auto count = ++holders[preset.name];
        const auto kept = category == allSounds || preset.category == category || (category == user && ! item.isFactory())
                          || (category == favourites && favouriteNames.contains (preset.name));

        if (! kept)
            return;

        item.name = preset.name;
        item.label = count == 1 ? preset.name : preset.name + " (" + juce::String (count) + ")";
        items.push_back (std::move (item));
    };

    for (size_t i = 0; i < bank.size(); ++i)
        consider (bank[i], { (int) i, -1, {}, {}, {} });

    for (size_t i = 0; i < userEntries.size(); ++i)
        consider (userEntries[i].preset, { -1, (int) i, userEntries[i].file, {}, {} });
}

juce::StringArray PresetList::getNames() const
{
    juce::StringArray names;
    for (const auto& item : items)
        names.add (item.name);
    return names;
}

juce::StringArray PresetList::getLabels() const
{
    juce::StringArray labels;
    for (const auto& item : items)
        labels.add (item.label);
    return labels;
}

// The first item with this label, checking in list order.
int PresetList::indexOfLabel (const juce::String& label) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].label == label)
            return (int) i;

    return -1;
}

int PresetList::indexOfEntry (const Item& entry) const
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].isSameEntry (entry))
            return (int) i;

    return -1;
}
