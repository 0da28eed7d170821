#include <processor/VorlaneParameterTable.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

namespace
{
// Loads the built VST3 bundle through JUCE's VST3 hosting, once for all tests.
class PluginHostTest : public ::testing::Test
{
protected:
    // Loads once; every test fails (rather than skips) when loading failed.
    void SetUp() override
    {
        static const bool loaded = load();
        juce::ignoreUnused (loaded);
        ASSERT_NE (instance, nullptr) << loadError;
    }

    // Unload before the test runner shuts JUCE down.
    static void TearDownTestSuite() { instance.reset(); }

    static bool load()
    {
        const auto bundle = juce::File (VORLANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle.getFullPathName());

        if (found.size() != 1)
        {
            loadError = "expected one plug-in in " + bundle.getFullPathName() + ", found " + juce::String (found.size());
            return false;
        }

        description = *found[0];
        instance = format.createInstanceFromDescription (description, 48000.0, 512, loadError);
        return instance != nullptr;
    }

    static juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, int numBlocks)
    {
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> all (2, numBlocks * 512), block (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);

        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            plugin.processBlock (block, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, b * 512, block, c, 0, 512);
        }

        plugin.releaseResources();
        return all;
    }

    static std::vector<float> values (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> result;
        for (auto* p : plugin.getParameters())
            result.push_back (p->getValue());
        return result;
    }

    static inline juce::PluginDescription description;
    static inline std::unique_ptr<juce::AudioPluginInstance> instance;
    static inline juce::String loadError;
};
} // namespace

TEST_F (PluginHostTest, DescribesItselfAsAStereoInstrument)
{
    EXPECT_EQ (description.name, "Vorlane Merva");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (description.version, "1.0.1");
    EXPECT_EQ (description.manufacturerName, "Dovik Audio");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
    EXPECT_NEAR (instance->getTailLengthSeconds(), 100.0, 1.0e-6);
}

TEST_F (PluginHostTest, OffersOneOutputBusInMonoOrStereo)
{
    ASSERT_EQ (instance->getBusCount (false), 1);
    ASSERT_EQ (instance->getBusCount (true), 0);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    auto layoutOf = [] (juce::AudioChannelSet set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (set);
        return layout;
    };

    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1())));
}

TEST_F (PluginHostTest, ExposesEveryParameterInOrderWithItsNameAndDefault)
{
    const auto& parameters = instance->getParameters();
    const auto& definitions = getVorlaneParameterDefinitions();

    // The instrument's parameters come first; after them the VST3 client adds
    // its bypass switch and the hidden MIDI controller parameters that carry
    // mod wheel, pedal and pitch bend in VST3 hosts.
    ASSERT_GE (parameters.size(), (int) definitions.size() + 1);

    for (size_t i = 0; i < definitions.size(); ++i)
    {
        const auto& definition = definitions[i];
        auto* p = parameters[(int) i];
        EXPECT_EQ (p->getName (200), definition.name) << i;
        EXPECT_TRUE (p->isAutomatable()) << definition.id;

        // Hosts see normalised defaults; linear ranges map them back exactly.
        const auto span = definition.maximum - definition.minimum;
        if (definition.kind == ParameterKind::linear || definition.kind == ParameterKind::choice || definition.kind == ParameterKind::toggle)
        {
            EXPECT_NEAR (p->getDefaultValue() * span + definition.minimum, definition.defaultValue,
                         std::max (1.0e-4f * span, definition.interval * 0.5f))
                << definition.id;
        }
    }

    EXPECT_EQ (parameters[(int) definitions.size()]->getName (100), "Bypass");

    for (int i = (int) definitions.size() + 1; i < parameters.size(); ++i)
        ASSERT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC")) << i;
}

TEST_F (PluginHostTest, ANoteSounds)
{
    const auto out = play (*instance, 40);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));

    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 1.0e-3f);
    EXPECT_GT (out.getRMSLevel (1, 0, out.getNumSamples()), 1.0e-3f);
}

TEST_F (PluginHostTest, StateRoundTripsAndGarbageChangesNothing)
{
    auto& parameters = instance->getParameters();
    const auto original = values (*instance);

    parameters[6]->setValueNotifyingHost (0.123f);    // mainBrightness
    parameters[167]->setValueNotifyingHost (0.8f);    // reverbType
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto changed = values (*instance);

    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (original[(size_t) i]);

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = values (*instance);
    ASSERT_EQ (restored.size(), changed.size());
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_NEAR (restored[i], changed[i], 1.0e-6f) << i;

    juce::Random random (3);
    for (int i = 0; i < 10; ++i)
    {
        juce::MemoryBlock garbage ((size_t) random.nextInt ({ 1, 300 }));
        random.fillBitsRandomly (garbage.getData(), garbage.getSize());
        instance->setStateInformation (garbage.getData(), (int) garbage.getSize());
    }

    const auto afterGarbage = values (*instance);
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_NEAR (afterGarbage[i], restored[i], 1.0e-6f) << i;
}

TEST_F (PluginHostTest, ItsWindowOpensResizesAndClosesWhileAudioRuns)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display (the test command runs the suite under Xvfb)";

    instance->prepareToPlay (48000.0, 512);
    std::atomic<bool> stopAudio { false };
    std::atomic<int> blocksRendered { 0 };

    // The host's audio thread plays notes all along.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        for (int n = 0; ! stopAudio; ++n)
        {
            if (n % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n / 40 % 24, (juce::uint8) 100), 0);
            if (n % 40 == 30)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            block.clear();
            instance->processBlock (block, midi);
            midi.clear();
            ++blocksRendered;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    auto pump = [] (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); };

    // The window manager answers each resize with events of its own; give it
    // time to settle, more on a busy machine.
    auto settlesAt = [&] (juce::Component& window, int width, int height)
    {
        for (int wait = 0; wait < 100 && (window.getWidth() != width || window.getHeight() != height); ++wait)
            pump (20);
        return window.getWidth() == width && window.getHeight() == height;
    };

    struct Resize
    {
        int width, height;
        int expectedWidth, expectedHeight;
    };

    for (int round = 0; round < 10; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window->setVisible (true);
        EXPECT_TRUE (settlesAt (*window, 1180, 720)) << window->getWidth() << "x" << window->getHeight() << " round " << round;

        // The plug-in limits every size the host asks for to its range and proportions.
        for (const auto& r : { Resize { 885, 540, 885, 540 }, Resize { 2360, 1440, 2360, 1440 },
                               Resize { 4000, 3000, 2360, 1440 }, Resize { 300, 200, 885, 540 },
                               Resize { 1180, 720, 1180, 720 } })
        {
            window->setSize (r.width, r.height);
            EXPECT_TRUE (settlesAt (*window, r.expectedWidth, r.expectedHeight))
                << r.width << "x" << r.height << " gave " << window->getWidth() << "x" << window->getHeight()
                << " in round " << round;
        }

        window.reset();
        pump (20);
    }

    stopAudio = true;
    audio.join();
    instance->releaseResources();
    EXPECT_GT (blocksRendered.load(), 100);
}
