#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Writes presets into a built LV2 bundle as JUCE's LV2 client reads them back:
// each preset's state holds the plug-in's state blob in the client's text form,
// one Turtle file per preset, listed in the bundle's manifest in place of the
// single do-nothing program preset that JUCE's manifest writer adds. Presets
// of one category share a bank, which hosts such as jalv show as a submenu.
class Lv2PresetWriter
{
public:
    struct Preset
    {
        juce::String label, bank;
        juce::MemoryBlock state;  // as the processor's getStateInformation fills it
    };

    explicit Lv2PresetWriter (juce::String pluginUri);

    // JUCE's own preset URIs (<plugin>:preset1 and on), so that a session that
    // remembers the first one finds the same sound under it.
    juce::String presetUri (int index) const;
    juce::String bankUri (const std::vector<Preset>& presets, const juce::String& bank) const;

    // The preset's file, relative to the bundle: "presets/01-Aurelium-Thread.ttl".
    static juce::String presetFileName (int index, const juce::String& label);

    juce::String makePresetTurtle (const std::vector<Preset>& presets, int index) const;

    // The manifest without any preset it lists, followed by one entry per preset.
    juce::String replaceManifestPresets (const juce::String& manifest, const std::vector<Preset>& presets) const;

    // Rewrites the bundle's manifest and its presets folder; false with
    // `error` set when a file cannot be read or written.
    bool writeInto (const juce::File& bundle, const std::vector<Preset>& presets, juce::String& error) const;

private:
    juce::String pluginUri;
};
