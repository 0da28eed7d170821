// vorlane-snapshot: draws the plug-in window at chosen sizes into PNG files,
// exactly as a host would show it, without a host.

#include "SnapshotOptions.h"

#include <ToolSupport.h>

#include <editor/VorlaneMervaAudioProcessorEditor.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <iostream>

namespace
{
int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "vorlane-snapshot: " << message << std::endl;
    return exitCode;
}

// Plays a chord for about half a second with the mod wheel held, so that the
// window's modulation rings show what the wheel does.
void playWithModWheel (VorlaneMervaAudioProcessor& processor, float modWheel)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    processor.setEngineRandomSeed (1);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, juce::roundToInt (modWheel * 127.0f)), 0);
    for (const auto note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

    for (int block = 0; block < 48; ++block)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    processor.releaseResources();
}

} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseSnapshotOptions (arguments, juce::File::getCurrentWorkingDirectory());

    if (parsed.error.isNotEmpty())
        return fail (parsed.error + "\n" + getSnapshotUsage(), 2);

    const auto& options = parsed.options;

    if (options.showHelp)
    {
        std::cout << getSnapshotUsage() << std::endl;
        return 0;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;

    if (options.presetName.isNotEmpty())
    {
        const auto index = processor.findFactoryPresetIndex (options.presetName, {});

        if (index < 0 || index >= (int) processor.getFactoryPresets().size())
            return fail ("no factory preset is named '" + options.presetName + "' (vorlane-render --list-presets lists them)");

        processor.applyPresetData (processor.getFactoryPresets()[(size_t) index]);
        processor.setCurrentPresetIsFactory (true);
    }

    if (options.modWheel.has_value())
        playWithModWheel (processor, *options.modWheel);

    if (! options.outputFolder.isDirectory() && ! options.outputFolder.createDirectory().wasOk())
        return fail ("cannot create the folder '" + options.outputFolder.getFullPathName() + "'");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* window = dynamic_cast<VorlaneMervaAudioProcessorEditor*> (editor.get());

    if (window == nullptr)
        return fail ("the plug-in did not open its window");

    if (options.performanceMode.has_value())
        window->selectPerformanceMode (*options.performanceMode);

    window->refresh();

    for (const auto size : options.sizes)
    {
        window->setSize (size.x, size.y);
        const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        const auto file = options.outputFolder.getChildFile (options.namePrefix + "-" + juce::String (size.x) + "x"
                                                             + juce::String (size.y) + ".png");
        juce::String error;

        if (! ToolSupport::writePngFile (image, file, error))
            return fail (error);

        std::cout << file.getFullPathName() << std::endl;
    }

    return 0;
}
