#pragma once

#include "PresetData.h"

#include <juce_core/juce_core.h>

#include <vector>

// The user presets: every ".adpreset" file in the presets folder, read again
// at each rescan, followed by presets loaded from elsewhere in this session.
// An entry is identified by its file (an entry without one exists only in
// memory), never by its name: two files may hold presets of one name.
class UserPresetLibrary
{
public:
    // Files beyond this many (in file-name order) are not read, so a folder
    // of thousands of files keeps the list usable and a rescan quick.
    static constexpr int maxEntries = 2000;

    struct Entry
    {
        PresetData preset;
        juce::File file;  // none for a preset held only in memory

        // The file's time and size when it was read: an unchanged file is not read again.
        juce::Time modified;
        juce::int64 size = 0;
    };

    explicit UserPresetLibrary (juce::File presetsFolder);

    // "<user application data>/Dovik Audio/Vorlane Merva/Presets".
    static juce::File getDefaultFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    // Lists the folder again: its entries become what it holds now, sorted by
    // preset name (then file name); entries from elsewhere keep their place
    // after them. A file that cannot be read is skipped and remembered.
    void rescan();

    const std::vector<Entry>& getEntries() const noexcept { return entries; }
    bool isEmpty() const noexcept { return entries.empty(); }

    // The entry of `file`, or -1.
    int indexOfFile (const juce::File& file) const;

    // The record now in `file` (just saved or loaded): replaces that file's
    // entry in place, or adds one. Returns the entry's index.
    int store (const PresetData& preset, const juce::File& file);

    // A preset held only in memory, appended.
    int add (const PresetData& preset);

    // What the last rescan could not list: unreadable files, and files over
    // the cap. Empty when everything was listed.
    juce::String describeProblems() const;

    const juce::StringArray& getSkippedFileNames() const noexcept { return skippedFileNames; }
    int getNumFolderFiles() const noexcept { return numFolderFiles; }

private:
    bool isInFolder (const Entry& entry) const;
    const Entry* findEntry (const juce::File& file) const;

    juce::File folder;
    std::vector<Entry> entries;
    juce::StringArray skippedFileNames;
    int numFolderFiles = 0;
};
