#pragma once

#include <juce_core/juce_core.h>

// Builds .vstpreset files as the VST3 SDK's PresetFile reads them: the 'VST3'
// header with the processor component's class ID, the component state
// ('Comp'), an empty controller state ('Cont', as JUCE's controller keeps
// none), a little metadata ('Info') and the chunk list.
class Vst3PresetWriter
{
public:
    // The class ID of the component that JUCE's VST3 wrapper registers for
    // these four-character codes (its JuceVST3Component), as the 32 hex
    // digits a preset file carries.
    static juce::String componentClassId (const juce::String& manufacturerCode, const juce::String& pluginCode);

    // `componentState` is what the wrapper's setState hands to the processor
    // unchanged: the processor's own state blob.
    static juce::MemoryBlock makePresetFile (const juce::String& classId, const juce::MemoryBlock& componentState,
                                             const juce::String& pluginName, const juce::String& pluginCategory);

    // The file name for a preset: its name, with what a file name cannot hold replaced.
    static juce::String presetFileName (const juce::String& presetName);
};
