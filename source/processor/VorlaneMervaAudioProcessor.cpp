/*
 * Joins the parameter tree, voice engine, modulation, effects, preset libraries and tuning into
 * one audio processor. On the audio thread, processBlock first takes any new tuning and any
 * pending reset or MPE change, and smooths the mod wheel and aftertouch. It then runs the
 * modulation sources, sums the matrix slots into per-target offsets that the reader was given at
 * construction, renders the voices between voice-changing MIDI events, and runs the effects. On
 * the message thread, presets are applied as single undo steps that also record the preset
 * identity; a lock guards that identity and a revision counter announces each change. Host state
 * holds the parameter tree plus identity, MPE flag and tuning texts, and is read back through the
 * strict XML reader with older states converted.
 */
#include "VorlaneMervaAudioProcessor.h"

#include "../editor/VorlaneMervaAudioProcessorEditor.h"
#include "../engine/ScalaTuning.h"
#include "../engine/VorlaneDspMath.h"
#include "../presets/FactoryPresetBank.h"
#include "../presets/FiniteValueReader.h"
#include "../presets/PresetFields.h"
#include "../presets/PresetFileFormat.h"
#include "../presets/PresetGenerator.h"
#include "../presets/PresetParameterMapping.h"
#include "../presets/SafeXmlReader.h"
#include "PresetIdentityUndoAction.h"
#include "VorlaneParameterLayout.h"

namespace
{
// Tag of the parameter tree; setStateInformation refuses a root with any other tag, case ignored.
const juce::Identifier parameterStateType { "VorlaneMervaParameters" };
const juce::Identifier presetNameProperty { "currentPresetName" };
const juce::Identifier presetCategoryProperty { "currentPresetCategory" };
const juce::Identifier presetIsFactoryProperty { "currentPresetIsFactory" };
// States without this property count as version 1.
const juce::Identifier schemaVersionProperty { "matrixTargetSchemaVersion" };
// The tuning's file texts: part of the setup a project recalls, never of a preset.
const juce::Identifier tuningType { "Tuning" };
const juce::Identifier tuningScaleProperty { "scale" };
const juce::Identifier tuningKeyboardMappingProperty { "keyboardMapping" };
const juce::Identifier mpeEnabledProperty { "mpeEnabled" };
const juce::Identifier parameterEntryType { "PARAM" };  // the parameter tree's own name for an entry
const juce::Identifier parameterIdProperty { "id" };
const juce::Identifier parameterValueProperty { "value" };

// +9 dB, the largest output gain.
constexpr float maxOutputGain = 2.8184f;

// Mod wheel and aftertouch (sources 10 and 11) reach further than the others.
constexpr int firstPerformanceSource = 10;
// Multiplier for the performance sources in the matrix. Amount 0.5 with the mod wheel at full
// gives 0.5 × 2.85 = 1.425 before the target's scale and the clamp.
constexpr float performanceSourceGain = 2.85f;
// Each target's summed offset is clamped to ±0.95.
constexpr float maxTargetOffset = 0.95f;

// Source and envelope switches that older states may lack; they default on.
constexpr const char* moduleSwitchIds[] = {
    "lfo1Enabled", "lfo2Enabled", "lfo3Enabled", "rnd1Enabled", "rnd2Enabled",
    "modEnv1Enabled", "modEnv2Enabled", "modEnv3Enabled", "modEnv4Enabled"
};
} // namespace

//==============================================================================
VorlaneMervaAudioProcessor::VorlaneMervaAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, parameterStateType, createParameterLayout()),
      reader (parameters, modulationOffsets)
{
    // Modulation is cleared and both preset sources are loaded before a preset is applied, so the
    // list the first sound comes from already holds the user presets.
    clearModulationState();
    initialiseFactoryPresets();
    rescanUserPresets();

    // The first item of the preset list is applied, and only when the factory bank is not empty.
    if (! factoryPresets.empty())
        applyPresetListItem (getPresetList().getItems().front());

    // The start sound is where the history begins, not a step in it.
    clearUndoHistory();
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
    // The engine and the effects run at no less than 8 kHz, while the modulation gets the host
    // rate floored at 1 Hz.
    const auto rate = sampleRate >= 8000.0 ? sampleRate : 8000.0;
    processorSampleRate = rate;

    // The engine is given one or two channels.
    engine.prepare (rate, juce::jlimit (1, 2, getTotalNumOutputChannels()));
    engine.reset();

    modulation.prepare (sampleRate >= 1.0 ? sampleRate : 1.0);
    clearModulationState();

    // The effects are prepared for a block size of at least one sample.
    effects.prepare (rate, std::max (maximumExpectedSamplesPerBlock, 1));
    announceParameterValuesToLv2Host();
}

void VorlaneMervaAudioProcessor::announceParameterValuesToLv2Host()
{
    // Runs only in the LV2 wrapper, and only once per processor, because the flag is never reset.
    if (wrapperType != wrapperType_LV2 || parameterValuesAnnounced)
        return;

    parameterValuesAnnounced = true;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}

void VorlaneMervaAudioProcessor::releaseResources()
{
    engine.reset();
    clearModulationState();
    effects.reset();
}

bool VorlaneMervaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // No input buses and exactly one output bus, which must be mono or stereo.
    if (! layouts.inputBuses.isEmpty() || layouts.outputBuses.size() != 1)
        return false;

    const auto& output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

void VorlaneMervaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    // The tuning is handed over at the start of every block, before the reset check.
    engine.setTuning (tuningExchange.acquire());

    // exchange reads and clears the flag in one step. A reset block outputs silence and drops its
    // MIDI.
    if (engineResetPending.exchange (false))
    {
        engine.reset();
        clearModulationState();
        effects.reset();
        midiMessages.clear();
        buffer.clear();
        return;
    }

    // An MPE change takes effect at the block's start; mpeActive reports the result after
    // rendering.
    if (mpeChangePending.exchange (false))
        engine.setMpeEnabled (mpeRequested.load());

    // Modulation runs before the engine parameters are read, so the record below includes this
    // block's matrix offsets.
    updateModulationFrame (numSamples, midiMessages);

    const auto record = makeEngineParameters();

    // The buffer is cleared before rendering, so nothing the host left in it reaches the output.
    buffer.clear();

    engine.setSmoothedTargets (juce::jlimit (0.0f, maxOutputGain, record.outputGain),
                               vorlane::clamp01 (record.macroBrightness), vorlane::clamp01 (record.macroAir),
                               vorlane::clamp01 (record.macroDynamics), vorlane::clamp01 (record.macroTension));

    // Sample-accurate MIDI: render up to each event that changes what the
    // voices play, then apply it. The others go to the engine at once, in
    // order: an RPN among them may turn MPE on for the events after it.
    int rendered = 0;
    for (const auto event : midiMessages)
    {
        if (! engine.changesVoicesNow (event.data, event.numBytes))
        {
            engine.handleMidiMessage (event.data, event.numBytes, record);
            continue;
        }

        // Positions are clamped to the block, so an event at 600 in a 512-sample block renders the
        // whole block before it is applied.
        const auto position = juce::jlimit (0, numSamples, event.samplePosition);

        // Events at the same position render nothing between them.
        if (position > rendered)
        {
            engine.renderRange (buffer, rendered, position - rendered, record);
            rendered = position;
        }

        engine.handleMidiMessage (event.data, event.numBytes, record);
    }

    // Renders the tail after the last voice-changing event, or the whole block when there was
    // none.
    if (numSamples > rendered)
        engine.renderRange (buffer, rendered, numSamples - rendered, record);

    // Published for isMpeEnabled on other threads; an RPN in this block may have changed it.
    mpeActive.store (engine.isMpeEnabled());

    // Comes after the MPE publish, so even an empty block updates that state.
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    DovikFxParameters fx;
    // The effects parameters are read after rendering, using the performance mode from this
    // block's record.
    reader.readFxParameters (fx, record.performanceMode);

    auto* left = buffer.getWritePointer (0);
    // A mono output passes a null right channel.
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    effects.process (left, right, numSamples, fx);
}

VorlaneEngineParameters VorlaneMervaAudioProcessor::makeEngineParameters() const noexcept
{
    VorlaneEngineParameters record;
    reader.readEngineParameters (record);
    // The output gain is read on its own and overrides the record's field.
    record.outputGain = reader.readOutputGain();
    return record;
}

//==============================================================================
void VorlaneMervaAudioProcessor::updateModulationFrame (int numSamples, const juce::MidiBuffer& midiMessages) noexcept
{
    // Performance inputs are tracked first, so the matrix below sees this block's smoothed mod
    // wheel and aftertouch.
    trackPerformanceInputs (numSamples, midiMessages);

    // The settings read here still see the previous block's offsets.
    VorlaneModulationParameters settings;
    reader.readModulationParameters (settings);
    modulation.processBlock (numSamples, settings, midiMessages);

    updateMatrixOffsets (settings);
}

void VorlaneMervaAudioProcessor::trackPerformanceInputs (int numSamples, const juce::MidiBuffer& midiMessages) noexcept
{
    const auto& mpe = engine.getMpeInput();

    for (const auto event : midiMessages)
    {
        // Messages shorter than two bytes carry no value; channel pressure needs only two.
        if (event.numBytes < 2)
            continue;

        // With MPE, a member channel's pressure belongs to its note alone.
        if (mpe.isMemberChannel ((event.data[0] & 0x0f) + 1))
            continue;

        // Status high nibble: 0xb0 is a controller, 0xa0 polyphonic aftertouch, 0xd0 channel
        // pressure.
        const auto type = event.data[0] & 0xf0;
        const auto data1 = event.data[1] & 0x7f;
        const auto data2 = event.numBytes > 2 ? event.data[2] & 0x7f : 0;

        // Controller 1 sets the mod wheel target; controllers 120 and 121 set both targets to
        // zero.
        if (type == 0xb0 && event.numBytes > 2)
        {
            if (data1 == 1)
                modWheelTarget = (float) std::min (data2, 127) / 127.0f;
            else if (data1 == 120 || data1 == 121)
                modWheelTarget = aftertouchTarget = 0.0f;
        }
        else if (type == 0xa0 && event.numBytes > 2)
        {
            // Polyphonic aftertouch of any note sets the one shared target, so the last message in
            // the block wins.
            aftertouchTarget = (float) std::min (data2, 127) / 127.0f;
        }
        else if (type == 0xd0)
        {
            aftertouchTarget = (float) std::min (data1, 127) / 127.0f;
        }
    }

    // A 15 ms one-pole, applied once per block.
    const auto rate = std::max (modulation.getSampleRate(), 8000.0);
    // k = 1 − exp(−n / (rate × 0.015)). For 512 samples at 48 kHz, 512 / 720 ≈ 0.711 and
    // exp(−0.711) ≈ 0.491, so k ≈ 0.509 and each block closes about half the remaining distance.
    const auto k = juce::jlimit (0.0f, 1.0f, (float) (1.0 - std::exp ((double) std::max (numSamples, 1) / (rate * -0.015))));
    modWheelSmoothed += (modWheelTarget - modWheelSmoothed) * k;
    aftertouchSmoothed += (aftertouchTarget - aftertouchSmoothed) * k;
}

void VorlaneMervaAudioProcessor::updateMatrixOffsets (const VorlaneModulationParameters& settings) noexcept
{
    const auto& out = modulation.getOutputs();

    // In order: LFO phases, random values, envelope values, envelope stages, then envelope
    // progress, for the display only.
    const float display[numModulationDisplayValues] = {
        out.lfoPhases[0], out.lfoPhases[1], out.lfoPhases[2], out.randomValues[0], out.randomValues[1],
        out.envelopeValues[0], out.envelopeValues[1], out.envelopeValues[2], out.envelopeValues[3],
        (float) out.envelopeStages[0], (float) out.envelopeStages[1], (float) out.envelopeStages[2],
        (float) out.envelopeStages[3], out.envelopeProgress[0], out.envelopeProgress[1], out.envelopeProgress[2],
        out.envelopeProgress[3]
    };

    // Relaxed stores: each value stands alone and is only read for display.
    for (int i = 0; i < numModulationDisplayValues; ++i)
        modulationDisplayValues[(size_t) i].store (display[i], std::memory_order_relaxed);

    // Offsets are zeroed every block, so with bypass on every target is unmodulated.
    modulationOffsets.fill (0.0f);

    if (! settings.bypass)
    {
        // Source values at the end of the block, by source index.
        const float sourceValues[numMatrixSources] = {
            0.0f, out.lfoValues[0], out.lfoValues[1], out.lfoValues[2], out.randomValues[0], out.randomValues[1],
            out.envelopeValues[0], out.envelopeValues[1], out.envelopeValues[2], out.envelopeValues[3],
            modWheelSmoothed, aftertouchSmoothed
        };

        const auto& targets = getMatrixTargetDescriptors();

        // Source indices: 0 reads 0, 1 to 3 are the LFOs, 4 and 5 the random sources, 6 to 9 the
        // envelopes, 10 the mod wheel and 11 aftertouch.
        for (int slot = 0; slot < numMatrixSlots; ++slot)
        {
            const auto s = reader.readMatrixSlot (slot);

            // A slot adds nothing when it is off, lacks a source or target, or has an amount no
            // larger than 1e-6 in magnitude.
            if (! s.enabled || s.source <= 0 || s.target <= 0 || std::abs (s.amount) <= 0.000001f)
                continue;

            // Indices past the last source or target are clamped down to it, not skipped.
            const auto source = std::min (s.source, lastMatrixSource);
            const auto target = std::min (s.target, lastMatrixTarget);
            const auto gain = source >= firstPerformanceSource ? performanceSourceGain : 1.0f;
            // Slots on one target add before the clamp. Two slots of 0.6 on a source at 1 with a
            // target scale of 1 give 1.2, clamped to 0.95.
            modulationOffsets[(size_t) target] += s.amount * gain * sourceValues[source] * targets[(size_t) target].scale;
        }

        for (auto& offset : modulationOffsets)
            offset = juce::jlimit (-maxTargetOffset, maxTargetOffset, offset);
    }

    // The display copy is taken after the clamp, so it is all zeros under bypass.
    for (size_t t = 0; t < modulationOffsets.size(); ++t)
        displayedModulationOffsets[t].store (modulationOffsets[t], std::memory_order_relaxed);
}

float VorlaneMervaAudioProcessor::readModulatedParameter (const juce::String& parameterId, float fallback) const
{
    // The parameter is looked up by its ID on every call.
    return reader.readModulated (reader.lookup (parameterId), fallback);
}

float VorlaneMervaAudioProcessor::getDisplayedModulationOffset (int targetIndex) const noexcept
{
    // An index out of range reads as no offset.
    if (targetIndex < 0 || targetIndex >= numMatrixTargets)
        return 0.0f;

    return displayedModulationOffsets[(size_t) targetIndex].load (std::memory_order_relaxed);
}

float VorlaneMervaAudioProcessor::getModulationDisplayValue (int index) const noexcept
{
    if (index < 0 || index >= numModulationDisplayValues)
        return 0.0f;

    return modulationDisplayValues[(size_t) index].load (std::memory_order_relaxed);
}

void VorlaneMervaAudioProcessor::clearModulationState() noexcept
{
    modulation.reset();
    modWheelTarget = modWheelSmoothed = aftertouchTarget = aftertouchSmoothed = 0.0f;
    modulationOffsets.fill (0.0f);

    for (auto& displayed : modulationDisplayValues)
        displayed.store (0.0f, std::memory_order_relaxed);

    for (auto& displayed : displayedModulationOffsets)
        displayed.store (0.0f, std::memory_order_relaxed);
}

//==============================================================================
juce::AudioProcessorEditor* VorlaneMervaAudioProcessor::createEditor()
{
    return new VorlaneMervaAudioProcessorEditor (*this);
}

const juce::String VorlaneMervaAudioProcessor::getProgramName (int)
{
    // Every program index answers with the current preset name.
    return getCurrentPresetName();
}

void VorlaneMervaAudioProcessor::changeProgramName (int, const juce::String& newName)
{
    const juce::ScopedLock lock (presetIdentityLock);
    currentPresetName = newName;
    // A rename detaches the identity from its list entry but keeps its category and factory flag.
    currentPresetEntry = {};
    presetIdentityRevision.fetch_add (1);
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

void VorlaneMervaAudioProcessor::setCurrentPresetIsFactory (bool isFactory)
{
    const juce::ScopedLock lock (presetIdentityLock);
    currentPresetIsFactory = isFactory;
}

VorlaneMervaAudioProcessor::PresetIdentity VorlaneMervaAudioProcessor::getPresetIdentity() const
{
    const juce::ScopedLock lock (presetIdentityLock);
    // One snapshot under the lock keeps the four fields consistent with each other.
    return { currentPresetName, currentPresetCategory, currentPresetIsFactory, currentPresetEntry };
}

void VorlaneMervaAudioProcessor::setPresetIdentity (const PresetIdentity& identity)
{
    {
        const juce::ScopedLock lock (presetIdentityLock);
        currentPresetName = identity.name;
        currentPresetCategory = identity.category;
        currentPresetIsFactory = identity.isFactory;
        currentPresetEntry = identity.entry;
    }

    // The revision is raised after the lock is released, so observers see the new values when they
    // read.
    presetIdentityRevision.fetch_add (1);
}

//==============================================================================
void VorlaneMervaAudioProcessor::commitPendingParameterChanges()
{
    // Copying the state is the tree's public way to take pending changes.
    [[maybe_unused]] const auto state = parameters.copyState();
}

void VorlaneMervaAudioProcessor::clearUndoHistory()
{
    // Pending changes are committed before clearing, so none of them outlives the history as an
    // undoable step.
    commitPendingParameterChanges();
    undoManager.clearUndoHistory();
}

void VorlaneMervaAudioProcessor::performAsOneUndoStep (const std::function<void()>& edit)
{
    // Changes still pending belong to the step before this one.
    commitPendingParameterChanges();
    // The new transaction separates this step from earlier edits.
    undoManager.beginNewTransaction();
    // The action stores the identity from before the edit; its first perform does nothing, and
    // undo swaps the stored identity back in.
    undoManager.perform (new PresetIdentityUndoAction<PresetIdentity> (
        getPresetIdentity(), [this] { return getPresetIdentity(); },
        [this] (const PresetIdentity& identity) { setPresetIdentity (identity); }));

    edit();

    // Committing and then opening a new transaction closes the step, so later changes do not join
    // it.
    commitPendingParameterChanges();
    undoManager.beginNewTransaction();
}

bool VorlaneMervaAudioProcessor::undoEdit()
{
    // Committing first puts parameter moves that are still pending into the history before the
    // undo runs.
    commitPendingParameterChanges();
    const auto undone = undoManager.undo();
    commitPendingParameterChanges();
    return undone;
}

bool VorlaneMervaAudioProcessor::redoEdit()
{
    commitPendingParameterChanges();
    const auto redone = undoManager.redo();
    commitPendingParameterChanges();
    return redone;
}

//==============================================================================
void VorlaneMervaAudioProcessor::applyPresetData (const PresetData& preset)
{
    // The name, category, entry and parameters all change inside one undo step. The factory flag
    // is left for the caller.
    performAsOneUndoStep ([&]
    {
        {
            const juce::ScopedLock lock (presetIdentityLock);
            currentPresetName = preset.name;
            currentPresetCategory = preset.category;
            // Cleared here; applyPresetListItem sets the entry after the step closes.
            currentPresetEntry = {};
        }

        presetIdentityRevision.fetch_add (1);

        PresetParameterMapping::apply (preset, parameters);
    });
}

VorlaneMervaAudioProcessor::PresetData VorlaneMervaAudioProcessor::captureCurrentPresetData() const
{
    // The parameters are captured outside the lock; only the name and category are read under it.
    auto preset = PresetParameterMapping::capture (parameters);
    const juce::ScopedLock lock (presetIdentityLock);
    preset.name = currentPresetName;
    preset.category = currentPresetCategory;
    return preset;
}

void VorlaneMervaAudioProcessor::addDefaultPerformanceExpressionRoutes (PresetData& preset)
{
    PresetParameterMapping::addDefaultPerformanceExpressionRoutes (preset);
}

juce::ValueTree VorlaneMervaAudioProcessor::presetToValueTree (const PresetData& preset) const
{
    return PresetFileFormat::toValueTree (preset);
}

VorlaneMervaAudioProcessor::PresetData VorlaneMervaAudioProcessor::presetFromValueTree (const juce::ValueTree& tree) const
{
    return PresetFileFormat::fromValueTree (tree);
}

VorlaneMervaAudioProcessor::PresetData VorlaneMervaAudioProcessor::createRandomVorlanePreset()
{
    juce::Random random;  // seeded from the system: every call is new
    auto preset = PresetGenerator::createRandom (captureCurrentPresetData(), random);
    // Each call appends a higher number, such as "Name 1" and then "Name 2". The counter belongs
    // to this processor and is not saved.
    preset.name << " " << ++numInspired;
    return preset;
}

VorlaneMervaAudioProcessor::PresetData VorlaneMervaAudioProcessor::evolveCurrentVorlanePreset()
{
    juce::Random random;
    auto preset = PresetGenerator::evolve (captureCurrentPresetData(), random);
    preset.name << " " << ++numEvolved;
    return preset;
}

void VorlaneMervaAudioProcessor::initialiseFactoryPresets()
{
    factoryPresets = makeFactoryPresetBank();
}

juce::StringArray VorlaneMervaAudioProcessor::getFactoryPresetNames (const juce::String& category) const
{
    return getPresetList (category).getNames();
}

// Factory names are searched first, and the category argument is ignored. A user match is offset
// by the factory count, so with 40 factory presets, user entry 2 returns 42.
int VorlaneMervaAudioProcessor::findFactoryPresetIndex (const juce::String& name, const juce::String&) const
{
    for (size_t i = 0; i < factoryPresets.size(); ++i)
        if (factoryPresets[i].name == name)
            return (int) i;

    const auto& user = userPresets.getEntries();
    for (size_t i = 0; i < user.size(); ++i)
        if (user[i].preset.name == name)
            return (int) (factoryPresets.size() + i);

    return -1;
}

PresetList VorlaneMervaAudioProcessor::getPresetList (const juce::String& category) const
{
    // The list is built afresh on every call from the current factory, user and favourite data.
    return { factoryPresets, userPresets.getEntries(), favourites.getNames(), category };
}

void VorlaneMervaAudioProcessor::rescanUserPresets()
{
    userPresets.rescan();
    favourites.reload();
}

PresetList::Item VorlaneMervaAudioProcessor::storeUserPreset (const PresetData& preset, const juce::File& file)
{
    // The stored entry's index is matched against the full list's items; a default Item comes back
    // when none carries that index.
    const auto index = userPresets.store (preset, file);
    const auto all = getPresetList();

    for (const auto& item : all.getItems())
        if (item.userIndex == index)
            return item;

    return {};
}

bool VorlaneMervaAudioProcessor::applyPresetListItem (const PresetList::Item& item)
{
    const PresetData* record = nullptr;
    const auto& user = userPresets.getEntries();

    // Factory items resolve by bank index, file items by file, and in-memory items by index only
    // when that entry still has no file.
    if (item.isFactory())
    {
        if (item.bankIndex < (int) factoryPresets.size())
            record = &factoryPresets[(size_t) item.bankIndex];
    }
    else if (item.file != juce::File())
    {
        // The file is looked up rather than the item's index, so the entry is found even after a
        // rescan reorders the list.
        if (const auto index = userPresets.indexOfFile (item.file); index >= 0)
            record = &user[(size_t) index].preset;
    }
    else if (item.userIndex >= 0 && item.userIndex < (int) user.size() && user[(size_t) item.userIndex].file == juce::File())
    {
        record = &user[(size_t) item.userIndex].preset;
    }

    if (record == nullptr)
        return false;

    // The identity set below comes after the undo step has closed. An undo takes the identity
    // current at that time, this entry and factory flag included, so a redo restores them.
    applyPresetData (*record);

    const juce::ScopedLock lock (presetIdentityLock);
    currentPresetEntry = item;
    currentPresetIsFactory = item.isFactory();
    return true;
}

PresetList::Item VorlaneMervaAudioProcessor::getCurrentPresetEntry() const
{
    const juce::ScopedLock lock (presetIdentityLock);
    return currentPresetEntry;
}

void VorlaneMervaAudioProcessor::setFavourite (const juce::String& presetName, bool isFavourite)
{
    favourites.setFavourite (presetName, isFavourite);
}

//==============================================================================
juce::ValueTree VorlaneMervaAudioProcessor::makeParameterTreeFromValues() const
{
    // Builds the tree's own layout (PARAM children with an id and a plain value) directly from the
    // parameters.
    juce::ValueTree tree (parameterStateType);

    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            juce::ValueTree child (parameterEntryType);
            child.setProperty (parameterIdProperty, ranged->paramID, nullptr);
            // The value is stored in plain units, as convertFrom0to1 gives it.
            child.setProperty (parameterValueProperty, ranged->convertFrom0to1 (ranged->getValue()), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    return tree;
}

void VorlaneMervaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The tree takes pending changes through the window's undo history, which
    // only the message thread may touch; elsewhere the state is made from the
    // parameters' values, which is what that tree holds.
    auto state = juce::MessageManager::existsAndIsCurrentThread() ? parameters.copyState() : makeParameterTreeFromValues();

    {
        // The identity fields are read together under the lock.
        const juce::ScopedLock lock (presetIdentityLock);
        state.setProperty (presetNameProperty, currentPresetName, nullptr);
        state.setProperty (presetCategoryProperty, currentPresetCategory, nullptr);
        state.setProperty (presetIsFactoryProperty, currentPresetIsFactory, nullptr);
    }

    // The current schema version is written, so a later restore skips the version-1 renumbering.
    state.setProperty (schemaVersionProperty, matrixTargetSchemaVersion, nullptr);
    state.setProperty (mpeEnabledProperty, isMpeEnabled(), nullptr);

    // A tuning child is written only when either text is non-empty; a state without one plays the
    // standard tuning.
    if (const auto tuning = getTuning(); tuning.scale.isNotEmpty() || tuning.keyboardMapping.isNotEmpty())
    {
        juce::ValueTree tuningTree (tuningType);
        tuningTree.setProperty (tuningScaleProperty, tuning.scale, nullptr);
        tuningTree.setProperty (tuningKeyboardMappingProperty, tuning.keyboardMapping, nullptr);
        state.appendChild (tuningTree, nullptr);
    }

    // A non-finite value a host may have set is not saved into the project.
    removeUnreadableParameterValues (state);

    // When createXml fails, destData is left untouched.
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VorlaneMervaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Bounded in size and depth, without DTDs: a hostile blob cannot exhaust the stack or memory.
    const auto xml = SafeXmlReader::parseBinaryState (data, sizeInBytes);

    // The root tag is compared ignoring case.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterStateType.toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    // Non-finite values are removed before anything is read, so those parameters take their
    // defaults.
    removeUnreadableParameterValues (tree);

    // A state saved without a tuning plays the standard one; an unreadable
    // tuning does too.
    const auto tuningTree = tree.getChildWithName (tuningType);
    // Removing the child keeps the tuning out of the parameter tree. Any error text returned by
    // setTuning falls back to the standard tuning.
    tree.removeChild (tuningTree, nullptr);
    if (setTuning (tuningTree.getProperty (tuningScaleProperty).toString(),
                   tuningTree.getProperty (tuningKeyboardMappingProperty).toString()).isNotEmpty())
        setTuning ({}, {});

    {
        const juce::ScopedLock lock (presetIdentityLock);
        // A missing name or category keeps the current one; a missing or unreadable factory flag
        // reads as false.
        currentPresetName = tree.getProperty (presetNameProperty, currentPresetName).toString();
        currentPresetCategory = tree.getProperty (presetCategoryProperty, currentPresetCategory).toString();
        currentPresetIsFactory = FiniteValueReader::readFlag (tree.getProperty (presetIsFactoryProperty), false);
        currentPresetEntry = {};
    }

    presetIdentityRevision.fetch_add (1);

    // A missing or unreadable version counts as 1, so the renumbering below runs.
    const auto version = FiniteValueReader::readWhole (tree.getProperty (schemaVersionProperty), 1);

    // States from before MPE existed play without it.
    setMpeEnabled (FiniteValueReader::readFlag (tree.getProperty (mpeEnabledProperty), false));
    // Removed so the flag does not enter the parameter tree.
    tree.removeProperty (mpeEnabledProperty, nullptr);

    // Version-1 states number the matrix targets differently: renumber them,
    // and remember the slots whose target no longer exists.
    bool slotTargetRemoved[numMatrixSlots + 1] {};

    if (version <= 1)
    {
        // Slots are numbered from 1; index 0 of the per-slot arrays is unused.
        for (int slot = 1; slot <= numMatrixSlots; ++slot)
        {
            auto child = tree.getChildWithProperty (parameterIdProperty, matrixSlotParameterId (slot, "Target"));

            if (! child.isValid())
                continue;

            // The stored value is rounded half to even before conversion, so 2.5 becomes 2.
            const auto stored = vorlane::roundHalfEven ((float) (double) child.getProperty (parameterValueProperty));
            const auto converted = convertVersion1MatrixTarget (stored);
            slotTargetRemoved[slot] = converted.removed;
            // The converted number is written back whether or not the target was removed; a
            // removed target's slot is switched off after replaceState.
            child.setProperty (parameterValueProperty, (double) converted.target, nullptr);
        }

        // Marks the tree as converted, at the current version.
        tree.setProperty (schemaVersionProperty, matrixTargetSchemaVersion, nullptr);
    }

    auto isMissing = [&tree] (const juce::String& id)
    { return ! tree.getChildWithProperty (parameterIdProperty, id).isValid(); };

    // Missing entries are recorded before replaceState changes the tree.
    bool moduleSwitchMissing[std::size (moduleSwitchIds)] {};
    for (size_t i = 0; i < std::size (moduleSwitchIds); ++i)
        moduleSwitchMissing[i] = isMissing (moduleSwitchIds[i]);

    bool slotSwitchMissing[numMatrixSlots + 1] {};
    for (int slot = 1; slot <= numMatrixSlots; ++slot)
        slotSwitchMissing[slot] = isMissing (matrixSlotParameterId (slot, "Enabled"));

    parameters.replaceState (tree);

    // A parameter the state lacks has taken its default; its entry gets that
    // value now, as the tree writes only values that change, so that the next
    // save holds every parameter.
    for (auto child : parameters.state)
        if (! child.hasProperty (parameterValueProperty))
            if (auto* parameter = parameters.getParameter (child.getProperty (parameterIdProperty).toString()))
                child.setProperty (parameterValueProperty, parameter->convertFrom0to1 (parameter->getValue()), nullptr);

    // Source and envelope switches the state lacked are turned on, with the host notified.
    for (size_t i = 0; i < std::size (moduleSwitchIds); ++i)
        if (moduleSwitchMissing[i])
            setParameterNotifyingHost (moduleSwitchIds[i], 1.0f);

    // A slot saved without its switch is on when it routes something.
    for (int slot = 1; slot <= numMatrixSlots; ++slot)
    {
        if (! slotSwitchMissing[slot])
            continue;

        // Read after replaceState, so these are the restored values, rounded half to even.
        const auto source = vorlane::roundHalfEven (currentParameterValue (matrixSlotParameterId (slot, "Source"), 0.0f));
        const auto target = vorlane::roundHalfEven (currentParameterValue (matrixSlotParameterId (slot, "Target"), 0.0f));
        const auto amount = currentParameterValue (matrixSlotParameterId (slot, "Amount"), 0.0f);
        // The same routing test the matrix applies per block, without the switch.
        const auto routes = source > 0 && target > 0 && std::abs (amount) > 1.0e-6f;
        setParameterNotifyingHost (matrixSlotParameterId (slot, "Enabled"), routes ? 1.0f : 0.0f);
    }

    // Runs after the missing-switch pass, so a slot whose target was removed stays off even if
    // that pass turned it on.
    for (int slot = 1; slot <= numMatrixSlots; ++slot)
        if (slotTargetRemoved[slot])
            setParameterNotifyingHost (matrixSlotParameterId (slot, "Enabled"), 0.0f);

    // infinite and breathe are always off after a restore.
    setParameterNotifyingHost ("infinite", 0.0f);
    setParameterNotifyingHost ("breathe", 0.0f);

    // Undo in the window never reaches back past a state the host restored.
    clearUndoHistory();
}

juce::String VorlaneMervaAudioProcessor::setTuning (const juce::String& scaleText, const juce::String& keyboardMappingText)
{
    // On a parse failure, the error comes back as text and the current tuning is left unchanged.
    const auto loaded = ScalaTuning::load (scaleText.toStdString(), keyboardMappingText.toStdString());
    if (! loaded.value.has_value())
        return juce::String::fromUTF8 (loaded.error.c_str());

    {
        const juce::ScopedLock lock (tuningLock);
        // The texts and the parsed description are stored together under the lock.
        tuningTexts = { scaleText, keyboardMappingText, juce::String::fromUTF8 (loaded.value->description.c_str()) };
    }

    // The table is published before the revision rises, so anyone reacting to the revision finds
    // the new tuning in place.
    tuningExchange.publish (loaded.value->table);
    tuningRevision.fetch_add (1);
    return {};
}

VorlaneMervaAudioProcessor::TuningTexts VorlaneMervaAudioProcessor::getTuning() const
{
    const juce::ScopedLock lock (tuningLock);
    return tuningTexts;
}

void VorlaneMervaAudioProcessor::removeUnreadableParameterValues (juce::ValueTree& tree)
{
    // A value that is not a finite number counts as missing: never clamped into
    // a sound, never saved again. Readable values are stored as numbers.
    constexpr auto largest = (double) std::numeric_limits<float>::max();

    // Walks backwards, so removing child i never shifts a child not yet visited.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);

        if (! child.hasProperty (parameterValueProperty))
            continue;

        // Finite values are clamped to the float range, so 1e300 becomes the largest float and
        // stays finite once converted.
        if (const auto value = FiniteValueReader::readNumber (child.getProperty (parameterValueProperty)))
            child.setProperty (parameterValueProperty, juce::jlimit (-largest, largest, *value), nullptr);
        else
            tree.removeChild (i, nullptr);
    }
}

void VorlaneMervaAudioProcessor::setMpeEnabled (bool shouldBeEnabled) noexcept
{
    // The requested value is stored before the pending flag, and processBlock reads the flag
    // before the value.
    mpeRequested.store (shouldBeEnabled);
    mpeChangePending.store (true);
}

bool VorlaneMervaAudioProcessor::isMpeEnabled() const noexcept
{
    // While a change is pending, the request is reported; otherwise it is the state the last block
    // published.
    return mpeChangePending.load() ? mpeRequested.load() : mpeActive.load();
}

void VorlaneMervaAudioProcessor::setParameterNotifyingHost (const juce::String& parameterId, float plainValue)
{
    // Unknown IDs are ignored; the plain value is converted to the normalised range before it is
    // set.
    if (auto* parameter = parameters.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

float VorlaneMervaAudioProcessor::currentParameterValue (const juce::String& parameterId, float fallback) const
{
    // The raw value is in plain units; an unknown ID gives the fallback.
    if (const auto* raw = parameters.getRawParameterValue (parameterId))
        return raw->load();

    return fallback;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlaneMervaAudioProcessor();
}
