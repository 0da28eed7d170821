// Every thread a host runs at once: the audio thread playing, an automation
// thread moving every parameter and asking for the state (hosts may save from
// any thread), and the message thread restoring states, changing presets and
// running the open window's timers. Built also with the thread sanitizer
// (scripts/test-threads.sh), which fails the run on any data race.

#include "TestSupport.h"

#include <editor/VorlaneMervaAudioProcessorEditor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (Concurrency, AudioAutomationStateAndTheWindowTogether)
{
    PreparedProcessor host (48000.0, 256);
    auto& processor = host.processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    editor->setSize (885, 540);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocks { 0 }, statesSaved { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int n = 0; ! stop; ++n)
        {
            midi.clear();
            if (n % 12 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n % 40, (juce::uint8) 100), n % 256);
            if (n % 12 == 6)
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, n % 128), 0);
            if (n % 97 == 0)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            buffer.clear();
            processor.processBlock (buffer, midi);
            if (! allFinite (buffer))
                finite = false;
            ++blocks;
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (5);
        auto& parameters = processor.getParameters();

        while (! stop)
        {
            for (int i = 0; i < 64; ++i)
                parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            ++statesSaved;
        }
    });

    // The message thread: restores, presets, INSPIRE, PANIC and the window's timers.
    const auto& bank = processor.getFactoryPresets();
    for (int round = 0; round < 24; ++round)
    {
        switch (round % 4)
        {
            case 0: processor.setStateInformation (saved.getData(), (int) saved.getSize()); break;
            case 1: processor.applyPresetData (bank[(size_t) round % bank.size()]); break;
            case 2: processor.applyPresetData (processor.createRandomVorlanePreset()); break;
            default: processor.engineResetPending = true; break;
        }

        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
    }

    stop = true;
    audio.join();
    automation.join();
    editor.reset();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (statesSaved.load(), 10);
}
