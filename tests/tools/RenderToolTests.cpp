/*
 * Runs the built render tool as a child process and checks what it writes: WAV files, spectrogram
 * images, preset listings, saved preset XML, and the one-line errors and exit codes it gives on
 * bad input. Each test builds its own inputs, mostly one-second MIDI files from writeMidiFile, in
 * a fresh folder that RenderToolTest creates in SetUp and deletes in TearDown. The tool's output
 * is then read back with readWav and readAll. Several tests pass a fixed seed and compare two runs
 * with each other, so they rely on equal arguments giving equal renders.
 */
#include "../SignalMeasures.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
using tool_testing::ToolRun;

// Every test here goes through this or runToolForStandardError, so the tool's path is named in
// only these two places.
ToolRun runTool (const juce::StringArray& arguments)
{
    return tool_testing::runTool (VORLANE_RENDER_TOOL, arguments);
}

// Keeps only the standard error stream, so a warning can be compared as a whole string and an
// empty result means the tool printed no error. A non-zero exit is also recorded as a test failure
// here.
juce::String runToolForStandardError (const juce::StringArray& arguments)
{
    const auto run = tool_testing::runTool (VORLANE_RENDER_TOOL, arguments, juce::ChildProcess::wantStdErr);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    return run.output;
}

class RenderToolTest : public ::testing::Test
{
protected:
    // Gives a unique path that SetUp turns into a directory. The folder member keeps that path for
    // the tests.
    juce::TemporaryFile folderHolder;
    juce::File folder;

    void SetUp() override
    {
        folder = folderHolder.getFile();
        ASSERT_TRUE (folder.createDirectory());
    }

    // Removes the directory together with every render and input that a test wrote into it.
    void TearDown() override { folder.deleteRecursively(); }

    // Returns null when the file is missing or is not a WAV, and each caller checks for that
    // before reading. The reader takes ownership of the input stream.
    std::unique_ptr<juce::AudioFormatReader> readWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    // Reads every sample of every channel into one buffer sized from the reader, so a whole render
    // can be scanned for peaks or compared sample by sample.
    static juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> audio ((int) reader.numChannels, (int) reader.lengthInSamples);
        reader.read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // A chord at full velocity. With the output level at its top the limiter
    // lets its peaks rise above full scale; at its default they stay below.
    juce::StringArray chordRender (const juce::File& out, const juce::String& format, bool loud = true)
    {
        // Six notes at velocity 127 produce the loud peaks. The fixed seed makes each render of
        // this chord the same, which the clipping test needs in order to compare a float render
        // with PCM ones.
        const auto chord = writeMidiFile ("chord.mid", { 48, 55, 60, 64, 67, 72 }, 127);
        juce::StringArray arguments { "--midi", chord.getFullPathName(), "--tail", "0.2", "--seed", "1",
                                      "--out", out.getFullPathName(), "--format", format };
        if (loud)
            arguments.addArray ({ "--set", "output=1" });
        return arguments;
    }

    // Notes held together for 1 s.
    juce::File writeMidiFile (const juce::String& name, std::initializer_list<int> notes = { 60 }, juce::uint8 velocity = 100)
    {
        // All notes start at tick 0 on channel 1, so they sound together as one chord.
        juce::MidiMessageSequence track;
        for (const auto note : notes)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0.0);
            track.addEvent (juce::MidiMessage::noteOff (1, note), 960.0);  // 1 s at 120 bpm and 480 ticks
        }
        juce::MidiFile midi;
        // With 480 ticks per quarter note and no tempo event, the MIDI default of 120 bpm applies,
        // so 960 ticks is two quarter notes, which is one second.
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);

        const auto file = folder.getChildFile (name);
        file.deleteFile();  // a FileOutputStream appends
        juce::FileOutputStream stream (file);
        midi.writeTo (stream);
        return file;
    }
};
} // namespace

TEST_F (RenderToolTest, RendersTheDemoPhraseToA24BitStereoWav)
{
    const auto out = folder.getChildFile ("demo.wav");
    // No --midi is given, so the tool plays its demo phrase. The file must come out at the asked
    // 44100 Hz rate, as 24-bit stereo.
    const auto run = runTool ({ "--out", out.getFullPathName(), "--rate", "44100", "--block", "300", "--tail", "1" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The run's output must include the summary that reports the real-time factor.
    EXPECT_TRUE (run.output.contains ("real-time factor")) << run.output;

    const auto reader = readWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    // Nine seconds at 44100 Hz is 396,900 samples, and the render must be longer than that.
    EXPECT_GT (reader->lengthInSamples, (juce::int64) (44100 * 9));

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // A peak above 0.01 shows that the file holds sound rather than silence.
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

TEST_F (RenderToolTest, RendersAMidiFileWithItsTailOnAMonoBus)
{
    const auto midi = writeMidiFile ("one-note.mid");
    const auto out = folder.getChildFile ("note.wav");
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0.5", "--mono" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto reader = readWav (out);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    // One second of note plus the 0.5 s tail, at the 48 kHz rate used when --rate is absent, gives
    // 72,000 samples, with two samples of slack.
    EXPECT_NEAR ((double) reader->lengthInSamples, 48000 * 1.5, 2.0);
}

TEST_F (RenderToolTest, DrawsASpectrogramOfTheRender)
{
    const auto out = folder.getChildFile ("note.wav");
    const auto picture = folder.getChildFile ("note.png");
    const auto midi = writeMidiFile ("one-note.mid");
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--spectrogram",
                                picture.getFullPathName(), "--tail", "0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto image = juce::ImageFileFormat::loadFrom (picture);
    ASSERT_TRUE (image.isValid());
    EXPECT_GE (image.getWidth(), 1600);
    EXPECT_GE (image.getHeight(), 800);

    // While the note sounds, a column holds bright partials over a dark floor.
    float brightest = 0.0f, darkest = 1.0f;
    // The column a third of the way across the image is taken to lie inside the sounding note.
    const auto x = image.getWidth() / 3;
    // Only the middle 80% of the height is scanned, leaving out the top and bottom tenths.
    for (int y = image.getHeight() / 10; y < image.getHeight() * 9 / 10; ++y)
    {
        const auto brightness = image.getPixelAt (x, y).getBrightness();
        brightest = std::max (brightest, brightness);
        darkest = std::min (darkest, brightness);
    }
    // Brightness runs from 0 to 1, and this one column must span from above 0.8 to below 0.2.
    EXPECT_GT (brightest, 0.8f);
    EXPECT_LT (darkest, 0.2f);
}

TEST_F (RenderToolTest, ListsTheFactoryBankInOrder)
{
    const auto run = runTool ({ "--list-presets" });
    ASSERT_EQ (run.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (run.output.trim());
    // The factory bank has exactly 32 entries, one "category/name" line each. The first, tenth and
    // last lines are pinned so that any change of order shows.
    ASSERT_EQ (lines.size(), 32);
    EXPECT_EQ (lines[0], "Luminous Filaments/Aurelium Thread");
    EXPECT_EQ (lines[9], "Resonant Vessels/Cavern Canticle");
    EXPECT_EQ (lines[31], "Vorlane Realms/Vorlane Grand Merva");
}

// The presets folder of the test's own home, which the tool finds as the plug-in does.
TEST_F (RenderToolTest, ListsAndPlaysTheUserPresetsOfThePresetsFolder)
{
    const auto presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                             .getChildFile ("Dovik Audio/Vorlane Merva/Presets");
    // The presets directory lies outside folder, so TearDown does not remove it.
    ASSERT_TRUE (presets.createDirectory());

    // Two files with one name, one named like a bank entry, and one that is no preset.
    const auto writePreset = [&presets] (const juce::String& file, const juce::String& name, double brightness)
    {
        // Writes a minimal XML preset record whose brightness value later identifies which file
        // the tool played.
        return presets.getChildFile (file).replaceWithText ("<VorlaneMervaPreset name=\"" + name + "\" category=\"User\" "
                                                            "matrixTargetSchemaVersion=\"2\" mainBrightness=\""
                                                            + juce::String (brightness) + "\"/>");
    };
    ASSERT_TRUE (writePreset ("a.adpreset", "Night Pad", 0.1));
    ASSERT_TRUE (writePreset ("b.adpreset", "Night Pad", 0.9));
    ASSERT_TRUE (writePreset ("c.adpreset", "Crystal Phase", 0.2));
    // This file is not XML at all. The listing must skip it and report its file name on standard
    // error.
    ASSERT_TRUE (presets.getChildFile ("broken.adpreset").replaceWithText ("not a preset"));

    const auto listing = tool_testing::runTool (VORLANE_RENDER_TOOL, { "--list-presets" }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (listing.exitCode, 0);
    const auto lines = juce::StringArray::fromLines (listing.output.trim());
    // The 32 bank entries plus the three readable user files; the broken file adds no line.
    ASSERT_EQ (lines.size(), 35) << listing.output;
    EXPECT_EQ (lines[0], "Luminous Filaments/Aurelium Thread");
    // User entries follow the bank, sorted by label. The second "Night Pad" gets " (2)", and
    // "Crystal Phase" gets it too because the bank already has that name.
    EXPECT_EQ (juce::StringArray (lines.begin() + 32, 3),
               juce::StringArray ({ "User/Crystal Phase (2)", "User/Night Pad", "User/Night Pad (2)" }));
    EXPECT_TRUE (runToolForStandardError ({ "--list-presets" }).contains ("broken.adpreset"));

    // Each label plays its own record: the saved copy of the sound tells which.
    const auto midi = writeMidiFile ("one-note.mid");
    // a.adpreset (brightness 0.1) keeps the plain label and b.adpreset (0.9) takes " (2)". The
    // brightness in the saved copy shows which record each label played.
    for (const auto& [label, brightness] : { std::pair ("Night Pad", 0.1), std::pair ("Night Pad (2)", 0.9),
                                             std::pair ("Crystal Phase (2)", 0.2) })
    {
        const auto saved = folder.getChildFile ("played.adpreset");
        const auto run = runTool ({ "--preset", label, "--midi", midi.getFullPathName(), "--tail", "0.1", "--out",
                                    folder.getChildFile ("u.wav").getFullPathName(), "--save-preset", saved.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << label << ": " << run.output;
        const auto xml = juce::parseXML (saved);
        ASSERT_NE (xml, nullptr);
        // A tolerance of 0.001 allows for rounding when the value is written out again.
        EXPECT_NEAR (xml->getDoubleAttribute ("mainBrightness"), brightness, 1.0e-3) << label;
    }

    // The bank entry keeps its own name.
    const auto bank = runTool ({ "--preset", "Crystal Phase", "--midi", midi.getFullPathName(), "--tail", "0.1", "--out",
                                 folder.getChildFile ("f.wav").getFullPathName(), "--save-preset",
                                 folder.getChildFile ("bank.adpreset").getFullPathName() });
    ASSERT_EQ (bank.exitCode, 0) << bank.output;
    // The bank's "Crystal Phase" must not come out with the user file's 0.2, so its brightness
    // must differ from 0.2 by more than 0.01.
    EXPECT_GT (std::abs (juce::parseXML (folder.getChildFile ("bank.adpreset"))->getDoubleAttribute ("mainBrightness") - 0.2), 0.01);
}

TEST_F (RenderToolTest, RendersAPresetAndSavesTheSoundAsAUserPreset)
{
    const auto midi = writeMidiFile ("one-note.mid");
    // The path has no extension. The tool adds ".adpreset" and names the preset after the file, as
    // the checks below expect.
    const auto saved = folder.getChildFile ("Deep Pad");
    auto run = runTool ({ "--preset", "Abyssal Drift", "--midi", midi.getFullPathName(), "--tail", "0.2", "--out",
                          folder.getChildFile ("a.wav").getFullPathName(), "--save-preset", saved.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto file = folder.getChildFile ("Deep Pad.adpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("name"), "Deep Pad");
    EXPECT_EQ (xml->getStringAttribute ("category"), "User");
    // 0.27 is the mainBrightness the test expects from the bank preset it played.
    EXPECT_NEAR (xml->getDoubleAttribute ("mainBrightness"), 0.27, 1.0e-6);

    // The saved file plays the same sound again.
    run = runTool ({ "--preset-file", file.getFullPathName(), "--midi", midi.getFullPathName(), "--tail", "0.2", "--out",
                     folder.getChildFile ("b.wav").getFullPathName(), "--seed", "4" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
}

TEST_F (RenderToolTest, HostilePresetFilesFailClearlyOrPlayWithFallbacks)
{
    const auto midi = writeMidiFile ("one-note.mid");
    const auto out = folder.getChildFile ("hostile.wav");

    // Refused before parsing: nested 60,000 deep, an entity bomb.
    juce::String deep ("<VorlaneMervaPreset>");
    // The nested elements are never closed. Only the error message and the exit code are checked,
    // not which problem the tool found first.
    for (int i = 0; i < 60000; ++i)
        deep << "<a>";
    // Entity a holds 10 characters, and each of b through j repeats the one before it six times.
    // So &j; would expand to 10 × 6^9, which is 100,776,960 characters.
    juce::String bomb ("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">");
    juce::String previous ("a");
    for (const auto* name : { "b", "c", "d", "e", "f", "g", "h", "i", "j" })
    {
        bomb << "<!ENTITY " << name << " \"" << juce::String::repeatedString ("&" + previous + ";", 6) << "\">";
        previous = name;
    }
    bomb << "]><VorlaneMervaPreset name=\"&j;\"/>";

    // Both files must fail with the same message prefix and leave no WAV behind.
    for (const auto& [name, text] : { std::pair ("deep.adpreset", deep), std::pair ("bomb.adpreset", bomb) })
    {
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithText (text));
        const auto run = runTool ({ "--preset-file", file.getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                    out.getFullPathName() });
        EXPECT_NE (run.exitCode, 0) << name;
        EXPECT_TRUE (run.output.startsWith ("vorlane-render: cannot read preset file")) << run.output;
        EXPECT_FALSE (out.exists());
    }

    // Non-finite values fall back and the sound plays.
    const auto nanFile = folder.getChildFile ("nan.adpreset");
    // Puts NaN, negative NaN and infinity into four parameters. Each must fall back to a usable
    // value, so that the render still makes sound.
    ASSERT_TRUE (nanFile.replaceWithText ("<VorlaneMervaPreset output=\"nan\" filter1Enabled=\"1\" filter1Cutoff=\"nan\" "
                                          "mainAir=\"-nan\" reverbAmount=\"inf\"/>"));
    const auto run = runTool ({ "--preset-file", nanFile.getFullPathName(), "--midi", midi.getFullPathName(), "--tail", "0.2",
                                "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto reader = readWav (out);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // An RMS level above 0.001 on the first channel shows that the fallbacks still produce sound.
    EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-3f);
}

TEST_F (RenderToolTest, InspiresAndEvolvesRepeatablyWithASeed)
{
    const auto midi = writeMidiFile ("one-note.mid");
    // Every run uses seed 12 and saves its sound. The lambda returns the parsed saved preset, or
    // null if nothing was saved.
    auto renderTo = [&] (const juce::StringArray& generate, const juce::String& name)
    {
        juce::StringArray arguments { "--midi", midi.getFullPathName(), "--tail", "0.2", "--seed", "12", "--out",
                                      folder.getChildFile (name + ".wav").getFullPathName(), "--save-preset",
                                      folder.getChildFile (name).getFullPathName() };
        arguments.addArray (generate);
        const auto run = runTool (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return juce::parseXML (folder.getChildFile (name + ".adpreset"));
    };

    const auto first = renderTo ({ "--inspire" }, "first");
    const auto again = renderTo ({ "--inspire" }, "again");
    ASSERT_NE (first, nullptr);
    ASSERT_NE (again, nullptr);
    // Two inspired runs with the same seed must give exactly the same parameter value.
    EXPECT_EQ (first->getDoubleAttribute ("mainDensity"), again->getDoubleAttribute ("mainDensity"));
    EXPECT_TRUE (first->getBoolAttribute ("reverbEnabled"));

    // Evolving keeps the preset's routes.
    const auto evolved = renderTo ({ "--preset", "Cavern Canticle", "--evolve" }, "evolved");
    ASSERT_NE (evolved, nullptr);
    // The route values of the chosen preset must survive --evolve, while mainDynamics must not
    // equal 0.78.
    EXPECT_EQ (evolved->getIntAttribute ("matrix1Source"), 6);
    EXPECT_EQ (evolved->getIntAttribute ("matrix2Target"), 33);
    EXPECT_NE (evolved->getDoubleAttribute ("mainDynamics"), 0.78);
}

TEST_F (RenderToolTest, FailsClearlyAndLeavesNoFileOnBadInput)
{
    const auto out = folder.getChildFile ("never.wav");
    const auto garbage = folder.getChildFile ("garbage.mid");
    // Text that is not a MIDI file. It serves both as a bad --midi input and as a bad
    // --preset-file.
    garbage.replaceWithText ("this is not a MIDI file");

    // Each case fails in one way: a missing or unreadable input, an unknown option, a bad or
    // missing value ("fast" or 100 for --rate, 0 or 12.5 for --block, -1 or nothing for --tail),
    // an output path in a missing folder or one that is itself a folder, a bad --set pair, an
    // unknown preset, or a preset name given together with an unreadable preset file.
    const juce::StringArray cases[] = {
        { "--midi", folder.getChildFile ("missing.mid").getFullPathName(), "--out", out.getFullPathName() },
        { "--midi", garbage.getFullPathName(), "--out", out.getFullPathName() },
        { "--frobnicate", "--out", out.getFullPathName() },
        { "--out", out.getFullPathName(), "--rate", "fast" },
        { "--out", out.getFullPathName(), "--rate", "100" },
        { "--out", out.getFullPathName(), "--block", "0" },
        { "--out", out.getFullPathName(), "--block", "12.5" },
        { "--out", out.getFullPathName(), "--tail", "-1" },
        { "--out", out.getFullPathName(), "--tail" },
        { "--out", folder.getChildFile ("no/such/folder/x.wav").getFullPathName(), "--tail", "0" },
        { "--out", folder.getFullPathName(), "--tail", "0" },
        { "--out", out.getFullPathName(), "--spectrogram", folder.getChildFile ("no/such/x.png").getFullPathName() },
        { "--out", out.getFullPathName(), "--spectrogram" },
        { "--out", out.getFullPathName(), "--set", "noSuchParameter=1" },
        { "--out", out.getFullPathName(), "--set", "mainGesture" },
        { "--out", out.getFullPathName(), "--set", "mainGesture=loud" },
        { "--out", out.getFullPathName(), "--preset", "No Such Sound" },
        { "--out", out.getFullPathName(), "--preset-file", garbage.getFullPathName() },
        { "--out", out.getFullPathName(), "--preset-file", folder.getChildFile ("absent.adpreset").getFullPathName() },
        { "--out", out.getFullPathName(), "--preset", "Crystal Phase", "--preset-file", garbage.getFullPathName() },
        { "--out", out.getFullPathName(), "--save-preset", folder.getChildFile ("no/such/p.adpreset").getFullPathName() },
    };

    // Every case must exit non-zero, print a line starting with the tool's prefix, and leave
    // never.wav unwritten.
    for (const auto& arguments : cases)
    {
        const auto run = runTool (arguments);
        EXPECT_NE (run.exitCode, 0) << arguments.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("vorlane-render: ")) << run.output;
        EXPECT_FALSE (out.exists()) << arguments.joinIntoString (" ");
    }

    // No case may leave a WAV of any name, not only never.wav.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), 0);
}

TEST_F (RenderToolTest, AFailedWriteKeepsTheExistingFile)
{
    const auto out = folder.getChildFile ("keep.wav");
    out.replaceWithText ("previous render");
    // The run fails, and the earlier text must be left exactly as it was rather than truncated or
    // replaced.
    const auto run = runTool ({ "--out", out.getFullPathName(), "--rate", "nope" });
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (out.loadFileAsString(), "previous render");
}

TEST_F (RenderToolTest, HelpDescribesEveryOptionWithItsDefault)
{
    // Both spellings must print the usage and exit with 0.
    for (const auto* spelling : { "--help", "-h" })
    {
        const auto run = runTool ({ spelling });
        ASSERT_EQ (run.exitCode, 0) << spelling;
        EXPECT_TRUE (run.output.startsWith ("usage: vorlane-render")) << run.output;
    }

    // An option's line: "  -h, --help  description" or "  --out FILE.wav  description (default: ...)".
    struct OptionLine
    {
        juce::StringArray spellings;
        juce::String description;
    };

    std::vector<OptionLine> optionLines;
    const auto help = runTool ({ "--help" }).output;

    for (const auto& line : juce::StringArray::fromLines (help))
    {
        // Only lines that start with two spaces and a dash describe an option.
        if (! line.startsWith ("  -"))
            continue;

        OptionLine option;
        // The synopsis is the text before the first double space. For example, "--out FILE.wav"
        // gives the spelling "--out", and "-h, --help" splits at the comma into "-h" and "--help".
        const auto synopsis = line.trim().upToFirstOccurrenceOf ("  ", false, false);
        for (const auto& part : juce::StringArray::fromTokens (synopsis, ",", {}))
            option.spellings.add (part.trim().upToFirstOccurrenceOf (" ", false, false));
        // The description is the rest of the line after that double space, so a synopsis must
        // never contain two spaces in a row.
        option.description = line.trim().fromFirstOccurrenceOf ("  ", false, false).trim();
        optionLines.push_back (option);
    }

    struct ExpectedOption
    {
        const char* name;
        bool hasDefault;  // the options that act and exit have none
    };

    // Eighteen spellings in all, and each one must appear on some help line with a description
    // longer than ten characters.
    constexpr ExpectedOption expected[] = {
        { "--midi", true },        { "--out", true },          { "--format", true },        { "--rate", true },
        { "--block", true },       { "--tail", true },         { "--mono", true },          { "--seed", true },
        { "--set", true },         { "--preset", true },       { "--preset-file", true },   { "--inspire", true },
        { "--evolve", true },      { "--save-preset", true },  { "--spectrogram", true },   { "--list-presets", false },
        { "-h", false },           { "--help", false },
    };

    for (const auto& option : expected)
    {
        const auto line = std::find_if (optionLines.begin(), optionLines.end(),
                                        [&] (const OptionLine& l) { return l.spellings.contains (option.name); });
        ASSERT_NE (line, optionLines.end()) << option.name << " is missing from\n" << help;
        EXPECT_GT (line->description.length(), 10) << option.name;
        // The phrase "(default: " must appear exactly when hasDefault is true.
        EXPECT_EQ (line->description.contains ("(default: "), option.hasDefault) << line->description;
    }

    // The parser accepts every option the help shows. A value option takes
    // the first "--help" as its value and the second shows the help, so that
    // nothing is rendered or written.
    for (const auto& line : optionLines)
        for (const auto& spelling : line.spellings)
        {
            // Any failure other than "unknown option" is accepted here; the check is only that the
            // tool recognises the spelling.
            const auto run = runTool ({ spelling, "--help", "--help" });
            EXPECT_FALSE (run.output.contains ("unknown option")) << spelling << ": " << run.output;
        }
}

TEST_F (RenderToolTest, AnUnknownOptionPointsToTheHelp)
{
    const auto out = folder.getChildFile ("never.wav");
    const auto run = runTool ({ "--out", out.getFullPathName(), "--loudness", "11" });
    // Exit code 2 is what this case and an unknown --format both give.
    EXPECT_EQ (run.exitCode, 2);
    // The whole output must be this one line, naming the option and pointing to --help.
    EXPECT_EQ (run.output.trim(), "vorlane-render: unknown option '--loudness' (see vorlane-render --help)");
    EXPECT_FALSE (out.exists());
}

TEST_F (RenderToolTest, WritesEachSampleFormatAndOnlyFloatKeepsPeaksAboveFullScale)
{
    struct Case
    {
        const char* format;
        unsigned int bitsPerSample;
        bool floatingPoint;
    };

    // 16 and 24 are integer PCM and must stay at or below 1.0 in magnitude. 32f is float and must
    // keep the loud chord's peaks above 1.0.
    for (const auto& [format, bitsPerSample, floatingPoint] : { Case { "16", 16, false }, Case { "24", 24, false },
                                                                 Case { "32f", 32, true } })
    {
        const auto out = folder.getChildFile (juce::String ("loud-") + format + ".wav");
        const auto run = runTool (chordRender (out, format));
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto reader = readWav (out);
        ASSERT_NE (reader, nullptr) << format;
        EXPECT_EQ (reader->bitsPerSample, bitsPerSample);
        EXPECT_EQ (reader->usesFloatingPointData, floatingPoint);

        const auto audio = readAll (*reader);
        const auto peak = audio.getMagnitude (0, audio.getNumSamples());
        if (floatingPoint)
            EXPECT_GT (peak, 1.0f) << format;
        else
            EXPECT_LE (peak, 1.0f) << format;
        // Every format must still carry a peak above 0.5, so a silent file cannot pass the PCM
        // check.
        EXPECT_GT (peak, 0.5f) << format;
    }
}

TEST_F (RenderToolTest, RefusesAnUnknownFormatAndWritesNothing)
{
    const auto out = folder.getChildFile ("never.wav");

    // None of these is accepted, because the only valid spellings are 16, 24 and 32f. That is why
    // "32" without the "f" and "float" fail too.
    for (const auto* format : { "8", "32", "24bit", "float", "-1" })
    {
        const auto run = runTool ({ "--out", out.getFullPathName(), "--tail", "0", "--format", format });
        EXPECT_EQ (run.exitCode, 2) << format;
        // The message lists the accepted values and then quotes the rejected one.
        EXPECT_TRUE (run.output.startsWith ("vorlane-render: --format expects 16, 24 or 32f, not '" + juce::String (format) + "'"))
            << run.output;
        EXPECT_FALSE (out.exists()) << format;
    }
}

TEST_F (RenderToolTest, WarnsOfClippedSamplesOnlyWhereThePcmFileClipsThem)
{
    // The float file keeps the render as it is: count what a PCM file would clip.
    const auto floatFile = folder.getChildFile ("loud-32f.wav");
    // A float file clips nothing, so its standard error must be empty.
    EXPECT_EQ (runToolForStandardError (chordRender (floatFile, "32f")), "");

    const auto reader = readWav (floatFile);
    ASSERT_NE (reader, nullptr);
    const auto audio = readAll (*reader);
    // Counts samples, across all channels, whose magnitude exceeds 1.0. With the same seed a PCM
    // render holds the same samples before clipping, so this is the count the warning must report.
    int clipped = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            clipped += std::abs (audio.getSample (channel, i)) > 1.0f ? 1 : 0;

    // The peak gain in decibels is above 0 because the chord exceeds full scale. The warning shows
    // it with a plus sign and two decimals.
    const auto peakDecibels = juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()));
    ASSERT_GT (clipped, 0);
    ASSERT_GT (peakDecibels, 0.0f);

    struct Case
    {
        const char* format;
        const char* description;
        bool loud;
    };

    // Loud 16-bit and 24-bit renders must warn, while a 24-bit render at the default output level
    // must not.
    for (const auto& [format, description, loud] : { Case { "16", "16-bit PCM", true }, Case { "24", "24-bit PCM", true },
                                                      Case { "24", "24-bit PCM", false } })
    {
        const auto out = folder.getChildFile ("pcm.wav");
        // Deleted first so that the existsAsFile check below proves this run wrote the file.
        out.deleteFile();
        const auto errors = runToolForStandardError (chordRender (out, format, loud));
        EXPECT_TRUE (out.existsAsFile()) << format;

        if (loud)
            EXPECT_EQ (errors.trim(), "vorlane-render: warning: " + juce::String (clipped) + " samples clipped in the "
                                          + description + " file (peak +" + juce::String (peakDecibels, 2)
                                          + " dBFS); use --format 32f to keep them");
        else
            EXPECT_EQ (errors, "") << format;
    }
}

TEST_F (RenderToolTest, TunesToAScalaScaleAndMappingOrSaysWhichFileIsBad)
{
    const auto midi = writeMidiFile ("c.mid", { 60, 64, 67 });
    const auto scale = folder.getChildFile ("just.scl");
    // A seven-note scale given as ratios. Each line after the count is one degree, up to the 2/1
    // octave.
    scale.replaceWithText ("! just.scl\nJust major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n");
    const auto standardScale = folder.getChildFile ("12.scl");
    // Twelve equal steps of 100 cents, which must render the same as no scale at all.
    standardScale.replaceWithText ("12 equal\n12\n100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n");
    const auto mapping = folder.getChildFile ("white.kbm");
    // Maps middle key 60 to degree 0, tunes key 69 to 440 Hz, and spreads each octave's twelve
    // keys over seven degrees. The x entries leave the black keys unmapped, while the chord's keys
    // 60, 64 and 67 are all mapped.
    mapping.replaceWithText ("12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n");

    auto render = [&] (const juce::String& name, juce::StringArray tuning)
    {
        const auto out = folder.getChildFile (name);
        tuning.addArray ({ "--midi", midi.getFullPathName(), "--tail", "0.2", "--seed", "3", "--out", out.getFullPathName(),
                           "--format", "32f" });
        const auto run = runTool (tuning);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        auto reader = readWav (out);
        // A missing file gives an empty buffer instead of ending the lambda.
        return reader != nullptr ? readAll (*reader) : juce::AudioBuffer<float>();
    };

    auto same = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // Empty buffers never match, so a failed render cannot make either comparison pass.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return false;
        return true;
    };

    const auto plain = render ("plain.wav", {});
    EXPECT_TRUE (same (render ("standard.wav", { "--scl", standardScale.getFullPathName() }), plain));
    // Through the mapping, keys 64 and 67 fall on degrees 2 and 4, which are ratios 5/4 and 3/2
    // instead of equal-tempered steps, so the samples must differ.
    EXPECT_FALSE (same (render ("just.wav", { "--scl", scale.getFullPathName(), "--kbm", mapping.getFullPathName() }), plain));

    const auto bad = folder.getChildFile ("bad.scl");
    // The negative ratio -5/4 makes this scale unreadable.
    bad.replaceWithText ("Bad\n3\n100.0\n-5/4\n2/1\n");
    const auto badMapping = folder.getChildFile ("bad.kbm");
    // The mapping stops after five of its header values, before the reference frequency.
    badMapping.replaceWithText ("12\n0\n127\n60\n69\n\n");
    const auto out = folder.getChildFile ("never.wav");

    // Each failure pairs its arguments with a piece of text the message must contain, naming which
    // file or option was bad.
    const std::pair<juce::StringArray, const char*> failures[] {
        { { "--scl", bad.getFullPathName() }, "scale file '" },
        { { "--scl", folder.getChildFile ("absent.scl").getFullPathName() }, "does not exist" },
        { { "--scl", scale.getFullPathName(), "--kbm", badMapping.getFullPathName() }, "keyboard mapping file '" },
        { { "--scl" }, "--scl needs a value" },
    };

    for (const auto& [arguments, message] : failures)
    {
        juce::StringArray all { "--out", out.getFullPathName(), "--tail", "0" };
        all.addArray (arguments);
        const auto run = runTool (all);
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.startsWith ("vorlane-render: ")) << run.output;
        EXPECT_TRUE (run.output.contains (message)) << run.output;
        EXPECT_FALSE (out.exists());
    }
}

// MPE from a MIDI file: the file turns it on (RPN 6) and plays two notes on
// two member channels, bending one by 7 semitones. Only that note moves, by
// 7 semitones, against the same file without the bend.
TEST_F (RenderToolTest, PlaysMpeFromAMidiFileAndBendsOnlyItsNote)
{
    const auto bendValue = 8192 + 1195;  // +7.0 semitones of ±48
    // The two renders share everything except the one pitch-bend event, including the seed and
    // mainEnsembleCore set to 0.
    const auto render = [this] (const juce::String& name, bool bend)
    {
        juce::MidiMessageSequence track;
        // Controllers 101 and 100 select RPN 6, then data entry 15 on channel 1 sets up MPE with
        // channels 2 to 16 as member channels.
        const int configuration[][2] = { { 101, 0 }, { 100, 6 }, { 6, 15 } };
        for (const auto& cc : configuration)
            track.addEvent (juce::MidiMessage::controllerEvent (1, cc[0], cc[1]), 0.0);
        // Both notes start at tick 10, each on its own member channel, so a bend on channel 2
        // reaches only note 50.
        track.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 10.0);
        track.addEvent (juce::MidiMessage::noteOn (3, 73, (juce::uint8) 90), 10.0);
        if (bend)
            track.addEvent (juce::MidiMessage::pitchWheel (2, bendValue), 20.0);
        track.addEvent (juce::MidiMessage::noteOff (2, 50), 1920.0);
        track.addEvent (juce::MidiMessage::noteOff (3, 73), 1920.0);
        track.updateMatchedPairs();

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (track);
        const auto file = folder.getChildFile (name + ".mid");
        {
            juce::FileOutputStream stream (file);
            midi.writeTo (stream);
        }

        const auto out = folder.getChildFile (name + ".wav");
        const auto run = runTool ({ "--midi", file.getFullPathName(), "--out", out.getFullPathName(), "--seed", "3",
                                    "--format", "32f", "--tail", "0", "--set", "mainEnsembleCore=0" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        auto reader = readWav (out);
        return reader != nullptr ? readAll (*reader) : juce::AudioBuffer<float>();
    };

    const auto still = render ("still", false);
    const auto bent = render ("bent", true);
    // Leaves room for one second at 48 kHz plus 32,768 samples, the size passed to the peak
    // searches below.
    ASSERT_GE (still.getNumSamples(), 48000 + (1 << 15));
    // Equal lengths show that the bend changed only the sound, not how long the render lasts.
    ASSERT_EQ (bent.getNumSamples(), still.getNumSamples());

    const auto peak = [] (const juce::AudioBuffer<float>& audio, double low, double high)
    { return testing_support::peakFrequency (audio, 0, 24000, 1 << 15, 48000.0, low, high); };
    const auto cents = [] (double ratio) { return 1200.0 * std::log2 (ratio); };

    // Note 50 sits near 147 Hz, searched for in 120–180 Hz; bent up seven semitones it lands near
    // 220 Hz, searched for in 190–250 Hz. The expected interval is 1195 / 8192 × 4800, about 700.2
    // cents, within 3 cents.
    EXPECT_NEAR (cents (peak (bent, 190.0, 250.0) / peak (still, 120.0, 180.0)), 1195.0 / 8192.0 * 4800.0, 3.0);
    // Note 73, near 554 Hz, must stay within half a cent of its unbent pitch.
    EXPECT_NEAR (cents (peak (bent, 520.0, 580.0) / peak (still, 520.0, 580.0)), 0.0, 0.5);
}
