// vorlane-render: renders a MIDI file (or a built-in demo phrase) through the
// instrument into a WAV file.

#include "ClippingSummary.h"
#include "OfflineRenderer.h"
#include "RenderOptions.h"
#include "RenderProgressLine.h"
#include "SpectrogramImage.h"
#include "WavFileWriter.h"

#include <presets/PresetFileFormat.h>
#include <presets/PresetGenerator.h>
#include <processor/TuningFile.h>
#include <processor/VorlaneMervaAudioProcessor.h>

#include <iostream>

#include <unistd.h>

namespace
{
// Every message goes to stderr with the tool's prefix; exit code 2 marks a command-line problem, 1
// anything else.
int fail (const juce::String& message, int exitCode = 1)
{
    std::cerr << "vorlane-render: " << message << std::endl;
    return exitCode;
}

// PCM files clip samples beyond full scale; a float file keeps them.
void warnAboutClipping (const juce::AudioBuffer<float>& audio, WavFileWriter::SampleFormat format)
{
    if (WavFileWriter::isFloatingPoint (format))
        return;

    const auto clipping = ClippingSummary::measure (audio);
    if (clipping.clippedSamples == 0)
        return;

    const auto& floatFormat = WavFileWriter::getDetails (WavFileWriter::SampleFormat::float32);
    // A positive peak gets an explicit "+", e.g. "+1.25 dBFS".
    const auto decibels = clipping.peakDecibels();

    std::cerr << "vorlane-render: warning: " << clipping.clippedSamples << " samples clipped in the "
              << WavFileWriter::getDetails (format).description << " file (peak " << (decibels > 0.0f ? "+" : "")
              << juce::String (decibels, 2) << " dBFS); use --format " << floatFormat.name << " to keep them" << std::endl;
}

// The tuning of --scl and --kbm, the scale checked first so that a message
// names the file at fault; returns what is wrong, or nothing.
juce::String applyTuning (VorlaneMervaAudioProcessor& processor, const RenderOptions& options)
{
    // Both texts are kept across passes, so setTuning is called first with the scale alone and
    // then with the scale and mapping. A good scale with a bad mapping therefore yields a message
    // that names the mapping file.
    juce::String texts[2];
    const juce::File files[2] { options.scaleFile, options.keyboardMappingFile };
    const char* names[2] { "scale file", "keyboard mapping file" };

    for (int i = 0; i < 2; ++i)
    {
        // An unset file is skipped, so its text stays empty when the other one is applied.
        if (files[i] == juce::File())
            continue;

        const auto contents = TuningFile::read (files[i]);
        auto error = contents.error;
        texts[i] = contents.text;

        if (error.isEmpty())
            error = processor.setTuning (texts[0], texts[1]);
        if (error.isNotEmpty())
            return juce::String ("cannot use ") + names[i] + " '" + files[i].getFullPathName() + "': " + error;
    }

    return {};
}

// Checked before rendering, so that a bad path fails at once.
bool canWriteTo (const juce::File& file, juce::String& error)
{
    // The same checks WavFileWriter::write makes, done up front so that a bad path fails before a
    // long render.
    if (file.isDirectory())
        error = "'" + file.getFullPathName() + "' is a folder";
    else if (! file.getParentDirectory().isDirectory())
        error = "folder '" + file.getParentDirectory().getFullPathName() + "' does not exist";

    return error.isEmpty();
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (arguments, juce::File::getCurrentWorkingDirectory());

    if (parsed.error.isNotEmpty())
        return fail (parsed.error + " (see vorlane-render --help)", 2);

    const auto& options = parsed.options;

    // Help comes before everything else, including --list-presets, and nothing is rendered.
    if (options.showHelp)
    {
        std::cout << getRenderHelp() << std::endl;
        return 0;
    }

    if (options.listPresets)
    {
        // The runtime must exist before the processor is constructed.
        const juce::ScopedJuceInitialiser_GUI juceRuntime;
        VorlaneMervaAudioProcessor processor;
        for (const auto& preset : processor.getFactoryPresets())
            std::cout << preset.category << "/" << preset.name << std::endl;

        // The user presets as the window lists them, each by the label --preset takes.
        const auto userPresets = processor.getPresetList (PresetList::user);
        for (const auto& item : userPresets.getItems())
            std::cout << PresetList::user << "/" << item.label << std::endl;

        const auto problems = processor.getUserPresetLibrary().describeProblems();
        if (problems.isNotEmpty())
            std::cerr << "vorlane-render: " << problems.replace ("\n", " ") << std::endl;
        return 0;
    }

    juce::String pathError;
    // Short-circuits on the first bad path, whose message is left in pathError.
    if (! canWriteTo (options.outputFile, pathError)
        || (options.spectrogramFile != juce::File() && ! canWriteTo (options.spectrogramFile, pathError))
        || (options.savePresetFile != juce::File() && ! canWriteTo (options.savePresetFile, pathError)))
        return fail (pathError);

    std::optional<PresetData> presetFromFile;
    if (options.presetFile != juce::File())
    {
        // Read before the runtime and processor are created, so an unreadable file fails early.
        presetFromFile = PresetFileFormat::readFile (options.presetFile);
        if (! presetFromFile.has_value())
            return fail ("cannot read preset file '" + options.presetFile.getFullPathName() + "'");
    }

    juce::MidiMessageSequence sequence;

    // Without --midi, the built-in phrase is played.
    if (options.midiFile == juce::File())
    {
        sequence = OfflineRenderer::makeDemoPhrase();
    }
    else
    {
        juce::String error;
        if (! OfflineRenderer::readMidiFile (options.midiFile, sequence, error))
            return fail (error);
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    VorlaneMervaAudioProcessor processor;

    // Seeded before presets, tuning and the render, so everything that follows can repeat.
    if (options.seed.has_value())
        processor.setEngineRandomSeed (*options.seed);

    if (const auto tuningError = applyTuning (processor, options); tuningError.isNotEmpty())
        return fail (tuningError);

    // A preset is applied before the --set values, so those values override it; INSPIRE and EVOLVE
    // presses come after both.
    if (options.presetName.isNotEmpty())
    {
        // By the list's label: a bank entry's name, or a user preset's ("Pad (2)" for the second "Pad").
        const auto all = processor.getPresetList();
        const auto index = all.indexOfLabel (options.presetName);
        // A missing label and a failed apply give the same message.
        if (index < 0 || ! processor.applyPresetListItem (all.getItems()[(size_t) index]))
            return fail ("no preset named '" + options.presetName + "' (see --list-presets)");
    }
    else if (presetFromFile.has_value())
    {
        processor.applyPresetData (*presetFromFile);
        processor.setCurrentPresetIsFactory (false);
    }

    for (const auto& id : options.parameterValues.getAllKeys())
    {
        // An unknown ID stops the whole run before anything is rendered.
        auto* parameter = processor.getParameterState().getParameter (id);
        if (parameter == nullptr)
            return fail ("unknown parameter '" + id + "'");

        const auto value = options.parameterValues[id].getFloatValue();
        // The plain value given on the command line is converted to the parameter's normalised
        // 0..1 range before it is set.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // INSPIRE and EVOLVE as the editor's buttons do: generate, then apply. A
    // seed makes the generated sound repeatable too.
    std::optional<juce::Random> seededGenerator;
    // One generator serves all presses, so each press draws the values after the previous one, and
    // the same seed with the same presses repeats.
    if (options.seed.has_value())
        seededGenerator = PresetGenerator::makeSeededGenerator (*options.seed);

    for (const auto generate : options.generators)
    {
        const auto inspire = generate == RenderOptions::Generate::inspire;
        PresetData generated;

        if (seededGenerator.has_value())
            generated = inspire ? PresetGenerator::createRandom (processor.captureCurrentPresetData(), *seededGenerator)
                                : PresetGenerator::evolve (processor.captureCurrentPresetData(), *seededGenerator);
        else
            generated = inspire ? processor.createRandomVorlanePreset() : processor.evolveCurrentVorlanePreset();

        processor.applyPresetData (generated);
    }

    OfflineRenderer::Settings settings;
    settings.sampleRate = options.sampleRate;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;
    settings.mono = options.mono;

    // Progress is for a person watching a terminal: pipes and logs stay clean.
    std::optional<RenderProgressLine> progress;
    if (isatty (STDERR_FILENO) != 0)
    {
        progress.emplace (std::cerr);
        // Captures progress by reference; it outlives the render call that invokes this.
        settings.onProgress = [&progress] (double fractionDone) { progress->update (fractionDone); };
    }

    const auto result = OfflineRenderer::render (processor, sequence, settings);

    // Ends the progress line before anything else is written to stderr, such as the clipping
    // warning or an error.
    if (progress.has_value())
        progress->finish();

    juce::String error;
    // The WAV is written before the preset and the spectrogram, so a later failure exits with 1
    // but leaves the WAV in place.
    if (! WavFileWriter::write (options.outputFile, result.audio, options.sampleRate, options.sampleFormat, error))
        return fail (error);

    warnAboutClipping (result.audio, options.sampleFormat);

    // Saved as the editor's SAVE does: named after the file, in "User".
    if (options.savePresetFile != juce::File())
    {
        const auto file = PresetFileFormat::withPresetExtension (options.savePresetFile);
        auto preset = processor.captureCurrentPresetData();
        preset.name = PresetFileFormat::presetNameForFile (file);
        // The category is set to "User" and the name is derived from the file, matching what the
        // editor's SAVE produces.
        preset.category = "User";

        if (! PresetFileFormat::writeFile (preset, file))
            return fail ("cannot write preset file '" + file.getFullPathName() + "'");
    }

    if (options.spectrogramFile != juce::File())
    {
        SpectrogramImage::Settings pictureSettings;
        pictureSettings.title = "Vorlane Merva: " + processor.getCurrentPresetName() + ", "
                                + (options.midiFile == juce::File() ? juce::String ("demo phrase") : options.midiFile.getFileName());
        const auto picture = SpectrogramImage::draw (result.audio, options.sampleRate, pictureSettings);

        if (! SpectrogramImage::writePng (picture, options.spectrogramFile, error))
            return fail (error);
    }

    // The summary goes to stdout, while errors and progress go to stderr.
    std::cout << "Rendered " << juce::String (result.renderedSeconds, 2) << " s of audio in "
              << juce::String (result.processingSeconds, 2) << " s (real-time factor "
              << juce::String (result.realTimeFactor(), 1) << ") to " << options.outputFile.getFullPathName()
              << std::endl;
    return 0;
}
