#pragma once

#include "../effects/DovikFxEngine.h"
#include "../engine/TuningExchange.h"
#include "../engine/VorlaneEngine.h"
#include "../modulation/VorlaneModulationEngine.h"
#include "../modulation/VorlaneModulationTargets.h"
#include "../presets/FavouritePresetStore.h"
#include "../presets/PresetData.h"
#include "../presets/PresetList.h"
#include "../presets/UserPresetLibrary.h"
#include "VorlaneParameterReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

// The host-facing instrument: owns the parameter set, the voice engine, the
// modulation state and the effects chain, and produces one stereo block per
// audio callback.
class VorlaneMervaAudioProcessor : public juce::AudioProcessor
{
public:
    using PresetData = ::PresetData;

    VorlaneMervaAudioProcessor();
    ~VorlaneMervaAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static const juce::StringArray& getMatrixTargetNames();

    //==========================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Vorlane Merva"; }
    bool acceptsMidi() const override { return true; }
    bool supportsMPE() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 100.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==========================================================================
    // The parameter's plain value with this block's modulation offset applied,
    // or `fallback` when no parameter has this ID. The audio thread uses the
    // reader's kept handles instead of looking IDs up.
    float readModulatedParameter (const juce::String& parameterId, float fallback) const;

    // The engine record of the current parameter values and modulation
    // offsets, as one audio block reads it.
    VorlaneEngineParameters makeEngineParameters() const noexcept;

    // Runs the modulation sources over the block and turns the matrix slots
    // into this block's per-target offsets.
    void updateModulationFrame (int numSamples, const juce::MidiBuffer& midiMessages) noexcept;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }

    //==========================================================================
    // The window's undo history (message thread). The parameter tree records
    // every parameter change; a gesture in the window starts a new step, and
    // so does each preset applied (a choice, RESET, INSPIRE, EVOLVE, a file),
    // which also takes the preset's identity with it. A host restoring a state
    // clears the history.
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    // Undoes or redoes one step; false when there is none.
    bool undoEdit();
    bool redoEdit();

    // Makes everything `edit` changes one step of the history.
    void performAsOneUndoStep (const std::function<void()>& edit);
    const VorlaneEngine& getEngine() const noexcept { return engine; }

    // Fixes the engine's random draws (seat phases, detunes, noise) so that a
    // render can be repeated exactly. Call before rendering, not while playing.
    void setEngineRandomSeed (juce::int64 seed) noexcept { engine.setRandomSeed (seed); }

    // Whether inaudible release tails end early and silent effects sleep (on
    // by default). Off, everything runs on every sample: the measure that the
    // skipping changes nothing audible. Call before rendering.
    void setSkipsSilence (bool shouldSkip) noexcept
    {
        engine.setEndsInaudibleVoices (shouldSkip);
        effects.setSleepsWhenSilent (shouldSkip);
    }
    double getProcessorSampleRate() const noexcept { return processorSampleRate; }

    // The per-target offsets of the last block, published for display.
    float getDisplayedModulationOffset (int targetIndex) const noexcept;

    // The sources' last values for display, in this order: the three LFO
    // phases, the two random values, the four motion-envelope values, their
    // four stages and their four progress values.
    static constexpr int numModulationDisplayValues = 17;
    float getModulationDisplayValue (int index) const noexcept;

    // MPE (lower zone), off by default. Set here (any thread; the next audio
    // block takes it) or by the MPE Configuration Message in the MIDI; stored
    // in the host state, and what the host state holds is what plays now.
    void setMpeEnabled (bool shouldBeEnabled) noexcept;
    bool isMpeEnabled() const noexcept;

    // The smoothed performance sources, 0..1.
    float getModWheel() const noexcept { return modWheelSmoothed; }
    float getAftertouch() const noexcept { return aftertouchSmoothed; }

    //==========================================================================
    // Presets (message thread).

    // Makes the record the current sound: its name and category become the
    // current preset's identity and every field is written to its parameter.
    void applyPresetData (const PresetData& preset);

    // The current sound as a record, named after the current preset.
    PresetData captureCurrentPresetData() const;

    // Adds the six standard mod wheel and aftertouch routes in free slots.
    static void addDefaultPerformanceExpressionRoutes (PresetData& preset);

    juce::ValueTree presetToValueTree (const PresetData& preset) const;
    PresetData presetFromValueTree (const juce::ValueTree& tree) const;

    // INSPIRE: a new random sound made from the current one. EVOLVE: the
    // current sound nudged. Neither applies the record; the caller does.
    // Each result is numbered within this instance's life ("Inspired Vorlane
    // 2"), so that generated sounds can be told apart.
    PresetData createRandomVorlanePreset();
    PresetData evolveCurrentVorlanePreset();

    // Rebuilds the 32-entry factory bank.
    void initialiseFactoryPresets();

    // Preset names of a bank category, or of "All Sounds", "User" or
    // "Favourites": the factory entries first, then the user presets.
    juce::StringArray getFactoryPresetNames (const juce::String& category) const;

    // Index of the first factory entry with this name; then the number of
    // factory entries plus the index of a user preset with it; else -1.
    int findFactoryPresetIndex (const juce::String& name, const juce::String& category) const;

    const std::vector<PresetData>& getFactoryPresets() const noexcept { return factoryPresets; }

    // The user presets: the presets folder's files (read at construction and
    // at each rescan) and the presets loaded from elsewhere.
    const std::vector<UserPresetLibrary::Entry>& getUserPresets() const noexcept { return userPresets.getEntries(); }
    const UserPresetLibrary& getUserPresetLibrary() const noexcept { return userPresets; }
    void addUserPreset (const PresetData& preset) { userPresets.add (preset); }

    // The record now in `file` becomes that file's user preset, replacing its
    // entry when it is listed; returns the entry's list item.
    PresetList::Item storeUserPreset (const PresetData& preset, const juce::File& file);

    // Reads the presets folder and the favourites file again (another
    // instance, or the user, may have changed them).
    void rescanUserPresets();

    // The list a category shows (see PresetList), or every preset.
    PresetList getPresetList (const juce::String& category = PresetList::allSounds) const;

    // Applies a list item's record, makes it the current entry and sets
    // whether the current preset is a factory one. False, changing nothing,
    // when the item's preset is no longer there.
    bool applyPresetListItem (const PresetList::Item& item);

    // The list item the current sound was applied from; an invalid item after
    // anything else set the sound (a generator, a host state, a rename).
    PresetList::Item getCurrentPresetEntry() const;

    // Favourites are shared by every instance through their settings file.
    const juce::StringArray& getFavouritePresetNames() const noexcept { return favourites.getNames(); }
    void setFavourite (const juce::String& presetName, bool isFavourite);

    // Counts changes of the current preset's identity (a preset applied, a
    // host state restored, the program renamed), so that an open window can
    // tell when to show another preset.
    juce::uint32 getPresetIdentityRevision() const noexcept { return presetIdentityRevision.load(); }

    // Which preset the current sound is, as the host state and the window see it.
    struct PresetIdentity
    {
        juce::String name;
        juce::String category;
        bool isFactory = true;
        PresetList::Item entry;  // the list entry it came from, if any
    };
    PresetIdentity getPresetIdentity() const;
    void setPresetIdentity (const PresetIdentity& identity);

    juce::String getCurrentPresetName() const;
    juce::String getCurrentPresetCategory() const;
    bool isCurrentPresetFactory() const;
    void setCurrentPresetIsFactory (bool isFactory);

    //==========================================================================
    // Tuning (message thread): a Scala scale and keyboard mapping, kept as
    // their file texts so that a project carries them to another machine.
    // Either text may be empty for its default (twelve-tone equal; the linear
    // mapping on middle C). Returns what is wrong with the texts, changing
    // nothing, or an empty string once the new tuning plays.
    juce::String setTuning (const juce::String& scaleText, const juce::String& keyboardMappingText);

    struct TuningTexts
    {
        juce::String scale, keyboardMapping;
        juce::String description;  // the scale's own, empty without a scale
    };
    TuningTexts getTuning() const;

    // Counts tuning changes, so that an open window can tell when to update.
    juce::uint32 getTuningRevision() const noexcept { return tuningRevision.load(); }

    // Set by the editor's PANIC and RESET; the next audio block is silent and
    // starts from a clean engine, modulation and effects state.
    std::atomic<bool> engineResetPending { false };

private:
    // JUCE's LV2 client passes a parameter's value to its host only when the
    // value changes after the client is attached; the start sound is applied
    // before that, so every value is announced once, at the first prepare.
    void announceParameterValuesToLv2Host();
    bool parameterValuesAnnounced = false;

    void clearModulationState() noexcept;
    void trackPerformanceInputs (int numSamples, const juce::MidiBuffer& midiMessages) noexcept;
    void updateMatrixOffsets (const VorlaneModulationParameters& settings) noexcept;
    void setParameterNotifyingHost (const juce::String& parameterId, float plainValue);
    static void removeUnreadableParameterValues (juce::ValueTree& stateTree);
    float currentParameterValue (const juce::String& parameterId, float fallback) const;

    // The tree takes parameter changes on a timer; this takes those pending
    // now, so that they land in the step they belong to.
    void commitPendingParameterChanges();
    juce::ValueTree makeParameterTreeFromValues() const;
    void clearUndoHistory();

    // Declared before the parameter tree, which keeps a pointer to it.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;

    std::vector<PresetData> factoryPresets;
    UserPresetLibrary userPresets { UserPresetLibrary::getDefaultFolder() };
    FavouritePresetStore favourites { FavouritePresetStore::getDefaultFile() };
    int numInspired = 0;
    int numEvolved = 0;

    // Identity of the current sound. The host may ask for the state on any
    // thread, so the three values are guarded together.
    juce::CriticalSection presetIdentityLock;
    juce::String currentPresetName { "Aurelium Thread" };
    juce::String currentPresetCategory { "Luminous Filaments" };
    bool currentPresetIsFactory = true;
    PresetList::Item currentPresetEntry;
    std::atomic<juce::uint32> presetIdentityRevision { 0 };

    VorlaneEngine engine;
    // A request for the audio thread, and what it last played with.
    std::atomic<bool> mpeRequested { false };
    std::atomic<bool> mpeChangePending { false };
    std::atomic<bool> mpeActive { false };

    // The tuning's texts for the host state, and its table for the audio thread.
    juce::CriticalSection tuningLock;
    TuningTexts tuningTexts;
    std::atomic<juce::uint32> tuningRevision { 0 };
    TuningExchange tuningExchange;

    // Modulation state: the sources, the performance values, the per-target
    // offsets of this block and their copies for display.
    VorlaneModulationEngine modulation;
    float modWheelTarget = 0.0f;
    float modWheelSmoothed = 0.0f;
    float aftertouchTarget = 0.0f;
    float aftertouchSmoothed = 0.0f;
    VorlaneParameterReader::ModulationOffsets modulationOffsets {};
    std::array<std::atomic<float>, numMatrixTargets> displayedModulationOffsets {};
    std::array<std::atomic<float>, numModulationDisplayValues> modulationDisplayValues {};

    DovikFxEngine effects;
    double processorSampleRate = 44100.0;

    VorlaneParameterReader reader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaneMervaAudioProcessor)
};
