/*
 * Holds the user preset list in memory and refreshes it from the presets folder. rescan lists the
 * folder's preset files in file-name order and reuses any entry whose file time and size are
 * unchanged. It reads the other files through PresetFileFormat, sorts the result by preset name,
 * and then appends the earlier entries that have no file or whose file is outside the folder.
 * store and add change the list between rescans, and entries are found by file alone.
 * describeProblems reports from the skipped names and the file count that the last rescan saved.
 */
#include "UserPresetLibrary.h"

#include "PresetFileFormat.h"

#include <algorithm>

namespace
{
constexpr const char* makerFolder = "Dovik Audio";
// At most this many unreadable file names are spelled out; the rest are only counted.
constexpr int maxNamedProblems = 5;

bool comesBefore (const UserPresetLibrary::Entry& a, const UserPresetLibrary::Entry& b)
{
    // Natural order puts "Pad 2" before "Pad 10". Equal preset names fall back to the file name,
    // so their order is the same at every rescan.
    const auto byName = a.preset.name.compareNatural (b.preset.name);
    return byName != 0 ? byName < 0 : a.file.getFileName().compareNatural (b.file.getFileName()) < 0;
}
} // namespace

UserPresetLibrary::UserPresetLibrary (juce::File presetsFolder)
    : folder (std::move (presetsFolder))
{
}

juce::File UserPresetLibrary::getDefaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (makerFolder)
        .getChildFile ("Vorlane Merva")
        .getChildFile ("Presets");
}

void UserPresetLibrary::rescan()
{
    // Folders named like presets are not files and are not listed.
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFileFormat::fileExtension);
    // Sorting before the cap makes the files read, when there are more than maxEntries, the first
    // ones in file-name order.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });

    // Counted before the cap, so describeProblems can tell how many files were left out.
    numFolderFiles = files.size();
    skippedFileNames.clear();

    std::vector<Entry> fresh;
    // Reserves room for the folder's entries plus every earlier entry that might be carried over.
    fresh.reserve ((size_t) juce::jmin (numFolderFiles, maxEntries) + entries.size());

    for (int i = 0; i < juce::jmin (numFolderFiles, maxEntries); ++i)
    {
        const auto& file = files.getReference (i);
        const auto modified = file.getLastModificationTime();
        const auto size = file.getSize();

        // findEntry searches the earlier list, which stays in place until the end of rescan. Time
        // and size must both match for the stored record to be reused.
        if (const auto* known = findEntry (file); known != nullptr && known->modified == modified && known->size == size)
            fresh.push_back (*known);
        else if (auto preset = PresetFileFormat::readFile (file))
            fresh.push_back ({ std::move (*preset), file, modified, size });
        else
            skippedFileNames.add (file.getFileName());
    }

    // Only the folder's entries are sorted; entries carried over below keep their earlier relative
    // order after them.
    std::sort (fresh.begin(), fresh.end(), comesBefore);

    // Earlier entries from the folder are dropped here, because fresh now holds what the folder
    // contains. A deleted file, or a changed file that no longer reads, leaves no entry.
    for (const auto& entry : entries)
        if (! isInFolder (entry))
            fresh.push_back (entry);

    entries = std::move (fresh);
}

int UserPresetLibrary::indexOfFile (const juce::File& file) const
{
    // A default File never matches, so an in-memory entry is never found by file.
    if (file == juce::File())
        return -1;

    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].file == file)
            return (int) i;

    return -1;
}

int UserPresetLibrary::store (const PresetData& preset, const juce::File& file)
{
    // The file's time and size are taken now, so the next rescan reuses this record if the file
    // stays unchanged.
    Entry entry { preset, file, file.getLastModificationTime(), file.getSize() };
    const auto index = indexOfFile (file);

    if (index >= 0)
    {
        entries[(size_t) index] = std::move (entry);
        return index;
    }

    entries.push_back (std::move (entry));
    return (int) entries.size() - 1;
}

int UserPresetLibrary::add (const PresetData& preset)
{
    // No file, a default time and a size of 0 mark an in-memory entry; isInFolder is false for it,
    // so rescan keeps it.
    entries.push_back ({ preset, {}, {}, 0 });
    return (int) entries.size() - 1;
}

juce::String UserPresetLibrary::describeProblems() const
{
    juce::StringArray lines;

    if (! skippedFileNames.isEmpty())
    {
        juce::StringArray named;
        for (int i = 0; i < juce::jmin (skippedFileNames.size(), maxNamedProblems); ++i)
            named.add (skippedFileNames[i]);

        // One file gets singular wording. Seven skipped files give "Not listed, 7 files could not
        // be read: " followed by five names and " and 2 more".
        auto line = juce::String (skippedFileNames.size() == 1 ? "Not listed, could not be read: " : "Not listed, "
                                      + juce::String (skippedFileNames.size()) + " files could not be read: ")
                    + named.joinIntoString (", ");
        if (skippedFileNames.size() > maxNamedProblems)
            line << " and " << (skippedFileNames.size() - maxNamedProblems) << " more";

        lines.add (line + ".");
    }

    // numFolderFiles counts every matching file, so this line appears only when the cap shortened
    // the list.
    if (numFolderFiles > maxEntries)
        lines.add ("Only the first " + juce::String (maxEntries) + " of the " + juce::String (numFolderFiles)
                   + " preset files in the presets folder are listed.");

    return lines.joinIntoString ("\n");
}

bool UserPresetLibrary::isInFolder (const Entry& entry) const
{
    // The parent must equal the folder exactly, so files in subfolders do not count; rescan does
    // not descend into them either.
    return entry.file != juce::File() && entry.file.getParentDirectory() == folder;
}

const UserPresetLibrary::Entry* UserPresetLibrary::findEntry (const juce::File& file) const
{
    const auto index = indexOfFile (file);
    return index >= 0 ? &entries[(size_t) index] : nullptr;
}
