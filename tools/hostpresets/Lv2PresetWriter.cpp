/*
 * Writes presets as LV2 Turtle into an existing bundle. writeInto first requires the manifest,
 * then recreates the presets folder empty, writes one file per preset from makePresetTurtle, and
 * rewrites the manifest last through replaceManifestPresets. Preset, bank and file names are all
 * derived from a preset's zero-based position in the vector, so every method must be given the
 * same presets in the same order for the manifest and the preset files to agree.
 */
#include "Lv2PresetWriter.h"

namespace
{
juce::String quoted (const juce::String& text)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again: the label a"b becomes "a\"b".
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}

bool replaceFile (const juce::File& file, const juce::String& text, juce::String& error)
{
    // Writes UTF-8 without a byte-order mark and with "\n" line ends.
    if (file.replaceWithText (text, false, false, "\n"))
        return true;

    error = "cannot write " + file.getFullPathName();
    return false;
}
} // namespace

Lv2PresetWriter::Lv2PresetWriter (juce::String uri) : pluginUri (std::move (uri)) {}

juce::String Lv2PresetWriter::presetUri (int index) const
{
    // Index 0 gives <plugin>:preset1.
    return pluginUri + ":preset" + juce::String (index + 1);
}

juce::String Lv2PresetWriter::bankUri (const std::vector<Preset>& presets, const juce::String& bank) const
{
    // Banks are numbered by first appearance. For presets in the categories Pad, Lead, Pad, the
    // bank Lead becomes :bank2. A bank that no preset has gives indexOf -1, and so :bank0.
    juce::StringArray banks;
    for (const auto& preset : presets)
        banks.addIfNotAlreadyThere (preset.bank);

    return pluginUri + ":bank" + juce::String (banks.indexOf (bank) + 1);
}

juce::String Lv2PresetWriter::presetFileName (int index, const juce::String& label)
{
    juce::String stem;
    for (const auto character : label)
    {
        // Anything other than an ASCII letter or digit becomes one dash per character, including
        // spaces and accented letters: "Aurelium Thread" gives Aurelium-Thread.
        const auto plain = character < 128 && juce::CharacterFunctions::isLetterOrDigit (character);
        stem << (plain ? juce::String::charToString (character) : juce::String ("-"));
    }

    // Index 8 gives "09-". Two digits is only a minimum width, so index 99 gives "100-".
    return "presets/" + juce::String (index + 1).paddedLeft ('0', 2) + "-" + stem + ".ttl";
}

juce::String Lv2PresetWriter::makePresetTurtle (const std::vector<Preset>& presets, int index) const
{
    // index must lie inside presets.
    const auto& preset = presets[(size_t) index];

    // JUCE's client restores from this one property; its text alphabet needs no escaping.
    const auto stateText = preset.state.toBase64Encoding();

    juce::String turtle;
    // The state sits in a blank node under <plugin>:StateString. The bank URI comes from the same
    // bankUri call that the manifest uses, so the two files name the same bank.
    turtle << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
              "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
              "\n"
           << "<" << presetUri (index) << ">\n"
           << "\ta pset:Preset ;\n"
           << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
           << "\trdfs:label " << quoted (preset.label) << " ;\n"
           << "\tpset:bank <" << bankUri (presets, preset.bank) << "> ;\n"
           << "\tstate:state [\n"
           << "\t\t<" << pluginUri << ":StateString> " << quoted (stateText) << "\n"
           << "\t] .\n";
    return turtle;
}

juce::String Lv2PresetWriter::replaceManifestPresets (const juce::String& manifest,
                                                      const std::vector<Preset>& presets) const
{
    // JUCE writes one statement per paragraph; a preset's (or an earlier
    // run's bank's) paragraph goes whole.
    juce::StringArray lines;
    lines.addLines (manifest);

    juce::String result, paragraph;
    // A paragraph is kept only when it declares neither a preset nor a bank, so a second run
    // replaces the entries of the first instead of adding to them.
    auto endParagraph = [&]
    {
        if (paragraph.isNotEmpty() && ! paragraph.contains ("a pset:Preset") && ! paragraph.contains ("a pset:Bank"))
            result << paragraph << "\n";
        paragraph.clear();
    };

    for (const auto& line : lines)
    {
        // A blank or whitespace-only line closes a paragraph. Runs of blank lines produce nothing
        // extra, because endParagraph skips an empty paragraph.
        if (line.trim().isEmpty())
            endParagraph();
        else
            paragraph << line << "\n";
    }
    // Flushes the last paragraph when the manifest does not end in a blank line.
    endParagraph();

    juce::StringArray banks;
    // addIfNotAlreadyThere returns true only for a bank's first preset, so each bank is declared
    // once, in order of first appearance.
    for (const auto& preset : presets)
        if (banks.addIfNotAlreadyThere (preset.bank))
            result << "<" << bankUri (presets, preset.bank) << ">\n"
                   << "\ta pset:Bank ;\n"
                   << "\trdfs:label " << quoted (preset.bank) << " .\n\n";

    for (size_t i = 0; i < presets.size(); ++i)
    {
        const auto index = (int) i;
        // rdfs:seeAlso gives the preset file's path relative to the bundle, which is where
        // writeInto puts that file.
        result << "<" << presetUri (index) << ">\n"
               << "\ta pset:Preset ;\n"
               << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
               << "\trdfs:label " << quoted (presets[i].label) << " ;\n"
               << "\tpset:bank <" << bankUri (presets, presets[i].bank) << "> ;\n"
               << "\trdfs:seeAlso <" << presetFileName (index, presets[i].label) << "> .\n\n";
    }

    return result;
}

bool Lv2PresetWriter::writeInto (const juce::File& bundle, const std::vector<Preset>& presets,
                                 juce::String& error) const
{
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    if (! manifestFile.existsAsFile())
    {
        error = "no manifest in " + bundle.getFullPathName();
        return false;
    }

    // Presets of an older build go with their folder.
    const auto folder = bundle.getChildFile ("presets");
    // Deleting the whole folder first removes files of presets that have been renamed or dropped.
    // createDirectory then makes it again, empty.
    if ((folder.exists() && ! folder.deleteRecursively()) || ! folder.createDirectory())
    {
        error = "cannot recreate " + folder.getFullPathName();
        return false;
    }

    // The first file that cannot be written stops the loop, with error set by replaceFile, and the
    // manifest is left as it was.
    for (size_t i = 0; i < presets.size(); ++i)
        if (! replaceFile (bundle.getChildFile (presetFileName ((int) i, presets[i].label)),
                           makePresetTurtle (presets, (int) i), error))
            return false;

    return replaceFile (manifestFile, replaceManifestPresets (manifestFile.loadFileAsString(), presets), error);
}
