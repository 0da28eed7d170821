// The tuning as the processor keeps it: set from file texts, played from the
// next block, carried by the host state and never by a preset.

#include "TestSupport.h"

#include <presets/PresetFileFormat.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Scale text of twelve 100-cent steps closing on 2/1; the first test expects it to render exactly
// like no tuning at all.
const char* const twelveToneCents = "! 12-TET.scl\n12-tone equal temperament\n12\n"
                                    "100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n";
// A scale with a single degree, so every step repeats the one interval; the tests use it as a
// tuning that must sound different from the standard one.
const char* const nineteenToneEqual = "19-tone equal, by ratio of its period\n1\n63.157894737\n";
const char* const justMajor = "Just major scale\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";
// Mapping text of twelve keys, five of them marked x; together with justMajor it is the
// non-standard tuning that the state and preset tests carry around.
const char* const whiteKeysA440 = "12\n0\n127\n60\n69\n440.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

// A chord and a run over the start sound, all of its players and effects.
juce::MidiBuffer phrase()
{
    juce::MidiBuffer midi;
    int time = 0;
    // Onsets fall 700 samples apart, at 0 through 4200, ahead of the pitch-wheel move at 9000 and
    // the one note-off at 20000.
    for (const auto note : { 48, 55, 60, 64, 67, 71, 74 })
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), time);
        time += 700;
    }
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 9000);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 20000);
    return midi;
}

// Every render here uses the same length argument and phrase, so two renders can be compared
// sample for sample.
juce::AudioBuffer<float> renderPhrase (PreparedProcessor& prepared)
{
    return prepared.renderPhrase (80, phrase());
}

// Compares bit patterns with memcmp rather than values within a tolerance, so any deviation at all
// counts as a difference; buffers of different shape never match.
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

} // namespace

TEST (ProcessorTuning, TheStandardScaleRendersSampleForSampleAsNoTuning)
{
    PreparedProcessor plain;
    const auto reference = renderPhrase (plain);
    ASSERT_GT (peak (reference), 0.01f);

    // Three spellings of the standard tuning: the cent scale with no mapping, the same scale with
    // a mapping of size zero, and no scale with a twelve-key mapping that sends each key to its
    // own degree.
    const std::pair<const char*, const char*> standardTunings[] {
        { twelveToneCents, "" },
        { twelveToneCents, "0\n0\n127\n60\n69\n440.0\n0\n" },
        { "", "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n" },
    };

    // A fresh processor for each case keeps earlier tunings and voices out of each render.
    for (const auto& [scale, mapping] : standardTunings)
    {
        PreparedProcessor tuned;
        ASSERT_TRUE (tuned.processor.setTuning (scale, mapping).isEmpty());
        EXPECT_TRUE (identical (renderPhrase (tuned), reference)) << scale << mapping;
    }

    // The one-degree scale must change the output, which shows the comparison can tell tunings
    // apart rather than passing for any input.
    PreparedProcessor other;
    ASSERT_TRUE (other.processor.setTuning (nineteenToneEqual, {}).isEmpty());
    EXPECT_FALSE (identical (renderPhrase (other), reference));
}

TEST (ProcessorTuning, AMalformedFileIsRefusedAndChangesNothing)
{
    // No preparation is needed, because only the stored texts and the revision are checked.
    VorlaneMervaAudioProcessor processor;
    ASSERT_TRUE (processor.setTuning (justMajor, whiteKeysA440).isEmpty());
    // The revision is read after a good tuning, so a refused tuning can be seen not to advance it.
    const auto revision = processor.getTuningRevision();

    // Each case breaks something different: a scale with only its description, a scale with a 0/1
    // degree, and a mapping whose reference frequency is not a number.
    const std::pair<const char*, const char*> malformed[] {
        { "A scale\n", "" },
        { "A scale\n2\n0/1\n2/1\n", "" },
        { justMajor, "12\n0\n127\n60\n69\nfour-forty\n7\n" },
    };

    for (const auto& [scale, mapping] : malformed)
    {
        // A refusal is reported as a non-empty message, and the stored texts and revision must
        // stay those of the just-major tuning.
        EXPECT_TRUE (processor.setTuning (scale, mapping).isNotEmpty());
        EXPECT_EQ (processor.getTuning().scale, justMajor);
        EXPECT_EQ (processor.getTuning().keyboardMapping, whiteKeysA440);
        EXPECT_EQ (processor.getTuningRevision(), revision);
    }
    // The description is taken from the scale text itself; here it is justMajor's first line.
    EXPECT_EQ (processor.getTuning().description, "Just major scale");
}

TEST (ProcessorTuning, TheHostStateCarriesTheFileTextsAndPlaysTheSame)
{
    PreparedProcessor original;
    ASSERT_TRUE (original.processor.setTuning (justMajor, whiteKeysA440).isEmpty());
    const auto state = stateOf (original.processor);

    PreparedProcessor restored;
    // Restoring into a processor that never had a tuning must bring back both texts and the
    // description from the blob alone.
    restored.processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.processor.getTuning().scale, justMajor);
    EXPECT_EQ (restored.processor.getTuning().keyboardMapping, whiteKeysA440);
    EXPECT_EQ (restored.processor.getTuning().description, "Just major scale");

    // Both processors are prepared the same way, so equal renders show that the restored tuning
    // plays identically and does not merely match as text.
    EXPECT_TRUE (identical (renderPhrase (restored), renderPhrase (original)));

    // The tuning is no parameter: the restored tree holds none of it.
    EXPECT_FALSE (restored.processor.getParameterState().state.getChildWithName ("Tuning").isValid());
}

TEST (ProcessorTuning, AStateWithoutATuningRestoresTheStandardOne)
{
    VorlaneMervaAudioProcessor untuned;
    // A state saved by a processor that never had a tuning holds no Tuning entry at all.
    const auto oldState = stateOf (untuned);
    EXPECT_FALSE (oldState.toString().contains ("Tuning"));

    VorlaneMervaAudioProcessor processor;
    ASSERT_TRUE (processor.setTuning (nineteenToneEqual, {}).isEmpty());
    // Restoring such a state must clear the one-degree tuning set just before it, not leave it in
    // place.
    processor.setStateInformation (oldState.getData(), (int) oldState.getSize());
    EXPECT_TRUE (processor.getTuning().scale.isEmpty());
    EXPECT_TRUE (processor.getTuning().keyboardMapping.isEmpty());
    // Saving again must give back the very same bytes, so clearing the tuning adds nothing to the
    // state.
    EXPECT_EQ (stateOf (processor), oldState);
}

TEST (ProcessorTuning, AnUnreadableTuningInAStateFallsBackToStandard)
{
    VorlaneMervaAudioProcessor source;
    // Builds a state by hand: the parameter tree plus a Tuning child whose scale declares three
    // degrees, gives only one, and divides by zero.
    auto tree = source.getParameterState().copyState();
    juce::ValueTree tuning ("Tuning");
    tuning.setProperty ("scale", "Broken\n3\n1/0\n", nullptr);
    tree.appendChild (tuning, nullptr);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), blob);

    VorlaneMervaAudioProcessor processor;
    ASSERT_TRUE (processor.setTuning (justMajor, {}).isEmpty());
    // Neither the unreadable tuning nor the earlier just-major one may survive: restoring falls
    // back to the standard tuning and leaves no Tuning child in the tree.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (processor.getTuning().scale.isEmpty());
    EXPECT_FALSE (processor.getParameterState().state.getChildWithName ("Tuning").isValid());
}

TEST (ProcessorTuning, PresetFilesLeaveTheTuningOut)
{
    VorlaneMervaAudioProcessor processor;
    ASSERT_TRUE (processor.setTuning (justMajor, whiteKeysA440).isEmpty());

    const auto preset = processor.captureCurrentPresetData();
    const auto tree = processor.presetToValueTree (preset);
    // The preset tree must have no children at all, so no tuning node rides along with the
    // parameter values.
    EXPECT_EQ (tree.getNumChildren(), 0);

    // The written file is checked as text too: neither the scale description nor the word tuning,
    // in any case, may appear in it.
    const auto file = juce::File::createTempFile (PresetFileFormat::fileExtension);
    ASSERT_TRUE (PresetFileFormat::writeFile (preset, file));
    const auto text = file.loadFileAsString();
    file.deleteFile();
    EXPECT_FALSE (text.contains ("Just major")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("tuning"));

    // Applying a preset keeps the setup's tuning.
    processor.applyPresetData (processor.getFactoryPresets()[3]);
    EXPECT_EQ (processor.getTuning().scale, justMajor);
}
