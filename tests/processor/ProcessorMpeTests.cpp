#include "AllocationCounter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testing_support;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

struct TimedMessage
{
    int block;
    juce::MidiMessage message;
};

std::vector<TimedMessage> mpeConfiguration (int block = 0)
{
    return { { block, juce::MidiMessage::controllerEvent (1, 101, 0) }, { block, juce::MidiMessage::controllerEvent (1, 100, 6) },
             { block, juce::MidiMessage::controllerEvent (1, 6, 15) } };
}

// Plays `messages` (each at the start of its block) through a prepared,
// seeded processor for `numBlocks` blocks and returns the output.
juce::AudioBuffer<float> play (VorlaneMervaAudioProcessor& processor, const std::vector<TimedMessage>& messages,
                               int numBlocks)
{
    processor.setEngineRandomSeed (7);
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> all (2, numBlocks * blockSize), block (2, blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : messages)
            if (m.block == b)
                midi.addEvent (m.message, position++);

        block.clear();
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            all.copyFrom (c, b * blockSize, block, c, 0, blockSize);
    }

    return all;
}

const VorlaneVoice* voiceOf (const VorlaneMervaAudioProcessor& processor, int note)
{
    for (int i = 0; i < VorlaneEngine::numVoices; ++i)
        if (processor.getEngine().getVoice (i).active && processor.getEngine().getVoice (i).note == note)
            return &processor.getEngine().getVoice (i);
    return nullptr;
}

} // namespace

// Turned on by the MPE Configuration Message in the MIDI, MPE gives a member
// channel's bend to its note alone; the master channel's bend moves both.
TEST (ProcessorMpe, TheConfigurationMessageTurnsItOnAndBendsStayWithTheirNotes)
{
    VorlaneMervaAudioProcessor processor;
    ASSERT_FALSE (processor.isMpeEnabled());

    auto messages = mpeConfiguration();
    messages.push_back ({ 1, juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90) });
    messages.push_back ({ 1, juce::MidiMessage::noteOn (3, 73, (juce::uint8) 90) });
    messages.push_back ({ 2, juce::MidiMessage::pitchWheel (2, 8192 + 1195) });  // +7 of ±48
    play (processor, messages, 30);

    EXPECT_TRUE (processor.isMpeEnabled());
    ASSERT_NE (voiceOf (processor, 50), nullptr);
    ASSERT_NE (voiceOf (processor, 73), nullptr);
    EXPECT_NEAR (voiceOf (processor, 50)->pitchBend, 1195.0 / 8192.0 * 48.0, 1.0e-3);
    EXPECT_EQ (voiceOf (processor, 73)->pitchBend, 0.0f);

    messages.push_back ({ 30, juce::MidiMessage::pitchWheel (1, 16383) });
    VorlaneMervaAudioProcessor again;
    play (again, messages, 40);
    const auto master = 2.0f * 8191.0f / 8192.0f;
    EXPECT_NEAR (voiceOf (again, 50)->pitchBend, 1195.0 / 8192.0 * 48.0 + master, 1.0e-3);
    EXPECT_NEAR (voiceOf (again, 73)->pitchBend, master, 1.0e-3);
}

// With MPE off (the default, or turned on and off again before playing),
// messages that only MPE reads change nothing: the output is the same, sample
// for sample, as the processor's that never saw them.
TEST (ProcessorMpe, OffPlaysExactlyAsBefore)
{
    const std::vector<TimedMessage> notes {
        { 0, juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90) },
        { 0, juce::MidiMessage::noteOn (3, 73, (juce::uint8) 90) },
        { 5, juce::MidiMessage::pitchWheel (2, 12000) },
        { 8, juce::MidiMessage::channelPressureChange (2, 100) },
        { 20, juce::MidiMessage::noteOff (2, 50) },
    };

    auto extra = notes;
    for (const auto& m : { juce::MidiMessage::controllerEvent (2, 101, 0), juce::MidiMessage::controllerEvent (2, 100, 0),
                           juce::MidiMessage::controllerEvent (2, 6, 24), juce::MidiMessage::controllerEvent (2, 74, 127),
                           juce::MidiMessage::controllerEvent (3, 74, 0) })
        extra.push_back ({ 6, m });

    VorlaneMervaAudioProcessor plain, offered, switched;
    switched.setMpeEnabled (true);
    switched.setMpeEnabled (false);

    const auto a = play (plain, notes, 40);
    const auto b = play (offered, extra, 40);
    const auto c = play (switched, extra, 40);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "channel " << ch << ", sample " << i;
            ASSERT_EQ (a.getSample (ch, i), c.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
}

// The setting rides in the host state; a state from before it loads as off.
TEST (ProcessorMpe, TheSettingRoundTripsThroughTheHostState)
{
    struct Case
    {
        const char* name;
        bool savedOn;
        bool loaderOn;  // the loading processor's setting before the load
        bool withoutProperty;
        bool expected;
    };

    const Case cases[] = {
        { "off stays off", false, true, false, false },
        { "on comes back on", true, false, false, true },
        { "an old state loads as off", true, true, true, false },
    };

    for (const auto& c : cases)
    {
        VorlaneMervaAudioProcessor saver;
        saver.setMpeEnabled (c.savedOn);
        auto state = stateOf (saver);

        if (c.withoutProperty)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
            ASSERT_NE (xml, nullptr);
            ASSERT_TRUE (xml->hasAttribute ("mpeEnabled")) << c.name;
            xml->removeAttribute ("mpeEnabled");
            state.reset();
            juce::AudioProcessor::copyXmlToBinary (*xml, state);
        }

        VorlaneMervaAudioProcessor loader;
        loader.setMpeEnabled (c.loaderOn);
        loader.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (loader.isMpeEnabled(), c.expected) << c.name;

        // The audio thread takes it up, and the next save says the same.
        play (loader, {}, 1);
        EXPECT_EQ (loader.getEngine().isMpeEnabled(), c.expected) << c.name;
        VorlaneMervaAudioProcessor reloaded;
        const auto again = stateOf (loader);
        reloaded.setStateInformation (again.getData(), (int) again.getSize());
        EXPECT_EQ (reloaded.isMpeEnabled(), c.expected) << c.name;
    }
}

// MPE turned on by the MIDI is saved with the project.
TEST (ProcessorMpe, MpeTurnedOnByTheMidiIsSaved)
{
    VorlaneMervaAudioProcessor processor;
    play (processor, mpeConfiguration(), 1);

    VorlaneMervaAudioProcessor reloaded;
    const auto state = stateOf (processor);
    reloaded.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (reloaded.isMpeEnabled());
}

// The MPE paths on the audio thread (the configuration message, member
// channels' bend, pressure and slide, their glides) allocate and lock nothing.
TEST (ProcessorMpe, PlaysWithoutAllocatingOrLocking)
{
    VorlaneMervaAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    std::vector<juce::MidiBuffer> blocks (20);
    int position = 0;
    for (const auto& m : mpeConfiguration())
        blocks[0].addEvent (m.message, position++);
    for (int b = 1; b < 20; ++b)
    {
        const auto channel = 2 + b % 4;
        blocks[(size_t) b].addEvent (juce::MidiMessage::noteOn (channel, 48 + b, (juce::uint8) 90), 0);
        blocks[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (channel, 8192 + 300 * b), 100);
        blocks[(size_t) b].addEvent (juce::MidiMessage::channelPressureChange (channel, 5 * b), 200);
        blocks[(size_t) b].addEvent (juce::MidiMessage::controllerEvent (channel, 74, 6 * b), 300);
        blocks[(size_t) b].addEvent (juce::MidiMessage::pitchWheel (1, 8192 - 200 * b), 400);
    }

    allocation_counter::start();
    for (auto& midi : blocks)
    {
        block.clear();
        processor.processBlock (block, midi);
    }
    EXPECT_EQ (allocation_counter::stop(), 0);
    EXPECT_EQ (allocation_counter::locks(), 0);
    EXPECT_TRUE (processor.getEngine().isMpeEnabled());
}

