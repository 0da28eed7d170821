// The plug-in as a DAW drives it, hard: every sample rate and block size,
// changing block sizes, mono and stereo, automation of every parameter from
// another thread, and a state moved into a fresh instance mid-playback. The
// output stays finite and bounded, and the audio thread allocates nothing.
// (JUCE's VST3 layers on both sides take a few uncontended locks per block,
// the callback lock among them; the processor itself takes none, which the
// processor suite checks with the same schedules.)

#include "StressPlayer.h"

#include <processor/VorlaneParameterTable.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
using namespace stress_testing;

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate, int blockSize)
{
    const auto bundle = juce::File (VORLANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

bool setLayout (juce::AudioPluginInstance& plugin, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    return plugin.setBusesLayout (layout);
}

} // namespace

TEST (PluginStress, PlaysAtEveryRateBlockSizeAndLayout)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    for (const auto channels : { 2, 1 })
    {
        ASSERT_TRUE (setLayout (*plugin, channels)) << channels;

        for (const auto rate : sampleRates)
        {
            for (const auto& blocks : blockSchedules())
            {
                SCOPED_TRACE (juce::String (channels) + " channels, " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blocks.front()) + (blocks.size() > 1 ? " and more" : ""));
                plugin->prepareToPlay (rate, maxBlock);
                const auto result = play (*plugin, channels, samplesToPlay (rate, blocks), blocks);
                plugin->releaseResources();

                EXPECT_TRUE (result.finite);
                EXPECT_LE (result.peak, outputBound);
                EXPECT_GT (result.peak, 1.0e-3f);
                EXPECT_EQ (result.allocations, 0);
            }
        }
    }
}

TEST (PluginStress, StaysFiniteWhileEveryParameterIsAutomatedFromAnotherThread)
{
    auto plugin = loadPlugin (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, maxBlock);

    std::atomic<bool> stop { false };
    std::atomic<int> changes { 0 };

    // The host's automation thread: random values, and the extremes, for every parameter.
    std::thread automation ([&]
    {
        juce::Random random (17);
        const auto& parameters = plugin->getParameters();

        while (! stop)
        {
            for (auto* parameter : parameters)
            {
                if (parameter->getName (20) == "Bypass")
                    continue;

                const auto kind = random.nextInt (4);
                parameter->setValueNotifyingHost (kind == 0 ? 0.0f : (kind == 1 ? 1.0f : random.nextFloat()));
                ++changes;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // Four seconds of audio in changing blocks.
    const auto result = play (*plugin, 2, 48000 * 4, { 256, 31, 1024, 480, 4096, 64 });
    stop = true;
    automation.join();
    plugin->releaseResources();

    EXPECT_TRUE (result.finite);
    EXPECT_LE (result.peak, outputBound);
    EXPECT_GT (changes.load(), 385 * 10);
    EXPECT_EQ (result.allocations, 0);
}

TEST (PluginStress, AStateMovesIntoAFreshInstanceMidPlayback)
{
    auto source = loadPlugin (48000.0, 512);
    auto target = loadPlugin (48000.0, 512);
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    // A sound of its own: every tenth continuous parameter away from the start sound.
    auto& parameters = source->getParameters();
    std::vector<int> moved;
    const auto& definitions = getVorlaneParameterDefinitions();
    for (size_t i = 0; i < definitions.size(); i += 10)
        if (definitions[i].kind == ParameterKind::linear)
            moved.push_back ((int) i);

    for (const auto index : moved)
        parameters[index]->setValueNotifyingHost (0.37f);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };

    auto playUntilStopped = [&] (juce::AudioPluginInstance& plugin)
    {
        return std::thread ([&plugin, &stop, &finite]
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            for (int n = 0; ! stop; ++n)
            {
                midi.clear();
                if (n % 20 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 50 + n % 30, (juce::uint8) 100), 0);
                block.clear();
                plugin.processBlock (block, midi);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 512; ++i)
                        if (! std::isfinite (block.getSample (c, i)))
                            finite = false;
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    };

    source->prepareToPlay (48000.0, 512);
    target->prepareToPlay (48000.0, 512);
    auto sourceAudio = playUntilStopped (*source);
    auto targetAudio = playUntilStopped (*target);
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    juce::MemoryBlock state;
    source->getStateInformation (state);
    target->setStateInformation (state.getData(), (int) state.getSize());
    std::this_thread::sleep_for (std::chrono::milliseconds (200));

    stop = true;
    sourceAudio.join();
    targetAudio.join();
    source->releaseResources();
    target->releaseResources();

    EXPECT_TRUE (finite.load());

    // The target holds what the state holds (values snapped to their steps, as any restore gives them).
    source->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_GT (moved.size(), 10u);
    for (const auto index : moved)
    {
        EXPECT_NEAR (target->getParameters()[index]->getValue(), parameters[index]->getValue(), 1.0e-4f) << index;
        EXPECT_NE (target->getParameters()[index]->getValue(), target->getParameters()[index]->getDefaultValue()) << index;
    }
}
