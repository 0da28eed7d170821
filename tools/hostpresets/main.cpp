// vorlane-host-presets: writes the factory bank as presets that hosts list in
// their own preset menus, at build time.
//   vorlane-host-presets lv2 BUNDLE_DIR PLUGIN_URI
//       LV2 presets into the built bundle (after JUCE has written its manifest)
//   vorlane-host-presets vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE
//       one .vstpreset per factory sound into FOLDER

#include "Lv2PresetWriter.h"
#include "Vst3PresetWriter.h"

#include <processor/VorlaneMervaAudioProcessor.h>

#include <iostream>

namespace
{
int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "vorlane-host-presets: " << message << std::endl;
    return exitCode;
}

// Each factory sound as a host would save it right after a user picked it in
// a fresh instance: the state carries the sound and its name.
std::vector<Lv2PresetWriter::Preset> makeFactoryPresetStates()
{
    std::vector<Lv2PresetWriter::Preset> presets;
    const auto count = VorlaneMervaAudioProcessor().getFactoryPresets().size();

    for (size_t i = 0; i < count; ++i)
    {
        VorlaneMervaAudioProcessor processor;
        const auto& preset = processor.getFactoryPresets()[i];
        processor.applyPresetData (preset);
        processor.setCurrentPresetIsFactory (true);

        Lv2PresetWriter::Preset written;
        written.label = preset.name;
        written.bank = preset.category;
        processor.getStateInformation (written.state);
        presets.push_back (std::move (written));
    }

    return presets;
}

bool writeVst3Presets (const juce::File& folder, const juce::String& classId, juce::String& error)
{
    // Files of an older build go; the folder holds nothing else.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    for (const auto& preset : makeFactoryPresetStates())
    {
        const auto file = folder.getChildFile (Vst3PresetWriter::presetFileName (preset.label));
        const auto data = Vst3PresetWriter::makePresetFile (classId, preset.state, "Vorlane Merva", "Instrument|Synth");
        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    juce::String error;

    if (arguments.size() == 3 && arguments[0] == "lv2")
    {
        const Lv2PresetWriter writer (arguments[2]);
        if (! writer.writeInto (juce::File (arguments[1]), makeFactoryPresetStates(), error))
            return fail (error);
        return 0;
    }

    if (arguments.size() == 4 && arguments[0] == "vst3" && arguments[2].length() == 4 && arguments[3].length() == 4)
    {
        if (! writeVst3Presets (juce::File (arguments[1]),
                                Vst3PresetWriter::componentClassId (arguments[2], arguments[3]), error))
            return fail (error);
        return 0;
    }

    return fail ("usage: vorlane-host-presets lv2 BUNDLE_DIR PLUGIN_URI\n"
                 "       vorlane-host-presets vst3 FOLDER MANUFACTURER_CODE PLUGIN_CODE",
                 2);
}
