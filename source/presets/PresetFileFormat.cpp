/*
 * Converts preset records to and from value trees, and through them to XML preset files.
 * toValueTree writes the name, category, matrix schema version and output, then every sound and
 * effect field under its record name, then the four properties of each matrix slot. fromValueTree
 * starts from a default PresetData and reads each property with the record's current value as
 * fallback, also accepting older property names. The matrix is clamped, or renumbered for schema-1
 * files. File and text input go through SafeXmlReader and then fromXml; the core field list is not
 * used here.
 */
#include "PresetFileFormat.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "FiniteValueReader.h"
#include "PresetFields.h"
#include "SafeXmlReader.h"

#include <cstring>

namespace
{
const juce::Identifier presetType { "VorlaneMervaPreset" };
const juce::Identifier nameProperty { "name" };
const juce::Identifier categoryProperty { "category" };
const juce::Identifier schemaProperty { "matrixTargetSchemaVersion" };
const juce::Identifier outputProperty { "output" };

// Older files name a few values differently.
const juce::Identifier legacyOutputProperty { "gain" };
const juce::Identifier legacyFilterSwitchProperty { "filterEnabled" };
const juce::Identifier legacyGlassMixProperty { "sparkleMix" };

// Output level used when a file has neither an output nor a gain property.
constexpr float defaultOutput = 0.8181818f;

void setFieldProperty (juce::ValueTree& tree, const PresetField& field, const PresetData& preset)
{
    // Reals are stored as doubles and flags as bools in the tree, so they are read back through
    // the matching finite-value readers.
    switch (field.type)
    {
        case PresetField::Type::real: tree.setProperty (field.name, (double) (preset.*field.real), nullptr); break;
        case PresetField::Type::whole: tree.setProperty (field.name, preset.*field.whole, nullptr); break;
        case PresetField::Type::flag: tree.setProperty (field.name, preset.*field.flag, nullptr); break;
    }
}

// Properties are read as finite numbers or not at all: a missing, unreadable
// or non-finite value takes the fallback.
float readReal (const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    // Clamping to the float range keeps the cast below from overflowing: a stored 1e300 becomes
    // the largest float instead of infinity.
    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, FiniteValueReader::readNumber (tree.getProperty (name), (double) fallback));
}

int readWhole (const juce::ValueTree& tree, const juce::Identifier& name, int fallback)
{
    return FiniteValueReader::readWhole (tree.getProperty (name), fallback);
}

bool readFlag (const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    return FiniteValueReader::readFlag (tree.getProperty (name), fallback);
}

// Reads one field with the record's value as the fallback.
void readFieldProperty (const juce::ValueTree& tree, const PresetField& field, PresetData& preset)
{
    // Field names are plain C strings, so an Identifier is built for each lookup.
    const juce::Identifier name { field.name };

    switch (field.type)
    {
        case PresetField::Type::real: preset.*field.real = readReal (tree, name, preset.*field.real); break;
        case PresetField::Type::whole: preset.*field.whole = readWhole (tree, name, preset.*field.whole); break;
        case PresetField::Type::flag: preset.*field.flag = readFlag (tree, name, preset.*field.flag); break;
    }
}
} // namespace

juce::ValueTree PresetFileFormat::toValueTree (const PresetData& preset)
{
    juce::ValueTree tree (presetType);
    tree.setProperty (nameProperty, preset.name, nullptr);
    tree.setProperty (categoryProperty, preset.category, nullptr);
    // Written so a later reader can tell whether matrix targets use the current numbering or need
    // converting.
    tree.setProperty (schemaProperty, matrixTargetSchemaVersion, nullptr);
    tree.setProperty (outputProperty, (double) preset.output, nullptr);

    for (const auto& field : getPresetSoundFields())
        setFieldProperty (tree, field, preset);

    for (const auto& field : getPresetEffectFields())
    {
        setFieldProperty (tree, field, preset);

        // Older readers take the glass mix from its former name.
        if (juce::String (field.name) == "glassMix")
            tree.setProperty (legacyGlassMixProperty, (double) preset.glassMix, nullptr);
    }

    // Property names count slots from 1 while the arrays count from 0, so slot 1 is stored from
    // index 0.
    for (int i = 0; i < PresetData::numMatrixSlots; ++i)
    {
        const auto slot = i + 1;
        const auto index = (size_t) i;
        tree.setProperty (matrixSlotParameterId (slot, "Enabled"), preset.matrixEnabled[index], nullptr);
        tree.setProperty (matrixSlotParameterId (slot, "Source"), preset.matrixSource[index], nullptr);
        tree.setProperty (matrixSlotParameterId (slot, "Target"), preset.matrixTarget[index], nullptr);
        tree.setProperty (matrixSlotParameterId (slot, "Amount"), (double) preset.matrixAmount[index], nullptr);
    }

    return tree;
}

PresetData PresetFileFormat::fromValueTree (const juce::ValueTree& tree)
{
    PresetData preset;
    // A missing name keeps the default record's name; a missing category becomes "User".
    preset.name = tree.getProperty (nameProperty, preset.name).toString();
    preset.category = tree.getProperty (categoryProperty, "User").toString();
    // A file without a schema property counts as version 1, so its matrix targets are converted
    // below.
    const auto version = readWhole (tree, schemaProperty, 1);

    // The current output property wins, then the legacy gain, then the default; e.g. a file with
    // only gain 0.5 yields output 0.5. The result is clamped to 0..1.
    const auto output = readReal (tree, outputProperty, readReal (tree, legacyOutputProperty, defaultOutput));
    preset.output = juce::jlimit (0.0f, 1.0f, output);

    // Files with a single filter switch turn both filters on or off.
    const auto bothFilters = readFlag (tree, legacyFilterSwitchProperty, false);
    // Read before the field loops, so any later field property that sets these switches overrides
    // this value, which then serves only as its fallback.
    preset.filter1Enabled = preset.filter2Enabled = bothFilters;

    for (const auto& field : getPresetSoundFields())
        readFieldProperty (tree, field, preset);

    // Read apart from the effect loop because it has two names: the current one, then the legacy
    // one, then the default.
    preset.glassMix = readReal (tree, "glassMix", readReal (tree, legacyGlassMixProperty, preset.glassMix));

    for (const auto& field : getPresetEffectFields())
        if (juce::String (field.name) != "glassMix")
            readFieldProperty (tree, field, preset);

    for (int i = 0; i < PresetData::numMatrixSlots; ++i)
    {
        const auto slot = i + 1;
        const auto index = (size_t) i;
        // Out-of-range sources are clamped; 0 means an empty source.
        const auto source = juce::jlimit (0, lastMatrixSource, readWhole (tree, matrixSlotParameterId (slot, "Source"), 0));
        auto target = readWhole (tree, matrixSlotParameterId (slot, "Target"), 0);
        auto removed = false;

        // Current-schema targets are only clamped; older targets go through the conversion table,
        // and a target it reports as removed disables the slot whatever the file says.
        if (version >= matrixTargetSchemaVersion)
        {
            target = juce::jlimit (0, lastMatrixTarget, target);
        }
        else
        {
            const auto converted = convertVersion1MatrixTarget (target);
            target = converted.target;
            removed = converted.removed;
        }

        const auto amount = juce::jlimit (-1.0f, 1.0f, readReal (tree, matrixSlotParameterId (slot, "Amount"), 0.0f));
        // The fallback for a missing Enabled property: a slot with source 3, target 5 and amount
        // 0.2 counts as on, while the same slot with amount 0 counts as off.
        const auto routes = source > 0 && target > 0 && std::abs (amount) > 0.000001f;

        preset.matrixSource[index] = source;
        preset.matrixTarget[index] = target;
        preset.matrixAmount[index] = amount;
        preset.matrixEnabled[index] = removed ? false : readFlag (tree, matrixSlotParameterId (slot, "Enabled"), routes);
    }

    return preset;
}

bool PresetFileFormat::writeFile (const PresetData& preset, const juce::File& file)
{
    // A directory, or a target whose parent folder does not exist, fails at once with false.
    if (file.isDirectory() || ! file.getParentDirectory().isDirectory())
        return false;

    const auto xml = toValueTree (preset).createXml();
    return xml != nullptr && xml->writeTo (file, {});
}

std::optional<PresetData> PresetFileFormat::readFile (const juce::File& file)
{
    return fromXml (SafeXmlReader::parseFile (file).get());
}

std::optional<PresetData> PresetFileFormat::readText (const juce::String& text)
{
    return fromXml (SafeXmlReader::parseText (text).get());
}

std::optional<PresetData> PresetFileFormat::fromXml (const juce::XmlElement* xml)
{
    // The safe reader yields null for unreadable, refused or non-XML input.
    if (xml == nullptr)
        return std::nullopt;

    const auto tree = juce::ValueTree::fromXml (*xml);
    // An element that cannot be turned into a tree also yields no record rather than a default
    // one.
    if (! tree.isValid())
        return std::nullopt;

    return fromValueTree (tree);
}

juce::File PresetFileFormat::withPresetExtension (const juce::File& chosen)
{
    if (chosen.hasFileExtension (fileExtension))
        return chosen;

    return chosen.getSiblingFile (chosen.getFileName() + fileExtension);
}

juce::String PresetFileFormat::presetNameForFile (const juce::File& file)
{
    // JUCE takes a leading dot for a hidden file's name, not its extension, so
    // the extension is cut here: ".adpreset" alone has no name part.
    auto name = file.getFileName();
    // The comparison ignores case, so "Pad.ADPRESET" also gives "Pad".
    if (name.endsWithIgnoreCase (fileExtension))
        name = name.dropLastCharacters ((int) std::strlen (fileExtension));
    else
        name = file.getFileNameWithoutExtension();

    return name.isNotEmpty() ? name : juce::String ("Vorlane User Preset");
}
