#include "EngineTestSupport.h"
#include "../SignalMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int lowNote = 50;    // 146.8 Hz, on member channel 2
constexpr int highNote = 73;   // 554.4 Hz, on member channel 3
constexpr int measureLength = 1 << 15;

// A pitch-bend value of `semitones` over a bend range.
int bendValue (double semitones, double range)
{
    return juce::jlimit (0, 16383, 8192 + (int) std::lround (semitones / range * 8192.0));
}

double semitonesOf (int value, double range)
{
    return (value - 8192) / 8192.0 * range;
}

std::vector<juce::MidiMessage> rpn (int channel, int number, int value)
{
    return { juce::MidiMessage::controllerEvent (channel, 101, 0), juce::MidiMessage::controllerEvent (channel, 100, number),
             juce::MidiMessage::controllerEvent (channel, 6, value) };
}

// Two steady notes (one player each) on two member channels of an engine
// that MPE was turned on for by the MPE Configuration Message.
class MpeEngineTest : public ::testing::Test
{
protected:
    std::unique_ptr<VorlaneEngine> engine = makeEngine (sampleRate);
    VorlaneEngineParameters record = steadyRecord();

    void SetUp() override
    {
        record.performanceMode = 0;  // all 24 voices
        send (rpn (1, 6, 15));
        ASSERT_TRUE (engine->isMpeEnabled());
    }

    // A fresh start with the same random draws, for a second render.
    void restart()
    {
        engine->reset();
        engine->setRandomSeed (99);
    }

    void send (const juce::MidiMessage& message) { engine->handleMidiMessage (message, record); }
    void send (const std::vector<juce::MidiMessage>& messages)
    {
        for (const auto& m : messages)
            send (m);
    }

    void playBothNotes()
    {
        send (juce::MidiMessage::noteOn (2, lowNote, (juce::uint8) 70));
        send (juce::MidiMessage::noteOn (3, highNote, (juce::uint8) 70));
    }

    // Settles for 0.3 s, then returns what follows.
    juce::AudioBuffer<float> settleAndRender()
    {
        renderEngine (*engine, record, 14400, 2, 480);
        return renderEngine (*engine, record, measureLength, 2, 480);
    }

    const VorlaneVoice& voiceOf (int note) const { return engine->getVoice (voiceIndexOf (*engine, note)); }
};

double cents (double ratio)
{
    return 1200.0 * std::log2 (ratio);
}
} // namespace

// The MPE test everything else leans on: a member channel's bend moves its
// note by the bend's amount, and the note on another channel stays put.
TEST_F (MpeEngineTest, OnlyTheBentNoteMovesAndByTheRightAmount)
{
    playBothNotes();
    const auto still = settleAndRender();

    restart();
    playBothNotes();
    const auto value = bendValue (7.0, 48.0);
    send (juce::MidiMessage::pitchWheel (2, value));
    const auto bent = settleAndRender();

    const auto lowStill = peakFrequency (still, 0, 0, measureLength, sampleRate, 120.0, 180.0);
    const auto lowBent = peakFrequency (bent, 0, 0, measureLength, sampleRate, 190.0, 250.0);
    const auto highStill = peakFrequency (still, 0, 0, measureLength, sampleRate, 520.0, 580.0);
    const auto highBent = peakFrequency (bent, 0, 0, measureLength, sampleRate, 520.0, 580.0);

    EXPECT_NEAR (cents (lowBent / lowStill), 100.0 * semitonesOf (value, 48.0), 0.5);
    EXPECT_NEAR (cents (highBent / highStill), 0.0, 0.05);
}

// RPN 0 sets the bend range: on a member channel for every note, on the
// master channel for its own bend, which moves every note.
TEST_F (MpeEngineTest, BendRangesComeFromRpnZeroAndTheMasterBendMovesEveryNote)
{
    struct Case
    {
        const char* name;
        int rpnChannel, range;  // rpnChannel 0: no RPN 0, the defaults
        int bendChannel;
        double lowBend, highBend;  // semitones at full bend, per note
    };

    const double full = 8191.0 / 8192.0;
    const Case cases[] = {
        { "member default ±48", 0, 0, 2, 48.0 * full, 0.0 },
        { "member range 24", 3, 24, 2, 24.0 * full, 0.0 },
        { "member range 12", 2, 12, 2, 12.0 * full, 0.0 },
        { "master default ±2", 0, 0, 1, 2.0 * full, 2.0 * full },
        { "master range 7", 1, 7, 1, 7.0 * full, 7.0 * full },
    };

    for (const auto& c : cases)
    {
        restart();
        send (rpn (1, 6, 15));
        if (c.rpnChannel > 0)
            send (rpn (c.rpnChannel, 0, c.range));

        playBothNotes();
        send (juce::MidiMessage::pitchWheel (c.bendChannel, 16383));
        renderEngine (*engine, record, 9600, 2, 480);

        EXPECT_NEAR (voiceOf (lowNote).pitchBend, c.lowBend, 1.0e-3) << c.name;
        EXPECT_NEAR (voiceOf (highNote).pitchBend, c.highBend, 1.0e-3) << c.name;
    }
}

// A bend glides over a few milliseconds instead of stepping the pitch.
TEST_F (MpeEngineTest, ABendGlidesToItsTarget)
{
    playBothNotes();
    renderEngine (*engine, record, 4800, 2, 480);
    send (juce::MidiMessage::pitchWheel (2, bendValue (7.0, 48.0)));

    std::vector<float> bends;
    for (int chunk = 0; chunk < 40; ++chunk)
    {
        renderEngine (*engine, record, 32);
        bends.push_back (voiceOf (lowNote).pitchBend);
    }

    EXPECT_GT (bends.front(), 0.0f);
    EXPECT_LT (bends.front(), 1.5f) << "the first chunk after the bend jumped";
    EXPECT_TRUE (std::is_sorted (bends.begin(), bends.end()));
    EXPECT_NEAR (bends.back(), semitonesOf (bendValue (7.0, 48.0), 48.0), 0.05);
}

// Pressure lifts only its own note's level; slide brightens only its own
// note (its second harmonic grows against its fundamental).
TEST_F (MpeEngineTest, PressureAndSlideChangeOnlyTheirOwnNote)
{
    const auto lowHz = 440.0 * std::exp2 ((lowNote - 69) / 12.0);
    const auto highHz = 440.0 * std::exp2 ((highNote - 69) / 12.0);
    const auto band = [] (const juce::AudioBuffer<float>& audio, double hz)
    { return bandPower (audio, 0, 0, measureLength, sampleRate, hz * 0.96, hz * 1.04); };

    playBothNotes();
    const auto plain = settleAndRender();

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
    };

    const Case cases[] = {
        { "channel pressure", juce::MidiMessage::channelPressureChange (2, 127) },
        { "polyphonic pressure", juce::MidiMessage::aftertouchChange (2, lowNote, 127) },
        { "slide", juce::MidiMessage::controllerEvent (2, 74, 127) },
    };

    for (const auto& c : cases)
    {
        restart();
        playBothNotes();
        send (c.message);
        const auto expressed = settleAndRender();

        const auto lowLevel = band (expressed, lowHz) / band (plain, lowHz);
        const auto highLevel = band (expressed, highHz) / band (plain, highHz);
        const auto lowBrightness = (band (expressed, 2.0 * lowHz) / band (expressed, lowHz))
                                   / (band (plain, 2.0 * lowHz) / band (plain, lowHz));
        const auto highBrightness = (band (expressed, 2.0 * highHz) / band (expressed, highHz))
                                    / (band (plain, 2.0 * highHz) / band (plain, highHz));

        if (juce::String (c.name).contains ("pressure"))
        {
            EXPECT_NEAR (lowLevel, 4.0, 0.4) << c.name << ": +6 dB at full pressure";
            EXPECT_NEAR (lowBrightness, 1.0, 0.02) << c.name;
        }
        else
        {
            EXPECT_GT (lowBrightness, 1.5) << c.name;
        }

        EXPECT_NEAR (highLevel, 1.0, 0.02) << c.name << ": the other note's level moved";
        EXPECT_NEAR (highBrightness, 1.0, 0.02) << c.name << ": the other note's brightness moved";
    }
}

// A note's expression stays with it: a new note on the channel starts
// neutral, a stolen voice starts neutral, and values sent to the channel
// before its next note-on start that note.
TEST_F (MpeEngineTest, ANewNoteStartsFromNeutralExpression)
{
    send (juce::MidiMessage::noteOn (2, lowNote, (juce::uint8) 70));
    send (juce::MidiMessage::pitchWheel (2, 16383));
    send (juce::MidiMessage::channelPressureChange (2, 127));
    send (juce::MidiMessage::controllerEvent (2, 74, 0));
    renderEngine (*engine, record, 4800, 2, 480);
    send (juce::MidiMessage::noteOff (2, lowNote));

    send (juce::MidiMessage::noteOn (2, highNote, (juce::uint8) 70));
    const auto& next = voiceOf (highNote).expression;
    EXPECT_EQ (next.getTarget().bend, 0.0f);
    EXPECT_EQ (next.getTarget().pressure, 0.0f);
    EXPECT_EQ (next.getTarget().slide, 0.0f);
    EXPECT_EQ (next.getPressureGain(), 1.0f);
    send (juce::MidiMessage::noteOff (2, highNote));

    // A bend sent before the note-on is where the note starts, at once.
    send (juce::MidiMessage::pitchWheel (4, bendValue (-5.0, 48.0)));
    send (juce::MidiMessage::noteOn (4, 60, (juce::uint8) 70));
    EXPECT_NEAR (voiceOf (60).expression.getBend(), semitonesOf (bendValue (-5.0, 48.0), 48.0), 1.0e-4);

    // Every voice busy, two notes on most channels: the 25th note steals a
    // voice and starts neutral, whatever the stolen note or the other note on
    // its channel is doing.
    restart();
    for (int n = 0; n < VorlaneEngine::numVoices; ++n)
    {
        const auto channel = 2 + n % 15;
        send (juce::MidiMessage::noteOn (channel, 40 + n, (juce::uint8) 70));
        send (juce::MidiMessage::pitchWheel (channel, 12000));
        send (juce::MidiMessage::channelPressureChange (channel, 100));
    }
    send (juce::MidiMessage::noteOn (16, 90, (juce::uint8) 70));
    EXPECT_EQ (engine->getNumActiveVoices(), VorlaneEngine::numVoices);
    EXPECT_EQ (voiceOf (90).expression.getTarget().bend, 0.0f);
    EXPECT_EQ (voiceOf (90).expression.getPressureGain(), 1.0f);
}

// MPE off, the default: messages that only MPE reads (slide, pressure, RPN 0,
// an MPE message that turns it off) play exactly as an engine that never saw
// them. (That the engine without them plays as before, the reference engine
// and golden render tests show.)
TEST (MpeOff, PlaysExactlyAsWithoutMpe)
{
    auto record = steadyRecord();
    auto plain = makeEngine (sampleRate);
    auto offered = makeEngine (sampleRate);
    ASSERT_FALSE (offered->isMpeEnabled());

    const auto both = [&] (const juce::MidiMessage& m)
    {
        plain->handleMidiMessage (m, record);
        offered->handleMidiMessage (m, record);
    };

    both (juce::MidiMessage::noteOn (2, lowNote, (juce::uint8) 90));
    both (juce::MidiMessage::noteOn (3, highNote, (juce::uint8) 90));
    for (const auto& m : rpn (2, 0, 24))
        offered->handleMidiMessage (m, record);
    offered->handleMidiMessage (juce::MidiMessage::controllerEvent (2, 74, 127), record);
    offered->handleMidiMessage (juce::MidiMessage::channelPressureChange (2, 127), record);
    offered->handleMidiMessage (juce::MidiMessage::aftertouchChange (3, highNote, 90), record);
    both (juce::MidiMessage::pitchWheel (2, 12000));
    for (const auto& m : rpn (1, 6, 0))  // an MPE message that turns it off: off stays off
        offered->handleMidiMessage (m, record);

    EXPECT_FALSE (offered->isMpeEnabled());
    const auto a = renderEngine (*plain, record, 24000, 2, 480);
    const auto b = renderEngine (*offered, record, 24000, 2, 480);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << ", sample " << i;

    // Without MPE a bend on any channel moves every note, as before.
    EXPECT_EQ (plain->getPitchBend(), offered->getPitchBend());
}
