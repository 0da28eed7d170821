/*
 * Tests of the whole processor as a host sees it: its answers to the host's queries, the bus
 * layouts it accepts, sample-accurate note starts, a pending reset, the output gain curve, odd
 * block sizes and sample rates, its editor, and that the audio callback neither allocates nor
 * locks, also while another thread automates it. The tests rely on PreparedProcessor,
 * setParameter, peak and allFinite from the shared test support and on the stress player's rates,
 * block schedules and bounds. Each measured span is bracketed by allocation_counter::start and
 * stop, and locks() is read after stop.
 */
#include "AllocationCounter.h"
#include "StressPlayer.h"
#include "TestSupport.h"
#include <editor/VorlaneMervaAudioProcessorEditor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_support;

TEST (Processor, AnswersTheHostsQueries)
{
    VorlaneMervaAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vorlane Merva");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 100.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 0);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), processor.getCurrentPresetName());
    // The index is not checked: renaming program 3 renames the current preset, and reading program
    // 7 gives that name back, since there is only one program.
    processor.changeProgramName (3, "Renamed");
    EXPECT_EQ (processor.getProgramName (7), "Renamed");
    EXPECT_EQ (processor.getCurrentPresetName(), "Renamed");
}

TEST (Processor, AcceptsOnlyMonoOrStereoOutput)
{
    VorlaneMervaAudioProcessor processor;

    struct Case
    {
        juce::AudioChannelSet set;
        bool supported;
    };

    for (const auto& c : { Case { juce::AudioChannelSet::mono(), true }, Case { juce::AudioChannelSet::stereo(), true },
                           Case { juce::AudioChannelSet::create5point1(), false },
                           Case { juce::AudioChannelSet::quadraphonic(), false },
                           Case { juce::AudioChannelSet::disabled(), false } })
    {
        // Each case is a layout with one output bus and no input bus, in line with the zero inputs
        // reported above.
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.set);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported) << c.set.getDescription();
    }

    // A layout with no output bus at all is refused too.
    EXPECT_FALSE (processor.checkBusesLayoutSupported ({}));
}

TEST (Processor, ANoteStartsExactlyAtItsSamplePosition)
{
    PreparedProcessor host;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 100);

    const auto out = host.render (2, midi);
    // Samples 0 to 99 must be exactly zero, so nothing sounds before the event; samples 100 to 107
    // already sound, and from sample 512 the note is above 1.0e-3, that is -60 dB of full scale.
    EXPECT_EQ (peak (out, 0, 100), 0.0f);
    EXPECT_GT (peak (out, 100, 8), 0.0f);
    EXPECT_GT (peak (out, 512, 512), 1.0e-3f);
}

TEST (Processor, ARequestedResetSilencesTheBlockAndForgetsEveryVoice)
{
    PreparedProcessor host;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    host.render (4, midi);
    ASSERT_GT (host.processor.getEngine().getNumActiveVoices(), 0);

    // The flag is public; the next block reads and clears it, drops every voice and outputs
    // silence.
    host.processor.engineResetPending = true;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 110), 0);
    // The note-on for 64 in the same MIDI does not survive the reset: the block is silent and no
    // voice is active afterwards.
    EXPECT_EQ (peak (host.render (1, midi)), 0.0f);
    EXPECT_FALSE (host.processor.engineResetPending);
    EXPECT_EQ (host.processor.getEngine().getNumActiveVoices(), 0);
    // The next block, with no MIDI, is still silent, so the dropped voices leave no tail.
    EXPECT_EQ (peak (host.render (1)), 0.0f);
}

TEST (Processor, OutputLevelSpansMinus24ToPlus9Decibels)
{
    struct Case
    {
        float output, gain;
    };

    // The gain is linear in decibels over the normalised parameter, dB = -24 + 33 · output: 0
    // gives -24 dB, 1 gives +9 dB (2.818), 0.8 gives +2.4 dB and 0.5 gives -7.5 dB.
    for (const auto& c : { Case { 0.0f, std::pow (10.0f, -1.2f) }, Case { 1.0f, 2.8183829f },
                           Case { 0.8f, std::pow (10.0f, 2.4f / 20.0f) }, Case { 0.5f, std::pow (10.0f, -7.5f / 20.0f) } })
    {
        PreparedProcessor host;
        setParameter (host.processor, "output", c.output);
        host.render (1);
        // The gain's target is read rather than its current value, so the check does not depend on
        // how far one block has moved it.
        EXPECT_NEAR (host.processor.getEngine().getOutputGain().getTarget(), c.gain, 1.0e-4f) << c.output;
    }
}

TEST (Processor, EmptyAndOddSizedBlocksAreRenderedSafely)
{
    PreparedProcessor host (44100.0, 1000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100), 5000);  // beyond the block: at its end

    // An empty block renders nothing but still takes its events.
    juce::AudioBuffer<float> empty (2, 0);
    host.processor.processBlock (empty, midi);
    midi.clear();
    // Both notes start in the empty block, the one placed at 5000 included.
    EXPECT_EQ (host.processor.getEngine().getNumActiveVoices(), 2);

    // The MIDI was cleared, so these blocks carry no events; sizes run from 1 up to the prepared
    // 1000, and each must come out finite and sounding.
    for (const auto size : { 1, 3, 17, 999, 1000 })
    {
        juce::AudioBuffer<float> buffer (2, size);
        host.processor.processBlock (buffer, midi);
        EXPECT_TRUE (allFinite (buffer)) << size;
        EXPECT_GT (peak (buffer), 0.0f) << size;
    }

    // All the odd sizes leave both voices still playing.
    EXPECT_EQ (host.processor.getEngine().getNumActiveVoices(), 2);
}

TEST (Processor, RendersAtEverySampleRateAndOnAMonoBus)
{
    for (const auto rate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        for (const auto channels : { 1, 2 })
        {
            PreparedProcessor host (rate, 256, channels);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 10);
            // About a quarter second at each rate in blocks of 256: 8000 Hz gives 7 blocks, 192000
            // Hz gives 187.
            const auto out = host.render ((int) (rate / 256 / 4), midi);
            EXPECT_EQ (out.getNumChannels(), channels);
            EXPECT_TRUE (allFinite (out)) << rate;
            EXPECT_GT (peak (out), 1.0e-3f) << rate << " Hz, " << channels << " channels";
        }
    }
}

TEST (Processor, PreparingClampsTheSampleRate)
{
    VorlaneMervaAudioProcessor processor;
    // A rate of 1000 Hz is raised to 8000 Hz, and the engine is given the clamped rate as well.
    processor.prepareToPlay (1000.0, 64);
    EXPECT_EQ (processor.getProcessorSampleRate(), 8000.0);
    EXPECT_EQ (processor.getEngine().getSampleRate(), 8000.0);
}

TEST (Processor, ModulatedReadsWithoutRoutesReturnThePlainValue)
{
    VorlaneMervaAudioProcessor processor;
    setParameter (processor, "filter1Cutoff", 1234.0f);
    // With no matrix route the plain value comes back; for an ID that names no parameter, the
    // second argument is returned instead, 0.37 here.
    EXPECT_FLOAT_EQ (processor.readModulatedParameter ("filter1Cutoff", 0.0f), 1234.0f);
    EXPECT_FLOAT_EQ (processor.readModulatedParameter ("mainBrightness", 0.0f), getParameter (processor, "mainBrightness"));
    EXPECT_FLOAT_EQ (processor.readModulatedParameter ("noSuchParameter", 0.37f), 0.37f);
}

TEST (Processor, TheAudioCallbackAllocatesAndLocksNothing)
{
    // The counter itself sees an allocation and a lock.
    allocation_counter::start();
    ::operator delete (::operator new (16));
    {
        const juce::CriticalSection section;
        const juce::ScopedLock lock (section);
    }
    // Exactly one of each, so the counter is shown to be live before a zero count from the plugin
    // is taken to mean anything.
    ASSERT_EQ (allocation_counter::stop(), 1);
    ASSERT_EQ (allocation_counter::locks(), 1);

    PreparedProcessor host (48000.0, 512);

    // Live routes, so that modulated reads go through the parameters' ranges
    // (the skewed cutoff and the custom LFO-rate curve among them).
    setParameter (host.processor, "lfo2Enabled", 1.0f);
    setParameter (host.processor, "lfo2Depth", 1.0f);
    // Source and target numbers for four routes, all from source 2, placed in matrix slots 7 to 10
    // with amount 0.8 and switched on.
    const std::pair<int, int> routes[] = { { 2, 103 }, { 2, 157 }, { 2, 127 }, { 2, 5 } };
    for (size_t i = 0; i < std::size (routes); ++i)
    {
        const auto slot = "matrix" + juce::String (i + 7);
        setParameter (host.processor, slot + "Source", (float) routes[i].first);
        setParameter (host.processor, slot + "Target", (float) routes[i].second);
        setParameter (host.processor, slot + "Amount", 0.8f);
        setParameter (host.processor, slot + "Enabled", 1.0f);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    // A first, uncounted block, which also shows that the route to target 103 moves the displayed
    // offset.
    host.processor.processBlock (buffer, midi);
    ASSERT_NE (host.processor.getDisplayedModulationOffset (103), 0.0f);

    // Notes, controllers, pitch bend, a long SysEx and every block size.
    const juce::uint8 sysex[40] {};
    // Notes 40, 43 … 79 on channels 1 to 3 by note % 3, each at the sample position equal to its
    // note number.
    for (int note = 40; note < 80; note += 3)
        midi.addEvent (juce::MidiMessage::noteOn (1 + note % 3, note, (juce::uint8) 90), note);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 12000), 200);
    // Controller 64 at zero releases the sustain pedal and controller 123 is All Notes Off, both
    // standard MIDI.
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 300);
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 310);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 123, 0), 400);

    // Counted: the busy block, twenty blocks without MIDI, and a block with a pending reset, so
    // the reset path must not allocate or lock either.
    allocation_counter::start();
    host.processor.processBlock (buffer, midi);
    for (int i = 0; i < 20; ++i)
    {
        juce::MidiBuffer none;
        host.processor.processBlock (buffer, none);
    }
    host.processor.engineResetPending = true;
    host.processor.processBlock (buffer, midi);
    EXPECT_EQ (allocation_counter::stop(), 0);
    EXPECT_EQ (allocation_counter::locks(), 0);
}

TEST (Processor, OpensItsDesignedWindow)
{
    VorlaneMervaAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (dynamic_cast<VorlaneMervaAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (&editor->processor, &processor);
    // The editor opens at 1180 by 720.
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 720);
}

TEST (Processor, PlaysAtEveryRateAndBlockSizeWithoutAllocatingOrLocking)
{
    for (const auto channels : { 2, 1 })
    {
        VorlaneMervaAudioProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        // The layout is set once per channel count, before any rate is prepared.
        ASSERT_TRUE (processor.setBusesLayout (layout));

        for (const auto rate : stress_testing::sampleRates)
        {
            for (const auto& blocks : stress_testing::blockSchedules())
            {
                SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blocks.front()) + (blocks.size() > 1 ? " and more" : ""));
                // The same processor is prepared again for each rate and schedule with
                // stress_testing::maxBlock as its block size, and released after each run.
                processor.setRateAndBufferSizeDetails (rate, stress_testing::maxBlock);
                processor.prepareToPlay (rate, stress_testing::maxBlock);
                const auto result = stress_testing::play (processor, channels, stress_testing::samplesToPlay (rate, blocks), blocks);
                processor.releaseResources();

                EXPECT_TRUE (result.finite);
                EXPECT_LE (result.peak, stress_testing::outputBound);
                EXPECT_GT (result.peak, 1.0e-3f);
                EXPECT_EQ (result.allocations, 0);
                EXPECT_EQ (result.locks, 0);
            }
        }
    }
}

TEST (Processor, AutomationFromAnotherThreadNeitherBreaksNorBlocksTheAudio)
{
    PreparedProcessor host (48000.0, stress_testing::maxBlock);
    std::atomic<bool> stop { false };

    // The automation thread sets every parameter, then sleeps about a millisecond: to 0 or to 1
    // each with chance 1/4, otherwise to a random value, through setValueNotifyingHost.
    std::thread automation ([&]
    {
        juce::Random random (23);
        while (! stop)
        {
            for (auto* parameter : host.processor.getParameters())
            {
                const auto kind = random.nextInt (4);
                parameter->setValueNotifyingHost (kind == 0 ? 0.0f : (kind == 1 ? 1.0f : random.nextFloat()));
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Three seconds at 48 kHz in blocks of the listed sizes, 4096 among them; the stop flag is
    // raised only after all the audio has been played.
    const auto result = stress_testing::play (host.processor, 2, 48000 * 3, { 256, 31, 1024, 480, 4096, 64 });
    stop = true;
    automation.join();

    EXPECT_TRUE (result.finite);
    EXPECT_LE (result.peak, stress_testing::outputBound);
    EXPECT_EQ (result.allocations, 0);
    EXPECT_EQ (result.locks, 0);
}
