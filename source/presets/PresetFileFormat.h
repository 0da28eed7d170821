#pragma once

#include "PresetData.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Preset records as value trees and ".adpreset" files (UTF-8 XML with the
// root element VorlaneMervaPreset). Reading never fails: a missing or
// unreadable property falls back to the record's default or an older
// property; matrix targets of schema version 1 are renumbered.
class PresetFileFormat
{
public:
    static constexpr const char* fileExtension = ".adpreset";

    static juce::ValueTree toValueTree (const PresetData& preset);
    static PresetData fromValueTree (const juce::ValueTree& tree);

    // Writes the record through a temporary file that then replaces the
    // target, so an interrupted save leaves the old file as it was.
    static bool writeFile (const PresetData& preset, const juce::File& file);

    // The record in a preset file, or nothing when the file cannot be read,
    // is not XML, or is refused by the safe reader (too large, too deep, a DTD).
    static std::optional<PresetData> readFile (const juce::File& file);

    // The record in the text of a preset file, read as `readFile` does.
    static std::optional<PresetData> readText (const juce::String& text);

    // The file a save writes to: the chosen file with ".adpreset" appended
    // when it has another extension (Pad.txt becomes Pad.txt.adpreset).
    static juce::File withPresetExtension (const juce::File& chosen);

    // The name a saved preset takes from its file: the file name without the
    // extension, or "Vorlane User Preset" when that is empty.
    static juce::String presetNameForFile (const juce::File& file);

private:
    static std::optional<PresetData> fromXml (const juce::XmlElement* xml);
};
