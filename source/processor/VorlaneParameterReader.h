#pragma once

#include "../effects/DovikFxParameters.h"
#include "../engine/VorlaneEngineParameters.h"
#include "../modulation/VorlaneModulationParameters.h"
#include "../modulation/VorlaneModulationTargets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

// Reads parameter values for the audio thread. Every parameter the audio path
// needs is looked up by ID once, at construction; a block then reads the
// atomic raw values through the kept pointers and adds the block's matrix
// offset in the parameter's own normalised range. Nothing here allocates or
// locks after construction.
class VorlaneParameterReader
{
public:
    using ModulationOffsets = std::array<float, numMatrixTargets>;

    // A parameter looked up once: its raw value, its range and the first
    // modulation target that names it (-1 for none).
    struct Handle
    {
        std::atomic<float>* raw = nullptr;
        juce::RangedAudioParameter* parameter = nullptr;
        int targetIndex = -1;
    };

    VorlaneParameterReader (juce::AudioProcessorValueTreeState& state, const ModulationOffsets& offsets);

    Handle lookup (const juce::String& parameterId) const;

    // The raw plain value, or `fallback` when the parameter does not exist.
    float readRaw (const Handle& handle, float fallback) const noexcept;

    // The plain value with this block's matrix offset applied, not snapped to
    // the parameter's interval; `fallback` when the parameter does not exist.
    float readModulated (const Handle& handle, float fallback) const noexcept;

    // Fills the engine record in record order (macro block first).
    void readEngineParameters (VorlaneEngineParameters& record) const noexcept;

    // Fills the effects record: switches and types raw, settings modulated.
    void readFxParameters (DovikFxParameters& fx, int performanceMode) const noexcept;

    // Output level: raw `output` on a dB law, -24..+9 dB, as a linear gain.
    float readOutputGain() const noexcept;

    // The modulation sources' settings: switches and shapes raw, the rest
    // modulated (with the offsets of the previous block).
    void readModulationParameters (VorlaneModulationParameters& settings) const noexcept;

    // One matrix slot (0..11), read raw; a missing parameter reads as off, 0 or 0.
    struct MatrixSlot
    {
        bool enabled = false;
        int source = 0;
        int target = 0;
        float amount = 0.0f;
    };

    MatrixSlot readMatrixSlot (int slotIndex) const noexcept;

private:
    struct FieldHandle
    {
        Handle handle;
        float fallback;
    };

    juce::AudioProcessorValueTreeState& state;
    const ModulationOffsets& offsets;

    std::vector<FieldHandle> macroHandles;
    std::vector<FieldHandle> engineHandles;
    std::vector<FieldHandle> fxHandles;
    Handle outputHandle;

    // Modulation sources: a switch, then the settings in the record's order.
    struct SourceHandles
    {
        Handle enabled;
        std::vector<FieldHandle> settings;
        Handle shape;  // LFOs only
    };

    Handle bypassHandle;
    std::array<SourceHandles, 3> lfoHandles;
    std::array<SourceHandles, 2> randomHandles;
    std::array<SourceHandles, 4> envelopeHandles;

    struct SlotHandles
    {
        Handle enabled, source, target, amount;
    };

    std::array<SlotHandles, numMatrixSlots> slotHandles;
};
