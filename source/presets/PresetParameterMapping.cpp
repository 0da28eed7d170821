/*
 * Moves sounds between preset records and the parameter tree. apply writes every value as a
 * host-notified gesture, and capture reads the raw plain values back. Both handle the same groups
 * in the same order: sound fields, the matrix slots, core fields and effect fields. addRoute fills
 * the first free matrix slot, and the standard table uses it to add the six controller routes.
 */
#include "PresetParameterMapping.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "../engine/VorlaneDspMath.h"
#include "PresetFields.h"

namespace
{
// Matrix source numbers used by the standard routes below.
constexpr int modWheelSource = 10;
constexpr int aftertouchSource = 11;

struct StandardRoute
{
    int source;
    const char* target;
    float amount;
};

// Every factory and generated sound answers the mod wheel and aftertouch.
constexpr StandardRoute standardRoutes[] = {
    { modWheelSource, "mainBrightness", 1.0f },
    { modWheelSource, "mainAir", 0.82f },
    { modWheelSource, "gestureHarmonicExcitation", 0.72f },
    { aftertouchSource, "mainDynamics", 1.0f },
    { aftertouchSource, "gestureBowPressure", 0.86f },
    { aftertouchSource, "gestureSwellDepth", 0.70f },
};
} // namespace

// An unknown ID is skipped without notice. The plain value is converted through the parameter's
// own range, and the begin and end calls make each write a single edit for the host.
void PresetParameterMapping::writeParameter (juce::AudioProcessorValueTreeState& parameters, const juce::String& id,
                                             float plainValue)
{
    auto* parameter = parameters.getParameter (id);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    parameter->endChangeGesture();
}

void PresetParameterMapping::apply (const PresetData& preset, juce::AudioProcessorValueTreeState& parameters)
{
    // Both are set to 0 before any of the preset's own values are written.
    writeParameter (parameters, "infinite", 0.0f);
    writeParameter (parameters, "breathe", 0.0f);

    for (const auto& field : getPresetSoundFields())
        writeParameter (parameters, field.parameterId, field.get (preset));

    for (int i = 0; i < PresetData::numMatrixSlots; ++i)
    {
        const auto slot = i + 1;
        const auto index = (size_t) i;
        writeParameter (parameters, matrixSlotParameterId (slot, "Enabled"), preset.matrixEnabled[index] ? 1.0f : 0.0f);
        // Source and target are clamped into the valid index range, and amount into -1..1. An
        // out-of-range index in a record therefore lands on the nearest valid choice.
        writeParameter (parameters, matrixSlotParameterId (slot, "Source"), (float) juce::jlimit (0, lastMatrixSource, preset.matrixSource[index]));
        writeParameter (parameters, matrixSlotParameterId (slot, "Target"), (float) juce::jlimit (0, lastMatrixTarget, preset.matrixTarget[index]));
        writeParameter (parameters, matrixSlotParameterId (slot, "Amount"), juce::jlimit (-1.0f, 1.0f, preset.matrixAmount[index]));
    }

    for (const auto& field : getPresetCoreFields())
        writeParameter (parameters, field.parameterId, field.get (preset));

    for (const auto& field : getPresetEffectFields())
        writeParameter (parameters, field.parameterId, field.get (preset));
}

PresetData PresetParameterMapping::capture (const juce::AudioProcessorValueTreeState& parameters)
{
    PresetData preset;

    // A field whose parameter is missing keeps the default value from PresetData.
    auto captureFields = [&] (PresetFieldList fields)
    {
        for (const auto& field : fields)
            if (const auto* raw = parameters.getRawParameterValue (field.parameterId))
                field.set (preset, raw->load());
    };

    captureFields (getPresetSoundFields());

    for (int i = 0; i < PresetData::numMatrixSlots; ++i)
    {
        const auto slot = i + 1;
        const auto index = (size_t) i;
        const auto* enabled = parameters.getRawParameterValue (matrixSlotParameterId (slot, "Enabled"));
        const auto* source = parameters.getRawParameterValue (matrixSlotParameterId (slot, "Source"));
        const auto* target = parameters.getRawParameterValue (matrixSlotParameterId (slot, "Target"));
        const auto* amount = parameters.getRawParameterValue (matrixSlotParameterId (slot, "Amount"));

        // A slot whose parameters are missing reads as empty.
        preset.matrixEnabled[index] = enabled != nullptr && enabled->load() >= 0.5f;
        // Choice values are stored as floats, so they are rounded to the nearest index, with ties
        // going to the even one (2.5 gives 2).
        preset.matrixSource[index] = source != nullptr ? vorlane::roundHalfEven (source->load()) : 0;
        preset.matrixTarget[index] = target != nullptr ? vorlane::roundHalfEven (target->load()) : 0;
        // A NaN or infinite amount is stored as 0.
        preset.matrixAmount[index] = amount != nullptr && std::isfinite (amount->load()) ? amount->load() : 0.0f;
    }

    captureFields (getPresetCoreFields());
    captureFields (getPresetEffectFields());
    return preset;
}

bool PresetParameterMapping::addRoute (PresetData& preset, int source, const char* targetParameterId, float amount)
{
    // An index below 1 means the ID is not a known target, so nothing is added.
    const auto target = findMatrixTargetIndex (targetParameterId);
    if (target < 1)
        return false;

    for (size_t i = 0; i < (size_t) PresetData::numMatrixSlots; ++i)
    {
        // A slot is free unless it is enabled and has both a source and a target above 0. An
        // enabled slot with source 0 can therefore be overwritten.
        const auto inUse = preset.matrixEnabled[i] && preset.matrixSource[i] > 0 && preset.matrixTarget[i] > 0;
        if (inUse)
            continue;

        preset.matrixEnabled[i] = true;
        preset.matrixSource[i] = source;
        preset.matrixTarget[i] = target;
        preset.matrixAmount[i] = juce::jlimit (-1.0f, 1.0f, amount);
        return true;
    }

    // Every slot is in use, so the route is dropped.
    return false;
}

// Results are ignored, and routes are added in table order. If only two slots are free, just the
// first two mod wheel routes go in. Existing routes are not checked, so a second call adds the
// same six again.
void PresetParameterMapping::addDefaultPerformanceExpressionRoutes (PresetData& preset)
{
    for (const auto& route : standardRoutes)
        addRoute (preset, route.source, route.target, route.amount);
}
