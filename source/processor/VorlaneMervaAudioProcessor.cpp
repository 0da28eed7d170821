#include "VorlaneMervaAudioProcessor.h"

#include "../engine/VorlaneDspMath.h"
#include "VorlaneParameterLayout.h"

namespace
{
const juce::Identifier parameterStateType { "VorlaneMervaParameters" };
const juce::Identifier presetNameProperty { "currentPresetName" };
const juce::Identifier presetCategoryProperty { "currentPresetCategory" };
const juce::Identifier presetIsFactoryProperty { "currentPresetIsFactory" };
const juce::Identifier schemaVersionProperty { "matrixTargetSchemaVersion" };
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };

// +9 dB, the largest output gain.
constexpr float maxOutputGain = 2.8184f;

// Source and envelope switches that older states may lack; they default on.
constexpr const char* moduleSwitchIds[] = {
    "lfo1Enabled", "lfo2Enabled", "lfo3Enabled", "rnd1Enabled", "rnd2Enabled",
    "modEnv1Enabled", "modEnv2Enabled", "modEnv3Enabled", "modEnv4Enabled"
};

juce::String slotParameterId (int slot, const char* suffix)
{
    return "matrix" + juce::String (slot) + suffix;
}
} // namespace

//==============================================================================
VorlaneMervaAudioProcessor::VorlaneMervaAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, parameterStateType, createParameterLayout()),
      reader (parameters, modulationOffsets)
{
    clearModulationState();
}

VorlaneMervaAudioProcessor::~VorlaneMervaAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout VorlaneMervaAudioProcessor::createParameterLayout()
{
    return createVorlaneParameterLayout();
}

const juce::StringArray& VorlaneMervaAudioProcessor::getMatrixTargetNames()
{
    return getVorlaneMatrixTargetNames();
}

//==============================================================================
void VorlaneMervaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto rate = sampleRate >= 8000.0 ? sampleRate : 8000.0;
    processorSampleRate = rate;

    engine.prepare (rate, juce::jlimit (1, 2, getTotalNumOutputChannels()));
    engine.reset();

    modulationSampleRate = sampleRate >= 1.0 ? sampleRate : 1.0;
    clearModulationState();

    effects.prepare (rate, std::max (maximumExpectedSamplesPerBlock, 1));
}

void VorlaneMervaAudioProcessor::releaseResources()
{
    engine.reset();
    clearModulationState();
    effects.reset();
}

bool VorlaneMervaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! layouts.inputBuses.isEmpty() || layouts.outputBuses.size() != 1)
        return false;

    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void VorlaneMervaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    if (engineResetPending.exchange (false))
    {
        engine.reset();
        clearModulationState();
        effects.reset();
        midiMessages.clear();
        buffer.clear();
        return;
    }

    updateModulationFrame (numSamples, midiMessages);

    const auto record = makeEngineParameters();

    buffer.clear();

    engine.setSmoothedTargets (juce::jlimit (0.0f, maxOutputGain, record.outputGain),
                               vorlane::clamp01 (record.macroBrightness), vorlane::clamp01 (record.macroAir),
                               vorlane::clamp01 (record.macroDynamics), vorlane::clamp01 (record.macroTension));

    // Sample-accurate MIDI: render up to each event, then apply it.
    int rendered = 0;
    for (const auto event : midiMessages)
    {
        const auto position = juce::jlimit (0, numSamples, event.samplePosition);

        if (position > rendered)
        {
            engine.renderRange (buffer, rendered, position - rendered, record);
            rendered = position;
        }

        engine.handleMidiMessage (event.data, event.numBytes, record);
    }

    if (numSamples > rendered)
        engine.renderRange (buffer, rendered, numSamples - rendered, record);

    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    DovikFxParameters fx;
    reader.readFxParameters (fx, record.performanceMode);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    effects.process (left, right, numSamples, fx);
}

VorlaneEngineParameters VorlaneMervaAudioProcessor::makeEngineParameters() const noexcept
{
    VorlaneEngineParameters record;
    reader.readEngineParameters (record);
    record.outputGain = reader.readOutputGain();
    return record;
}

//==============================================================================
void VorlaneMervaAudioProcessor::updateModulationFrame (int, const juce::MidiBuffer&) noexcept
{
    // No modulation source is routed yet: every target reads its plain value.
    modulationOffsets.fill (0.0f);

    for (auto& displayed : displayedModulationOffsets)
        displayed.store (0.0f, std::memory_order_relaxed);
}

float VorlaneMervaAudioProcessor::readModulatedParameter (const juce::String& parameterId, float fallback) const
{
    return reader.readModulated (reader.lookup (parameterId), fallback);
}

float VorlaneMervaAudioProcessor::getDisplayedModulationOffset (int targetIndex) const noexcept
{
    if (targetIndex < 0 || targetIndex >= numMatrixTargets)
        return 0.0f;

    return displayedModulationOffsets[(size_t) targetIndex].load (std::memory_order_relaxed);
}

void VorlaneMervaAudioProcessor::clearModulationState() noexcept
{
    modulationOffsets.fill (0.0f);

    for (auto& displayed : displayedModulationOffsets)
        displayed.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessorEditor* VorlaneMervaAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

const juce::String VorlaneMervaAudioProcessor::getProgramName (int)
{
    return getCurrentPresetName();
}

void VorlaneMervaAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    const juce::ScopedLock lock (presetIdentityLock);
    currentPresetName = newName;
}

juce::String VorlaneMervaAudioProcessor::getCurrentPresetName() const
{
    const juce::ScopedLock lock (presetIdentityLock);
    return currentPresetName;
}

juce::String VorlaneMervaAudioProcessor::getCurrentPresetCategory() const
{
    const juce::ScopedLock lock (presetIdentityLock);
    return currentPresetCategory;
}

bool VorlaneMervaAudioProcessor::isCurrentPresetFactory() const
{
    const juce::ScopedLock lock (presetIdentityLock);
    return currentPresetIsFactory;
}

//==============================================================================
void VorlaneMervaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    {
        const juce::ScopedLock lock (presetIdentityLock);
        state.setProperty (presetNameProperty, currentPresetName, nullptr);
        state.setProperty (presetCategoryProperty, currentPresetCategory, nullptr);
        state.setProperty (presetIsFactoryProperty, currentPresetIsFactory, nullptr);
    }

    state.setProperty (schemaVersionProperty, matrixTargetSchemaVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VorlaneMervaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterStateType.toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    {
        const juce::ScopedLock lock (presetIdentityLock);
        currentPresetName = tree.getProperty (presetNameProperty, currentPresetName).toString();
        currentPresetCategory = tree.getProperty (presetCategoryProperty, currentPresetCategory).toString();
        currentPresetIsFactory = (bool) tree.getProperty (presetIsFactoryProperty, false);
    }

    const auto version = (int) tree.getProperty (schemaVersionProperty, 1);

    // Version-1 states number the matrix targets differently: renumber them,
    // and remember the slots whose target no longer exists.
    bool slotTargetRemoved[numMatrixSlots + 1] {};

    if (version <= 1)
    {
        for (int slot = 1; slot <= numMatrixSlots; ++slot)
        {
            auto child = tree.getChildWithProperty (parameterIdProperty, slotParameterId (slot, "Target"));

            if (! child.isValid())
                continue;

            const auto stored = vorlane::roundHalfEven ((float) (double) child.getProperty (parameterValueProperty));
            const auto converted = convertVersion1MatrixTarget (stored);
            slotTargetRemoved[slot] = converted.removed;
            child.setProperty (parameterValueProperty, (double) converted.target, nullptr);
        }

        tree.setProperty (schemaVersionProperty, matrixTargetSchemaVersion, nullptr);
    }

    auto isMissing = [&tree] (const juce::String& id)
    { return ! tree.getChildWithProperty (parameterIdProperty, id).isValid(); };

    bool moduleSwitchMissing[std::size (moduleSwitchIds)] {};
    for (size_t i = 0; i < std::size (moduleSwitchIds); ++i)
        moduleSwitchMissing[i] = isMissing (moduleSwitchIds[i]);

    bool slotSwitchMissing[numMatrixSlots + 1] {};
    for (int slot = 1; slot <= numMatrixSlots; ++slot)
        slotSwitchMissing[slot] = isMissing (slotParameterId (slot, "Enabled"));

    parameters.replaceState (tree);

    for (size_t i = 0; i < std::size (moduleSwitchIds); ++i)
        if (moduleSwitchMissing[i])
            setParameterNotifyingHost (moduleSwitchIds[i], 1.0f);

    // A slot saved without its switch is on when it routes something.
    for (int slot = 1; slot <= numMatrixSlots; ++slot)
    {
        if (! slotSwitchMissing[slot])
            continue;

        const auto source = vorlane::roundHalfEven (currentParameterValue (slotParameterId (slot, "Source"), 0.0f));
        const auto target = vorlane::roundHalfEven (currentParameterValue (slotParameterId (slot, "Target"), 0.0f));
        const auto amount = currentParameterValue (slotParameterId (slot, "Amount"), 0.0f);
        const auto routes = source > 0 && target > 0 && std::abs (amount) > 1.0e-6f;
        setParameterNotifyingHost (slotParameterId (slot, "Enabled"), routes ? 1.0f : 0.0f);
    }

    for (int slot = 1; slot <= numMatrixSlots; ++slot)
        if (slotTargetRemoved[slot])
            setParameterNotifyingHost (slotParameterId (slot, "Enabled"), 0.0f);

    setParameterNotifyingHost ("infinite", 0.0f);
    setParameterNotifyingHost ("breathe", 0.0f);
}

void VorlaneMervaAudioProcessor::setParameterNotifyingHost (const juce::String& parameterId, float plainValue)
{
    if (auto* parameter = parameters.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float VorlaneMervaAudioProcessor::currentParameterValue (const juce::String& parameterId, float fallback) const
{
    if (const auto* raw = parameters.getRawParameterValue (parameterId))
        return raw->load();

    return fallback;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneMervaAudioProcessor();
}
