/*
 * Checks how the engine gives MIDI notes to voices: the performance mode's cap on voice slots,
 * which voice a new note steals and how it fades, stacked repeats of a note, note-offs per
 * channel, the sustain pedal, controllers 120 and 123, the pitch-bend range, the end of a release,
 * and messages that must be ignored. Every test gets a fixture with its own engine and a parameter
 * record. That record is passed to every noteOn, noteOff, controller and render helper, so fields
 * set before a note-on decide how the note is placed.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
class VoiceAllocationTest : public ::testing::Test
{
protected:
    // Built anew for each test, so no voice state carries over between tests; tests that loop over
    // cases call reset instead.
    std::unique_ptr<VorlaneEngine> engine = makeEngine();
    VorlaneEngineParameters record;

    // Plays count rising notes starting at first; for example 30 and 24 sound notes 30 to 53, each
    // held on its own voice.
    void playNotes (int first, int count)
    {
        for (int i = 0; i < count; ++i)
            noteOn (*engine, record, first + i);
    }
};
} // namespace

TEST_F (VoiceAllocationTest, PerformanceModeCapsTheVoicesANoteMayTake)
{
    struct Case
    {
        int mode, cap;
    };

    // Modes 0 to 3 allow 24, 20, 16 and 12 voices; mode 7 must behave like 3 and mode -2 like 0,
    // so values out of range are held at the nearest end.
    for (const auto& c : { Case { 0, 24 }, Case { 1, 20 }, Case { 2, 16 }, Case { 3, 12 }, Case { 7, 12 }, Case { -2, 24 } })
    {
        // Clears the previous case's notes so they cannot fill slots under the new cap.
        engine->reset();
        record.performanceMode = c.mode;
        playNotes (30, c.cap);
        EXPECT_EQ (engine->getNumActiveVoices(), c.cap) << "mode " << c.mode;

        // One note more steals inside the cap: voices above it stay free.
        noteOn (*engine, record, 100);
        EXPECT_EQ (engine->getNumActiveVoices(), c.cap) << "mode " << c.mode;
        EXPECT_LT (voiceIndexOf (*engine, 100), c.cap) << "mode " << c.mode;
    }
}

TEST_F (VoiceAllocationTest, LoweringTheModeLeavesVoicesAboveTheCapSounding)
{
    record.performanceMode = 0;
    playNotes (30, 24);

    // Lowering the cap only limits where the next note may go: voices 12 to 23, started under mode
    // 0, must keep sounding.
    record.performanceMode = 3;
    noteOn (*engine, record, 100);
    EXPECT_LT (voiceIndexOf (*engine, 100), 12);

    for (int i = 12; i < 24; ++i)
        EXPECT_TRUE (engine->getVoice (i).active) << i;
}

TEST_F (VoiceAllocationTest, StealingPrefersTheQuietestReleasingVoice)
{
    record.performanceMode = 3;
    // Twelve notes fill mode 3's cap. Note 43 is released 2400 samples before note 47, so its
    // envelope has fallen further; the assertion below confirms that before the steal.
    playNotes (40, 12);
    renderEngine (*engine, record, 4800);

    noteOff (*engine, record, 43);
    renderEngine (*engine, record, 2400);
    noteOff (*engine, record, 47);  // released later, so still louder
    renderEngine (*engine, record, 10);

    const auto quieter = voiceIndexOf (*engine, 43);
    ASSERT_GE (quieter, 0);
    ASSERT_LT (engine->getVoice (quieter).ampEnvelope.level, engine->getVoice (voiceIndexOf (*engine, 47)).ampEnvelope.level);

    // With no free slot, the new note must take the quieter releasing voice (43's), leaving 47 and
    // every held note alone.
    noteOn (*engine, record, 90);
    EXPECT_EQ (voiceIndexOf (*engine, 90), quieter);
    EXPECT_EQ (voiceIndexOf (*engine, 43), -1);
    EXPECT_GE (voiceIndexOf (*engine, 47), 0);
}

TEST_F (VoiceAllocationTest, WithoutReleasingVoicesTheOldestIsStolenAndFadesOut)
{
    record.performanceMode = 0;
    // All 24 slots are held and none is releasing, so the steal falls on note 30, the first
    // started; its startOrder becomes 25 because this is the 25th note-on.
    playNotes (30, 24);
    renderEngine (*engine, record, 2000);

    const auto oldest = voiceIndexOf (*engine, 30);
    // Read before the note-on, because the steal overwrites the voice; the fade must begin from
    // exactly these per-channel outputs, hence the exact equality below.
    const float before[2] = { engine->getVoice (oldest).lastOutput[0], engine->getVoice (oldest).lastOutput[1] };

    noteOn (*engine, record, 100);
    const auto& stolen = engine->getVoice (oldest);
    EXPECT_EQ (stolen.note, 100);
    EXPECT_EQ (stolen.startOrder, 25u);
    EXPECT_EQ (stolen.stealFadeCount, 64);
    EXPECT_EQ (stolen.stealFadeValue[0], before[0]);
    EXPECT_EQ (stolen.stealFadeValue[1], before[1]);

    // The steal fade lasts 64 samples, so after 64 rendered samples its counter is back to 0.
    renderEngine (*engine, record, 64);
    EXPECT_EQ (engine->getVoice (oldest).stealFadeCount, 0);
}

TEST_F (VoiceAllocationTest, RepeatedNotesStackAndOneNoteOffReleasesThemAll)
{
    // The same note twice takes a second voice instead of retriggering the first, and a single
    // note-off releases both.
    noteOn (*engine, record, 60);
    noteOn (*engine, record, 60);
    EXPECT_EQ (engine->getNumActiveVoices(), 2);

    noteOff (*engine, record, 60);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_FALSE (engine->getVoice (i).keyDown);
        EXPECT_EQ (engine->getVoice (i).ampEnvelope.state, VoiceEnvelope::release);
    }
}

TEST_F (VoiceAllocationTest, NoteOffOnlyReleasesItsOwnChannel)
{
    noteOn (*engine, record, 60, 1);
    noteOff (*engine, record, 60, 2);
    EXPECT_TRUE (engine->getVoice (0).keyDown);

    // A note-on with velocity 0 is a note-off.
    engine->handleMidiMessage (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), record);
    EXPECT_FALSE (engine->getVoice (0).keyDown);
}

TEST_F (VoiceAllocationTest, SustainPedalHoldsNothingAndLiftingItReleasesKeysAlreadyUp)
{
    // Controller 64 at 127 is the pedal down, yet the note-off still releases note 60 at once.
    // samplesSinceRelease counts the samples spent in release.
    controller (*engine, record, 64, 127);
    noteOn (*engine, record, 60);
    noteOn (*engine, record, 64);
    renderEngine (*engine, record, 4800);
    noteOff (*engine, record, 60);
    EXPECT_EQ (engine->getVoice (0).ampEnvelope.state, VoiceEnvelope::release);

    renderEngine (*engine, record, 100);
    EXPECT_EQ (engine->getVoice (0).samplesSinceRelease, 100u);

    // Lifting the pedal releases again the voices whose key is already up, restarting their count
    // at 0; voice 1, still held, is left as it is.
    controller (*engine, record, 64, 0);
    EXPECT_EQ (engine->getVoice (0).samplesSinceRelease, 0u);  // released again, from its level
    EXPECT_NE (engine->getVoice (1).ampEnvelope.state, VoiceEnvelope::release);
}

TEST_F (VoiceAllocationTest, AllSoundOffClearsAndAllNotesOffReleases)
{
    playNotes (60, 3);
    // Controller 123 puts every voice into release; controller 120 then frees them all at once and
    // resets their notes to -1.
    controller (*engine, record, 123, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (engine->getVoice (i).ampEnvelope.state, VoiceEnvelope::release);

    controller (*engine, record, 120, 0);
    EXPECT_EQ (engine->getNumActiveVoices(), 0);
    EXPECT_EQ (engine->getVoice (0).note, -1);
}

TEST_F (VoiceAllocationTest, PitchBendCoversTwoSemitones)
{
    struct Case
    {
        int value;
        float semitones;
    };

    // The wheel's 14-bit value is centred on 0x2000, with 4096 steps per semitone: 0x3fff gives
    // 8191 / 4096 = 1.9997559, 0 gives -2 and 0x1000 gives -1.
    for (const auto& c : { Case { 0x2000, 0.0f }, Case { 0x3fff, 1.9997559f }, Case { 0, -2.0f }, Case { 0x1000, -1.0f } })
    {
        engine->handleMidiMessage (juce::MidiMessage::pitchWheel (1, c.value), record);
        EXPECT_FLOAT_EQ (engine->getPitchBend(), c.semitones) << c.value;
    }

    engine->reset();
    EXPECT_EQ (engine->getPitchBend(), 0.0f);
}

TEST_F (VoiceAllocationTest, AVoiceEndsWhenItsReleaseFallsBelowTheThreshold)
{
    // The shortest release there is: 0.035 s.
    record.macroRelease = 0.0f;
    record.mainGesture = 5.0f / 6.0f;
    record.gestureBodySend = 0.0f;
    record.gestureDamping = 1.0f;
    noteOn (*engine, record, 60);
    renderEngine (*engine, record, 2000);
    noteOff (*engine, record, 60);

    renderEngine (*engine, record, (int) (0.034 * 48000));
    EXPECT_TRUE (engine->getVoice (0).active);
    renderEngine (*engine, record, (int) (0.002 * 48000) + 2);
    EXPECT_FALSE (engine->getVoice (0).active);
    EXPECT_EQ (engine->getVoice (0).note, -1);
}

TEST_F (VoiceAllocationTest, MalformedMidiChangesNothing)
{
    // A null pointer, a note-on cut to two bytes, data bytes with no status byte, a clock and
    // channel pressure: none may start a voice or advance the note counter.
    const juce::uint8 messages[][3] = { { 0x90, 60, 0 }, { 0x40, 1, 2 }, { 0xf8, 0, 0 }, { 0xd0, 10, 0 } };

    engine->handleMidiMessage (nullptr, 3, record);
    engine->handleMidiMessage (messages[0], 2, record);  // truncated note-on
    engine->handleMidiMessage (messages[1], 3, record);  // running status without a status byte
    engine->handleMidiMessage (messages[2], 1, record);  // clock
    engine->handleMidiMessage (messages[3], 2, record);  // channel pressure
    EXPECT_EQ (engine->getNumActiveVoices(), 0);
    EXPECT_EQ (engine->getNoteCounter(), 0u);
}
