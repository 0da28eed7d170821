/*
 * Renders each golden sound through the full processor and checks its SoundFingerprint against a
 * text file, or rewrites that file when VORLANE_UPDATE_GOLDEN is 1. goldenSounds lists the factory
 * presets followed by one generated preset per INSPIRE seed. allGoldenSounds caches that list so
 * the suite's parameter indices and test names all refer to the same entries. renderGolden plays
 * makePhrase in fixed-size blocks with a fixed engine seed, and the parameterised test
 * fingerprints the result and reports the first differing levels. A separate test checks that the
 * fingerprint notices small changes in level, pitch and balance, and that its text form reads
 * back.
 */
#include "SoundFingerprint.h"
#include "TestSupport.h"

#include <presets/FactoryPresetBank.h>
#include <presets/PresetGenerator.h>

#include <gtest/gtest.h>

// Every factory preset and a few seeded INSPIRE results, rendered through the
// whole processor from one fixed phrase, must keep the fingerprints stored in
// tests/data/golden. After an intended change to the sound,
// scripts/update-golden-renders.sh writes them anew; the diff shows which
// sounds moved.

namespace
{
// The rate, block size and phrase length fix the render: 4 s at 48 kHz is 192000 samples, which is
// 375 blocks of 512 and 80 fingerprint frames of 50 ms.
constexpr double goldenRate = 48000.0;
constexpr int goldenBlock = 512;
constexpr double phraseSeconds = 4.0;
constexpr juce::int64 engineSeed = 20261213;
// Each seed adds one generated sound, and so one golden file, after the factory presets.
constexpr juce::int64 inspireSeeds[] = { 1, 2, 3, 4 };

const juce::File goldenDirectory { juce::String (VORLANE_TEST_DATA_DIR) + "/golden" };

bool updating()
{
    // Only the exact value "1" turns the suite into a writer; any other value, or none, compares.
    return juce::SystemStats::getEnvironmentVariable ("VORLANE_UPDATE_GOLDEN", {}) == "1";
}

// A chord, a melody over it with the mod wheel rising, aftertouch and a bend,
// then a staccato note in the release tails.
juce::MidiBuffer makePhrase()
{
    juce::MidiBuffer phrase;
    // Converts seconds to a sample index, so 0.6 s is sample 28800.
    const auto at = [] (double seconds) { return juce::roundToInt (seconds * goldenRate); };
    const auto add = [&phrase] (const juce::MidiMessage& message, int sample) { phrase.addEvent (message, sample); };

    // The mod wheel starts at 0, so the later sweep rises from a known value.
    add (juce::MidiMessage::controllerEvent (1, 1, 0), 0);
    for (const auto& [note, velocity] : { std::pair { 48, 96 }, { 55, 90 }, { 64, 84 }, { 67, 88 } })
        add (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), at (0.0));

    add (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 110), at (0.6));
    // Ten mod wheel steps, one every 0.1 s from 0.7 s to 1.6 s, take it from 10 up to 100.
    for (int step = 1; step <= 10; ++step)
        add (juce::MidiMessage::controllerEvent (1, 1, step * 10), at (0.6 + 0.1 * step));
    add (juce::MidiMessage::channelPressureChange (1, 60), at (1.2));
    // A bend of 2048 above the centre, returned to the centre at 1.8 s.
    add (juce::MidiMessage::pitchWheel (1, 8192 + 2048), at (1.4));
    add (juce::MidiMessage::pitchWheel (1, 8192), at (1.8));
    // At one sample position the buffer keeps events in the order they are added, so the melody
    // note ends before the next one starts.
    add (juce::MidiMessage::noteOff (1, 76), at (1.8));
    add (juce::MidiMessage::noteOn (1, 79, (juce::uint8) 70), at (1.8));

    for (const auto note : { 48, 55, 64, 67, 79 })
        add (juce::MidiMessage::noteOff (1, note), at (2.6));

    // This note lasts 0.15 s, which is 7200 samples or three fingerprint frames.
    add (juce::MidiMessage::noteOn (1, 84, (juce::uint8) 127), at (3.0));
    add (juce::MidiMessage::noteOff (1, 84), at (3.15));
    return phrase;
}

struct GoldenSound
{
    juce::String name;    // as the musician sees it
    // Derived from name by fileNameFor; it also names the test case.
    juce::String fileName;
    PresetData preset;
};

juce::String fileNameFor (const juce::String& name)
{
    // Lower-cases, drops every character but letters, digits, spaces and hyphens, then turns
    // spaces into hyphens, so "INSPIRE seed 3" becomes "inspire-seed-3.txt".
    return name.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789 -").replaceCharacter (' ', '-')
           + ".txt";
}

std::vector<GoldenSound> goldenSounds()
{
    std::vector<GoldenSound> sounds;

    for (const auto& preset : makeFactoryPresetBank())
        sounds.push_back ({ preset.name, fileNameFor (preset.name), preset });

    for (const auto seed : inspireSeeds)
    {
        // A generator made from the seed and applied to a default PresetData is meant to give the
        // same preset on every run, so the seed alone names the sound.
        auto generator = PresetGenerator::makeSeededGenerator (seed);
        const auto name = "INSPIRE seed " + juce::String (seed);
        sounds.push_back ({ name, fileNameFor (name),
                            PresetGenerator::createRandom (PresetData {}, generator) });
    }

    return sounds;
}

const std::vector<GoldenSound>& allGoldenSounds()
{
    // Built once. The test instantiation reads its size and names before any test runs, and each
    // test indexes into it, so every caller sees the same order.
    static const auto sounds = goldenSounds();
    return sounds;
}

juce::AudioBuffer<float> renderGolden (const PresetData& preset)
{
    // A fresh processor per sound, with a stereo output bus, the preset and the engine seed all
    // set before prepareToPlay, so no state carries over from an earlier render.
    VorlaneMervaAudioProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.applyPresetData (preset);
    processor.setEngineRandomSeed (engineSeed);
    processor.setRateAndBufferSizeDetails (goldenRate, goldenBlock);
    processor.prepareToPlay (goldenRate, goldenBlock);

    const auto phrase = makePhrase();
    const auto total = juce::roundToInt (phraseSeconds * goldenRate);
    juce::AudioBuffer<float> out (2, total);
    juce::AudioBuffer<float> block (2, goldenBlock);

    // Each block takes the phrase events whose positions fall inside it, moved to block-relative
    // offsets; for example, sample 28800 lands in the block starting at 28672, at offset 128.
    for (int start = 0; start < total; start += goldenBlock)
    {
        // The last block is shorter only when the total is not a multiple of the block size.
        const auto length = std::min (goldenBlock, total - start);
        juce::MidiBuffer midi;
        for (const auto metadata : phrase)
            if (metadata.samplePosition >= start && metadata.samplePosition < start + length)
                midi.addEvent (metadata.getMessage(), metadata.samplePosition - start);

        // Resizes without reallocating and clears the block, so the processor starts each block
        // from silence.
        block.setSize (2, length, false, false, true);
        block.clear();
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, length);
    }

    return out;
}

// An empty fixture whose parameter is an index into allGoldenSounds.
class GoldenRender : public ::testing::TestWithParam<size_t>
{
};
} // namespace

TEST (GoldenFingerprint, TellsApartWhatAListenerWouldHear)
{
    // A 440 Hz tone against the same tone 0.2 dB louder, an octave up, or
    // moved to one side.
    const auto tone = [] (double hz, float leftGain, float rightGain) {
        juce::AudioBuffer<float> audio (2, 24000);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const auto s = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / goldenRate);
            audio.setSample (0, i, s * leftGain);
            audio.setSample (1, i, s * rightGain);
        }
        return SoundFingerprint::fromAudio (audio, goldenRate);
    };

    const auto base = tone (440.0, 1.0f, 1.0f);
    // 24000 samples at 48 kHz make ten frames of 2400 samples.
    ASSERT_EQ (base.frames.size(), 10u);
    EXPECT_TRUE (tone (440.0, 1.0f, 1.0f).compareWith (base).empty());
    EXPECT_FALSE (tone (440.0, 1.0233f, 1.0233f).compareWith (base).empty());
    EXPECT_FALSE (tone (880.0, 1.0f, 1.0f).compareWith (base).empty());
    EXPECT_FALSE (tone (440.0, 1.0f, 0.9f).compareWith (base).empty());

    // 440 Hz lands in the 200-500 Hz band at the tone's mean power (−21 dB);
    // the side of an equal pair is silent.
    EXPECT_NEAR (base.frames[3][2], 10.0f * std::log10 (0.25f * 0.25f / 2.0f), 0.05f);
    // Column numBands is the side level; with both channels equal, its power is zero, which maps
    // to the floor.
    EXPECT_EQ (base.frames[3][SoundFingerprint::numBands], SoundFingerprint::floorDecibels);

    // The text form reads back within the printed precision; damaged text is refused.
    const auto reread = SoundFingerprint::fromText (base.toText ("a tone"));
    ASSERT_TRUE (reread.has_value());
    // Printing to two decimals rounds by at most 0.005 dB, well inside the 0.1 dB tolerance, so
    // the reread matches.
    EXPECT_TRUE (reread->compareWith (base).empty());
    // A text of only comments has no frames, four tokens are too few, and the last line has the
    // right count but holds a letter.
    EXPECT_FALSE (SoundFingerprint::fromText ("# nothing\n").has_value());
    EXPECT_FALSE (SoundFingerprint::fromText ("0.00 1 2 3\n").has_value());
    EXPECT_FALSE (SoundFingerprint::fromText ("0.00 1 2 3 4 5 6 7 8 x\n").has_value());
}

TEST_P (GoldenRender, SoundsAsItsStoredFingerprint)
{
    const auto& sound = allGoldenSounds()[GetParam()];
    const auto audio = renderGolden (sound.preset);
    // A non-finite sample would make every level meaningless, so the test stops before
    // fingerprinting.
    ASSERT_TRUE (testing_support::allFinite (audio));

    const auto fingerprint = SoundFingerprint::fromAudio (audio, goldenRate);
    const auto file = goldenDirectory.getChildFile (sound.fileName);

    if (updating())
    {
        // In update mode the file is rewritten with a header naming the sound and render settings,
        // and the test is skipped rather than passed.
        goldenDirectory.createDirectory();
        const auto description = "Vorlane Merva golden render of \"" + sound.name + "\": 48000 Hz, "
                                 + juce::String (goldenBlock) + "-sample blocks, 50 ms frames";
        ASSERT_TRUE (file.replaceWithText (fingerprint.toText (description)));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName()
                                      << " is missing; run scripts/update-golden-renders.sh after an intended change";
    const auto stored = SoundFingerprint::fromText (file.loadFileAsString());
    ASSERT_TRUE (stored.has_value()) << file.getFullPathName() << " is unreadable";
    // compareWith covers only the frames both fingerprints hold, so a change in length is caught
    // here first.
    ASSERT_EQ (fingerprint.frames.size(), stored->frames.size());

    const auto differences = fingerprint.compareWith (*stored);
    // Reports at most five differences, each with its time; for example, frame 12 is at 0.6 s.
    for (size_t i = 0; i < std::min<size_t> (differences.size(), 5); ++i)
    {
        const auto& d = differences[i];
        ADD_FAILURE() << "\"" << sound.name << "\" at " << d.frame * SoundFingerprint::frameSeconds << " s, "
                      << SoundFingerprint::columnName (d.column) << ": " << d.actual << " dB, stored " << d.expected
                      << " dB";
    }
    EXPECT_TRUE (differences.empty()) << differences.size() << " levels differ; if the change is intended, run "
                                      << "scripts/update-golden-renders.sh and review the diff";
}

INSTANTIATE_TEST_SUITE_P (AllSounds, GoldenRender, ::testing::Range<size_t> (0, allGoldenSounds().size()),
                          [] (const ::testing::TestParamInfo<size_t>& parameter) {
                              // The test name is the file name without ".txt" and with hyphens
                              // turned into underscores, as test names allow only letters, digits
                              // and underscores.
                              return allGoldenSounds()[parameter.param]
                                  .fileName.upToLastOccurrenceOf (".", false, false)
                                  .replaceCharacter ('-', '_')
                                  .toStdString();
                          });
