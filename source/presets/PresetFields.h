#pragma once

#include "PresetData.h"

// How one field of a preset record maps to a host parameter.
struct PresetField
{
    enum class Type
    {
        real,   // float, stored as read
        whole,  // int, the nearest integer with halves to even
        flag    // bool, on at 0.5 or more
    };

    const char* name;         // the record's name, also the property name in preset files
    const char* parameterId;  // the host parameter it is applied to and captured from
    Type type;
    float PresetData::*real;
    int PresetData::*whole;
    bool PresetData::*flag;

    // The field as a parameter value (booleans 0 or 1).
    float get (const PresetData& preset) const noexcept;

    // Stores a parameter value in the field, converted to the field's type.
    void set (PresetData& preset, float value) const noexcept;
};

// A fixed run of fields.
struct PresetFieldList
{
    const PresetField* first;
    const PresetField* last;

    const PresetField* begin() const noexcept { return first; }
    const PresetField* end() const noexcept { return last; }
};

// The fields in declaration order, in their three groups: the sound
// (`mainGesture` through `modEnv4Velocity`), the effects (under their record
// names) and the core block (`waveType` through `engine3Mode`). The matrix
// arrays are handled apart.
PresetFieldList getPresetSoundFields() noexcept;
PresetFieldList getPresetEffectFields() noexcept;
PresetFieldList getPresetCoreFields() noexcept;

// The field with this record name, or nullptr.
const PresetField* findPresetField (const juce::String& name) noexcept;

// Parameter IDs of the four parameters of matrix slot 1..12.
juce::String matrixSlotParameterId (int slot, const char* part);
