#include <processor/VorlaneMervaAudioProcessor.h>
#include <processor/VorlaneParameterTable.h>
#include "../SignalMeasures.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Loads the built plug-in through JUCE's hosting of one format, as a DAW
// would: the VST3 bundle, or the LV2 bundle found by its URI in the folder
// that holds it. Each format loads once for all its tests.
class PluginHostTest : public ::testing::TestWithParam<std::string>
{
protected:
    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String loadError;
    };

    // Loads once per format; every test fails (rather than skips) when loading failed.
    void SetUp() override
    {
        auto& slot = hosted()[GetParam()];
        if (slot == nullptr)
            slot = load (GetParam());

        description = slot->description;
        instance = slot->instance.get();
        ASSERT_NE (instance, nullptr) << slot->loadError;
    }

    // Unload before the test runner shuts JUCE down.
    static void TearDownTestSuite() { hosted().clear(); }

    bool isVst3() const { return GetParam() == "VST3"; }

    // The hosted parameter for the instrument's parameter `index`: a VST3 host
    // keeps the instrument's order, an LV2 host lists them by URI, so there it
    // is found by the ID at the end of its URI.
    juce::AudioProcessorParameter* parameterAt (int index) const { return parameterAt (*instance, index); }

    juce::AudioProcessorParameter* parameterAt (juce::AudioPluginInstance& plugin, int index) const
    {
        const auto& parameters = plugin.getParameters();
        if (isVst3())
            return parameters[index];

        const auto suffix = juce::String (":") + getVorlaneParameterDefinitions()[(size_t) index].id;
        for (auto* p : parameters)
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
                if (hosted->getParameterID().endsWith (suffix))
                    return p;

        return nullptr;
    }

    // The value a host shows for the instrument's parameter `index` when the
    // instrument's own parameter is `own`. LV2 hosts get plain values and
    // spread them linearly over the range.
    float hostedValue (int index, const juce::AudioProcessorParameter& own) const
    {
        if (isVst3())
            return own.getValue();

        const auto& definition = getVorlaneParameterDefinitions()[(size_t) index];
        const auto plain = dynamic_cast<const juce::RangedAudioParameter&> (own).convertFrom0to1 (own.getValue());
        return (plain - definition.minimum) / (definition.maximum - definition.minimum);
    }

    // The IDs of the parameters whose hosted values differ from the instrument's own.
    juce::StringArray differingParameters (juce::AudioPluginInstance& plugin, const juce::AudioProcessor& own) const
    {
        juce::StringArray differing;
        for (int i = 0; i < (int) getVorlaneParameterDefinitions().size(); ++i)
            if (std::abs (parameterAt (plugin, i)->getValue() - hostedValue (i, *own.getParameters()[i])) > 1.0e-5f)
                differing.add (getVorlaneParameterDefinitions()[(size_t) i].id);
        return differing;
    }

    // The instrument's own state inside the one its host saves: a VST3 host
    // keeps the component's state under IComponent, an LV2 host JUCE's
    // client's state string in the Turtle it writes.
    std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& plugin) const
    {
        juce::MemoryBlock saved, own;
        plugin.getStateInformation (saved);

        if (isVst3())
        {
            const auto hostState = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            if (hostState == nullptr || hostState->getChildByName ("IComponent") == nullptr
                || ! own.fromBase64Encoding (hostState->getChildByName ("IComponent")->getAllSubText()))
                return nullptr;
        }
        else
        {
            const auto turtle = saved.toString();
            const auto literal = turtle.fromFirstOccurrenceOf (":StateString>", false, false)
                                     .fromFirstOccurrenceOf ("\"", false, false)
                                     .upToFirstOccurrenceOf ("\"", false, false);
            if (! own.fromBase64Encoding (literal))
                return nullptr;
        }

        return juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    }

    static std::map<std::string, std::unique_ptr<Hosted>>& hosted()
    {
        static std::map<std::string, std::unique_ptr<Hosted>> loaded;
        return loaded;
    }

    static std::unique_ptr<Hosted> load (const std::string& formatName)
    {
        auto result = std::make_unique<Hosted>();
        juce::OwnedArray<juce::PluginDescription> found;
        juce::String where;

        if (formatName == "VST3")
        {
            result->format = std::make_unique<juce::VST3PluginFormat>();
            where = juce::File (VORLANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
            result->format->findAllTypesForFile (found, where);
        }
        else
        {
            result->format = std::make_unique<juce::LV2PluginFormat>();
            const auto folder = juce::File (VORLANE_LV2_BUNDLE_DIR).getParentDirectory();
            result->format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), true, false);
            where = VORLANE_LV2_URI;
            result->format->findAllTypesForFile (found, where);
        }

        if (found.size() != 1)
        {
            result->loadError = "expected one plug-in in " + where + ", found " + juce::String (found.size());
            return result;
        }

        result->description = *found[0];
        result->instance = result->format->createInstanceFromDescription (result->description, 48000.0, 512,
                                                                          result->loadError);
        return result;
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

    juce::PluginDescription description;
    juce::AudioPluginInstance* instance = nullptr;
};
} // namespace

TEST_P (PluginHostTest, DescribesItselfAsAStereoInstrument)
{
    EXPECT_EQ (description.name, "Vorlane Merva");
    EXPECT_EQ (description.pluginFormatName, juce::String (GetParam()));
    EXPECT_TRUE (description.isInstrument);
    // An LV2 host knows the plug-in's class (an instrument) but neither a
    // version nor a tail: LV2 describes neither.
    if (isVst3())
    {
        EXPECT_EQ (description.category, "Instrument|Synth");
        EXPECT_EQ (description.version, "1.0.1");
        EXPECT_NEAR (instance->getTailLengthSeconds(), 100.0, 1.0e-6);
    }
    else
    {
        EXPECT_EQ (description.category, "Instrument Plugin");
    }
    EXPECT_EQ (description.manufacturerName, "Dovik Audio");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_TRUE (instance->hasEditor());
}

TEST_P (PluginHostTest, OffersOneOutputBusInMonoOrStereo)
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
    // LV2 ports are fixed when the bundle is built: stereo only there.
    EXPECT_EQ (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::mono())), isVst3());
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layoutOf (juce::AudioChannelSet::create5point1())));
}

TEST_P (PluginHostTest, ExposesEveryParameterWithItsNameAndDefault)
{
    const auto& parameters = instance->getParameters();
    const auto& definitions = getVorlaneParameterDefinitions();

    // Besides the instrument's parameters, each client adds a bypass switch;
    // the VST3 client adds the hidden MIDI controller parameters that carry
    // mod wheel, pedal and pitch bend in VST3 hosts (LV2 carries MIDI as events).
    if (isVst3())
        ASSERT_GE (parameters.size(), (int) definitions.size() + 1);
    else
        ASSERT_EQ (parameters.size(), (int) definitions.size() + 1);

    for (size_t i = 0; i < definitions.size(); ++i)
    {
        const auto& definition = definitions[i];
        auto* p = parameterAt ((int) i);
        ASSERT_NE (p, nullptr) << definition.id;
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

    if (! isVst3())
    {
        EXPECT_EQ (parameters[0]->getName (100), "Bypass");
        return;
    }

    EXPECT_EQ (parameters[(int) definitions.size()]->getName (100), "Bypass");

    for (int i = (int) definitions.size() + 1; i < parameters.size(); ++i)
        ASSERT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC")) << i;
}

// The plug-in starts with its first factory sound, not with the parameters'
// defaults: after its first block the host must know that sound's values
// (an LV2 host hears of them only through the plug-in's messages).
TEST_P (PluginHostTest, TheHostSeesTheStartSound)
{
    instance->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    instance->processBlock (block, midi);
    instance->releaseResources();

    VorlaneMervaAudioProcessor fresh;
    EXPECT_EQ (differingParameters (*instance, fresh).joinIntoString (" "), "");

    int differing = 0;
    for (const auto* p : fresh.getParameters())
        differing += std::abs (p->getValue() - p->getDefaultValue()) > 1.0e-6f ? 1 : 0;

    EXPECT_GT (differing, 0) << "the start sound should differ from the defaults, or this test shows nothing";
}

TEST_P (PluginHostTest, ANoteSounds)
{
    const auto out = play (*instance, 40);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));

    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 1.0e-3f);
    EXPECT_GT (out.getRMSLevel (1, 0, out.getNumSamples()), 1.0e-3f);
}

// MPE through the host: the MPE Configuration Message, two notes on two
// member channels and a bend of 7 semitones on one. A VST3 host hands each
// channel's controllers and bend over as parameters that the plug-in's
// wrapper turns back into MIDI; an LV2 host passes the MIDI as it is. Only the
// bent note moves, by 7 semitones.
TEST_P (PluginHostTest, MpeBendsOnlyItsOwnNote)
{
    const auto bendValue = 8192 + 1195;  // +7.0 semitones of ±48
    const auto render = [this] (bool bend)
    {
        instance->prepareToPlay (48000.0, 512);
        constexpr int numBlocks = 160;
        juce::AudioBuffer<float> all (2, numBlocks * 512), block (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 101, 0), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 100, 6), 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 6, 15), 2);
        midi.addEvent (juce::MidiMessage::pitchWheel (2, bend ? bendValue : 8192), 5);
        midi.addEvent (juce::MidiMessage::noteOn (2, 50, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::noteOn (3, 73, (juce::uint8) 90), 10);

        for (int b = 0; b < numBlocks; ++b)
        {
            block.clear();
            instance->processBlock (block, midi);
            midi.clear();
            for (int c = 0; c < 2; ++c)
                all.copyFrom (c, b * 512, block, c, 0, 512);
        }

        // MPE off again for the tests that follow.
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 101, 0), 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 100, 6), 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 6, 0), 3);
        instance->processBlock (block, midi);
        instance->releaseResources();
        return all;
    };

    const auto still = render (false);
    const auto bent = render (true);

    const auto peak = [] (const juce::AudioBuffer<float>& audio, double low, double high)
    { return testing_support::peakFrequency (audio, 0, 24000, 1 << 15, 48000.0, low, high); };
    const auto cents = [] (double ratio) { return 1200.0 * std::log2 (ratio); };

    EXPECT_NEAR (cents (peak (bent, 190.0, 250.0) / peak (still, 120.0, 180.0)), 1195.0 / 8192.0 * 4800.0, 5.0);
    EXPECT_NEAR (cents (peak (bent, 520.0, 580.0) / peak (still, 520.0, 580.0)), 0.0, 1.0);
}

TEST_P (PluginHostTest, StateRoundTripsAndGarbageChangesNothing)
{
    // An LV2 host hands parameter changes to the plug-in, and hears back what
    // a restored state set, in its next block; so a block runs after each step.
    instance->prepareToPlay (48000.0, 512);
    auto runBlock = [this]
    {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        instance->processBlock (block, midi);
    };

    auto& parameters = instance->getParameters();
    const auto original = values (*instance);

    parameterAt (6)->setValueNotifyingHost (0.123f);    // mainBrightness
    parameterAt (167)->setValueNotifyingHost (0.8f);    // reverbType
    runBlock();
    juce::MemoryBlock saved;
    instance->getStateInformation (saved);
    const auto changed = values (*instance);

    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost (original[(size_t) i]);
    runBlock();

    instance->setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock();
    const auto restored = values (*instance);
    ASSERT_EQ (restored.size(), changed.size());
    for (size_t i = 0; i < restored.size(); ++i)
        EXPECT_NEAR (restored[i], changed[i], 1.0e-6f) << i;

    // Garbage reaches a VST3 plug-in as it is; an LV2 host refuses it before
    // the plug-in sees it.
    if (isVst3())
    {
        juce::Random random (3);
        for (int i = 0; i < 10; ++i)
        {
            juce::MemoryBlock garbage ((size_t) random.nextInt ({ 1, 300 }));
            random.fillBitsRandomly (garbage.getData(), garbage.getSize());
            instance->setStateInformation (garbage.getData(), (int) garbage.getSize());
        }
        runBlock();

        const auto afterGarbage = values (*instance);
        for (size_t i = 0; i < restored.size(); ++i)
            EXPECT_NEAR (afterGarbage[i], restored[i], 1.0e-6f) << i;
    }

    instance->releaseResources();
}

TEST_P (PluginHostTest, ItsWindowOpensResizesAndClosesWhileAudioRuns)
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

    // JUCE's own LV2 host embeds the window through an XEmbedComponent that
    // answers the window's resizes with a call-back holding a raw pointer to
    // itself, which runs after the component is gone if the window closes
    // first (a fault of the host side, not of the plug-in). So in LV2 the
    // window opens, resizes and closes once, after the events have settled.
    const auto rounds = isVst3() ? 10 : 1;

    for (int round = 0; round < rounds; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> window (instance->createEditorIfNeeded());
        ASSERT_NE (window, nullptr);
        window->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window->setVisible (true);
        EXPECT_TRUE (settlesAt (*window, 1180, 720)) << window->getWidth() << "x" << window->getHeight() << " round " << round;

        // The window shrinks to its smallest size and grows to its largest,
        // and back. In VST3 the plug-in also limits sizes beyond its range to
        // that range; an LV2 host learns no limits (JUCE's LV2 client publishes
        // none), so there the host's own window takes them.
        std::vector<Resize> resizes { { 885, 540, 885, 540 }, { 2360, 1440, 2360, 1440 }, { 1000, 610, 1000, 610 } };
        if (isVst3())
            resizes.insert (resizes.end(), { { 4000, 3000, 2360, 1440 }, { 300, 200, 885, 540 } });
        resizes.push_back ({ 1180, 720, 1180, 720 });

        for (const auto& r : resizes)
        {
            window->setSize (r.width, r.height);
            EXPECT_TRUE (settlesAt (*window, r.expectedWidth, r.expectedHeight))
                << r.width << "x" << r.height << " gave " << window->getWidth() << "x" << window->getHeight()
                << " in round " << round;
        }

        pump (isVst3() ? 20 : 500);
        window.reset();
        pump (isVst3() ? 20 : 500);
    }

    stopAudio = true;
    audio.join();
    instance->releaseResources();
    EXPECT_GT (blocksRendered.load(), 100);
}

// The factory bank in the host's preset menu, the host's one program aside.
// An LV2 host lists the bundle's presets and restores one through lilv; a
// VST3 host loads the .vstpreset files that the install puts in its preset
// folder. Either way the instrument then plays that sound and shows its name.
TEST_P (PluginHostTest, EveryFactorySoundLoadsFromTheHostsPresets)
{
    auto loaded = load (GetParam());
    ASSERT_NE (loaded->instance, nullptr) << loaded->loadError;
    auto& plugin = *loaded->instance;

    VorlaneMervaAudioProcessor reference;
    const auto bank = reference.getFactoryPresets();
    ASSERT_EQ (bank.size(), 32u);

    // The LV2 host's programs are the bundle's presets, in lilv's order.
    juce::StringArray menu;
    if (! isVst3())
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            menu.add (plugin.getProgramName (i));

    juce::StringArray bankNames;
    for (const auto& preset : bank)
        bankNames.add (preset.name);

    auto sorted = [] (juce::StringArray names)
    {
        names.sort (false);
        return names.joinIntoString (", ");
    };
    if (! isVst3())
    {
        ASSERT_EQ (sorted (menu), sorted (bankNames));
    }

    // Loads a .vstpreset file as a VST3 host's preset menu does.
    struct Vst3PresetLoader : juce::ExtensionsVisitor
    {
        explicit Vst3PresetLoader (const juce::MemoryBlock& fileData) : data (fileData) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool loaded = false;
    };

    // From the last sound back, so that no preset matches by being the start sound.
    plugin.prepareToPlay (48000.0, 512);
    for (auto preset = bank.rbegin(); preset != bank.rend(); ++preset)
    {
        SCOPED_TRACE (preset->name.toStdString());

        if (isVst3())
        {
            juce::MemoryBlock file;
            const auto path = juce::File (VORLANE_VST3_PRESETS_DIR).getChildFile (preset->name + ".vstpreset");
            ASSERT_TRUE (path.loadFileAsData (file)) << path.getFullPathName();
            Vst3PresetLoader loader (file);
            plugin.getExtensions (loader);
            ASSERT_TRUE (loader.loaded);
        }
        else
        {
            plugin.setCurrentProgram (menu.indexOf (preset->name));
        }

        // An LV2 host hears of the restored values in the next block.
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);

        reference.applyPresetData (*preset);
        EXPECT_EQ (differingParameters (plugin, reference).joinIntoString (" "), "");

        const auto state = instrumentState (plugin);
        ASSERT_NE (state, nullptr);
        EXPECT_EQ (state->getStringAttribute ("currentPresetName"), preset->name);
        EXPECT_EQ (state->getStringAttribute ("currentPresetCategory"), preset->category);
        EXPECT_TRUE (state->getBoolAttribute ("currentPresetIsFactory"));
    }
    plugin.releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, PluginHostTest, ::testing::Values ("VST3", "LV2"),
                          [] (const ::testing::TestParamInfo<std::string>& format) { return format.param; });
