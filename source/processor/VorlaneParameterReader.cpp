/*
 * Reads the current parameter values into the engine, effects and modulation records that the DSP
 * code uses, and adds modulation offsets where a parameter is a matrix target. The constructor
 * resolves each ID once into a Handle, which holds the raw atomic, the parameter object and the
 * target index. Handle vectors are built in the same order as the constant field tables, so index
 * i in a table and in its handle vector names the same parameter. readRaw returns the stored value
 * or a fallback, and readModulated shifts that value by the referenced offsets array in normalised
 * space.
 */
#include "VorlaneParameterReader.h"

#include "../engine/VorlaneDspMath.h"
#include "VorlaneParameterTable.h"

#include <iterator>

using vorlane::clamp01;
using vorlane::roundHalfEven;

namespace
{
using Record = VorlaneEngineParameters;

// How a parameter value lands in its record field.
struct EngineField
{
    // The parameter ID, looked up only once, in the constructor.
    const char* id;
    // The value used when the parameter is missing or its stored value is not finite.
    float fallback;
    float Record::*value = nullptr;   // stored as read
    bool Record::*flag = nullptr;     // on at 0.5 or more
    int Record::*rounded = nullptr;   // nearest integer, halves to even
};

// Each factory sets exactly one of the three member pointers, and readEngineParameters tests them
// in the order value, flag, rounded.
constexpr EngineField value (const char* id, float fallback, float Record::*field) { return { id, fallback, field, nullptr, nullptr }; }
constexpr EngineField flag (const char* id, float fallback, bool Record::*field) { return { id, fallback, nullptr, field, nullptr }; }
constexpr EngineField rounded (const char* id, float fallback, int Record::*field) { return { id, fallback, nullptr, nullptr, field }; }

// The macro block reads these first, all before any mapping.
constexpr std::pair<const char*, float> macroFields[] = {
    { "mainGesture", 0.0f }, { "mainEnsembleCore", 3.0f }, { "mainField", 0.0f },
    { "mainDynamics", 0.58f }, { "mainDensity", 0.66f }, { "mainSpread", 0.72f }, { "mainTension", 0.38f },
    { "mainBrightness", 0.62f }, { "mainAir", 0.48f }, { "mainAttack", 0.28f }, { "mainRelease", 0.62f }
};

// The enumerators must stay in the same order as macroFields, because readEngineParameters indexes
// the macro array with them; release, for example, is index 10, the last entry.
enum MacroIndex { gesture, core, field, dynamics, density, spread, tension, brightness, air, attack, release };

// The direct reads after the macro block, in record order, with their fallbacks.
// clang-format off
constexpr EngineField engineFields[] = {
    value ("ensembleSectionSize", 0.66f, &Record::ensembleSectionSize),
    value ("ensembleLowSection", 0.55f, &Record::ensembleLowSection),
    value ("ensembleMidSection", 0.72f, &Record::ensembleMidSection),
    value ("ensembleHighSection", 0.48f, &Record::ensembleHighSection),
    value ("ensembleRegisterSpread", 0.45f, &Record::ensembleRegisterSpread),
    value ("ensembleOctaveDistribution", 0.0f, &Record::ensembleOctaveDistribution),
    value ("ensembleTimingDivergence", 0.0f, &Record::ensembleTimingDivergence),
    value ("ensembleBowVariation", 0.0f, &Record::ensembleBowVariation),
    value ("ensembleToneVariation", 0.0f, &Record::ensembleToneVariation),
    value ("ensemblePhaseDivergence", 1.0f, &Record::ensemblePhaseDivergence),
    value ("ensembleResonanceVariation", 0.0f, &Record::ensembleResonanceVariation),
    value ("ensembleControlledDetune", 0.34f, &Record::ensembleControlledDetune),
    value ("ensembleSectionWidth", 0.72f, &Record::ensembleSectionWidth),
    value ("ensemblePlayerSpread", 0.66f, &Record::ensemblePlayerSpread),
    value ("ensembleCenterWeight", 0.0f, &Record::ensembleCenterWeight),
    value ("ensembleNearFarBalance", 0.5f, &Record::ensembleNearFarBalance),
    value ("ensembleStereoDepth", 0.42f, &Record::ensembleStereoDepth),
    value ("ensembleSeatRandomness", 0.0f, &Record::ensembleSeatRandomness),
    value ("ensembleCohesion", 0.72f, &Record::ensembleCohesion),
    value ("ensembleLayer1Mix", 0.82f, &Record::ensembleLayer1Mix),
    value ("ensembleLayer2Mix", 0.48f, &Record::ensembleLayer2Mix),
    value ("ensembleLayer3Mix", 0.22f, &Record::ensembleLayer3Mix),
    value ("ensembleSectionMotion", 0.22f, &Record::ensembleSectionMotion),
    value ("ensembleSectionWeight", 0.58f, &Record::ensembleSectionWeight),

    value ("gestureBowPressure", 0.34f, &Record::gestureBowPressure),
    value ("gestureBowSpeed", 0.5f, &Record::gestureBowSpeed),
    value ("gestureContactPosition", 0.5f, &Record::gestureContactPosition),
    value ("gestureRosin", 0.35f, &Record::gestureRosin),
    value ("gestureFriction", 0.2f, &Record::gestureFriction),
    value ("gestureBowNoise", 0.0f, &Record::gestureBowNoise),
    value ("gestureAttackTransient", 0.35f, &Record::gestureAttackTransient),
    value ("gestureBloomTime", 0.45f, &Record::gestureBloomTime),
    value ("gestureSwellDepth", 0.0f, &Record::gestureSwellDepth),
    value ("gestureTremoloRate", 0.5f, &Record::gestureTremoloRate),
    value ("gestureTremoloDepth", 0.5f, &Record::gestureTremoloDepth),
    value ("gesturePulseShape", 0.5f, &Record::gesturePulseShape),
    value ("gestureScrape", 0.0f, &Record::gestureScrape),
    value ("gestureHarmonicExcitation", 0.5f, &Record::gestureHarmonicExcitation),
    value ("gestureEdge", 0.5f, &Record::gestureEdge),
    value ("gestureGrain", 0.0f, &Record::gestureGrain),
    value ("gestureBodySend", 0.5f, &Record::gestureBodySend),
    value ("gestureDamping", 0.5f, &Record::gestureDamping),
    value ("gestureRetrigger", 0.5f, &Record::gestureRetrigger),
    value ("gestureHumanize", 0.0f, &Record::gestureHumanize),
    value ("gestureWeight", 0.5f, &Record::gestureWeight),
    value ("gestureWidth", 0.5f, &Record::gestureWidth),
    value ("gestureMotion", 0.5f, &Record::gestureMotion),
    value ("gestureVelocity", 0.5f, &Record::gestureVelocity),

    value ("shapeFundamental", 0.5f, &Record::shapeFundamental),
    value ("shapeEvenHarmonics", 0.5f, &Record::shapeEvenHarmonics),
    value ("shapeOddHarmonics", 0.5f, &Record::shapeOddHarmonics),
    value ("shapeSpectralTilt", 0.5f, &Record::shapeSpectralTilt),
    value ("shapeInharmonicity", 0.0f, &Record::shapeInharmonicity),
    value ("shapeHarmonicFocus", 0.5f, &Record::shapeHarmonicFocus),
    value ("shapeLowBody", 0.5f, &Record::shapeLowBody),
    value ("shapeMidBody", 0.5f, &Record::shapeMidBody),
    value ("shapeHighBody", 0.5f, &Record::shapeHighBody),
    value ("shapeBodyWeight", 0.5f, &Record::shapeBodyWeight),
    value ("shapeCavity", 0.0f, &Record::shapeCavity),
    value ("shapeBodyDensity", 0.5f, &Record::shapeBodyDensity),
    value ("shapeWood", 0.0f, &Record::shapeWood),
    value ("shapeGlass", 0.0f, &Record::shapeGlass),
    value ("shapeMetal", 0.0f, &Record::shapeMetal),
    value ("shapeCrystal", 0.0f, &Record::shapeCrystal),
    value ("shapeGrain", 0.0f, &Record::shapeGrain),
    value ("shapeEdge", 0.5f, &Record::shapeEdge),
    value ("shapeAirLayer", 0.5f, &Record::shapeAirLayer),
    value ("shapeShimmer", 0.0f, &Record::shapeShimmer),
    value ("shapeBreath", 0.0f, &Record::shapeBreath),
    value ("shapeFrost", 0.0f, &Record::shapeFrost),
    value ("shapeDamping", 0.5f, &Record::shapeDamping),
    value ("shapeDrive", 0.0f, &Record::shapeDrive),

    value ("envAmpDecay", 0.0f, &Record::envAmpDecay),
    value ("envAmpSustain", 1.0f, &Record::envAmpSustain),
    value ("envAmpCurve", 0.5f, &Record::envAmpCurve),
    value ("envAmpVelocity", 0.5f, &Record::envAmpVelocity),
    value ("envGestureAttack", 0.08f, &Record::envGestureAttack),
    value ("envGestureDecay", 0.22f, &Record::envGestureDecay),
    value ("envGestureSustain", 0.72f, &Record::envGestureSustain),
    value ("envGestureRelease", 0.3f, &Record::envGestureRelease),
    value ("envGestureAmount", 0.0f, &Record::envGestureAmount),
    value ("envGestureVelocity", 0.5f, &Record::envGestureVelocity),
    value ("envBodyAttack", 0.18f, &Record::envBodyAttack),
    value ("envBodyDecay", 0.38f, &Record::envBodyDecay),
    value ("envBodySustain", 0.78f, &Record::envBodySustain),
    value ("envBodyRelease", 0.58f, &Record::envBodyRelease),
    value ("envBodyAmount", 0.0f, &Record::envBodyAmount),
    value ("envBodyVelocity", 0.5f, &Record::envBodyVelocity),
    value ("envSpectralAttack", 0.1f, &Record::envSpectralAttack),
    value ("envSpectralDecay", 0.3f, &Record::envSpectralDecay),
    value ("envSpectralSustain", 0.68f, &Record::envSpectralSustain),
    value ("envSpectralRelease", 0.42f, &Record::envSpectralRelease),
    value ("envSpectralAmount", 0.0f, &Record::envSpectralAmount),
    value ("envSpectralVelocity", 0.5f, &Record::envSpectralVelocity),

    flag ("filter1Enabled", 0.0f, &Record::filter1Enabled),
    flag ("filter2Enabled", 0.0f, &Record::filter2Enabled),
    rounded ("filterRouting", 0.0f, &Record::filterRouting),
    rounded ("filter1Model", 0.0f, &Record::filter1Model),
    rounded ("filter1Mode", 0.0f, &Record::filter1Mode),
    rounded ("filter1Slope", 0.0f, &Record::filter1Slope),
    value ("filter1Cutoff", 10000.0f, &Record::filter1Cutoff),
    value ("filter1Resonance", 0.12f, &Record::filter1Resonance),
    value ("filter1Drive", 0.05f, &Record::filter1Drive),
    value ("filter1KeyTrack", 0.25f, &Record::filter1KeyTrack),
    value ("filter1EnvAmount", 0.0f, &Record::filter1EnvAmount),
    value ("filter1Velocity", 0.2f, &Record::filter1Velocity),
    rounded ("filter2Model", 0.0f, &Record::filter2Model),
    rounded ("filter2Mode", 0.0f, &Record::filter2Mode),
    rounded ("filter2Slope", 0.0f, &Record::filter2Slope),
    value ("filter2Cutoff", 6500.0f, &Record::filter2Cutoff),
    value ("filter2Resonance", 0.08f, &Record::filter2Resonance),
    value ("filter2Drive", 0.0f, &Record::filter2Drive),
    value ("filter2KeyTrack", 0.15f, &Record::filter2KeyTrack),
    value ("filter2EnvAmount", 0.0f, &Record::filter2EnvAmount),
    value ("filterBalance", 0.35f, &Record::filterBalance),
    value ("filterEnvAttack", 0.05f, &Record::filterEnvAttack),
    value ("filterEnvDecay", 0.6f, &Record::filterEnvDecay),
    value ("filterEnvSustain", 0.72f, &Record::filterEnvSustain),
    value ("filterEnvRelease", 2.0f, &Record::filterEnvRelease),
    value ("filterEnvCurve", 0.5f, &Record::filterEnvCurve),
    value ("filterEnvVelocity", 0.25f, &Record::filterEnvVelocity),
    value ("filterFormantShift", 0.0f, &Record::filterFormantShift),
    value ("filterAirDamping", 0.0f, &Record::filterAirDamping),
    value ("filterLowFocus", 0.0f, &Record::filterLowFocus),
    value ("filterHarmonicTracking", 0.0f, &Record::filterHarmonicTracking),
    value ("filterStereo", 0.0f, &Record::filterStereo),
    value ("filterMotion", 0.0f, &Record::filterMotion),

    rounded ("performanceMode", 1.0f, &Record::performanceMode),
};
// clang-format on

// The effects fields. Switches and types are raw; the rest modulated.
using Fx = DovikFxParameters;

// Works like EngineField but for the effects record, and here the pointer that is set also decides
// whether the value gets modulated.
struct FxField
{
    const char* id;
    float fallback;
    float Fx::*value = nullptr;
    bool Fx::*toggle = nullptr;
    int Fx::*type = nullptr;
};

// Each factory sets exactly one member pointer, which readFxParameters tests in the order value,
// toggle, type.
constexpr FxField fxValue (const char* id, float fallback, float Fx::*field) { return { id, fallback, field, nullptr, nullptr }; }
constexpr FxField fxToggle (const char* id, float fallback, bool Fx::*field) { return { id, fallback, nullptr, field, nullptr }; }
constexpr FxField fxType (const char* id, float fallback, int Fx::*field) { return { id, fallback, nullptr, nullptr, field }; }

// clang-format off
constexpr FxField fxFields[] = {
    fxToggle ("chorus", 1.0f, &Fx::chorusEnabled),
    fxValue ("chorusAmount", 0.64f, &Fx::chorusAmount),
    fxValue ("chorusRate", 0.16f, &Fx::chorusRate),
    fxValue ("chorusDepth", 0.44f, &Fx::chorusDepth),
    fxValue ("chorusMix", 0.26f, &Fx::chorusMix),
    fxToggle ("ensemble", 0.0f, &Fx::ensembleEnabled),
    fxValue ("ensembleAmount", 0.0f, &Fx::ensembleAmount),
    fxValue ("ensembleRate", 0.11f, &Fx::ensembleRate),
    fxValue ("ensembleDepth", 0.58f, &Fx::ensembleDepth),
    fxValue ("ensembleSpread", 0.72f, &Fx::ensembleSpread),
    fxValue ("ensembleMix", 0.34f, &Fx::ensembleMix),
    fxToggle ("dimension", 0.0f, &Fx::dimensionEnabled),
    fxValue ("dimensionAmount", 0.0f, &Fx::dimensionAmount),
    fxValue ("dimensionRate", 0.18f, &Fx::dimensionRate),
    fxValue ("dimensionDepth", 0.44f, &Fx::dimensionDepth),
    fxValue ("dimensionSpread", 0.72f, &Fx::dimensionSpread),
    fxValue ("dimensionTone", 0.62f, &Fx::dimensionTone),
    fxValue ("dimensionMix", 0.26f, &Fx::dimensionMix),
    fxToggle ("delayEnabled", 0.0f, &Fx::delayEnabled),
    fxType ("delayType", 0.0f, &Fx::delayType),
    fxValue ("delayTime", 0.46f, &Fx::delayTime),
    fxValue ("delayFeedback", 0.28f, &Fx::delayFeedback),
    fxValue ("delayMix", 0.12f, &Fx::delayMix),
    fxToggle ("reverb", 1.0f, &Fx::reverbEnabled),
    fxType ("reverbType", 2.0f, &Fx::reverbType),
    fxValue ("reverbAmount", 0.68f, &Fx::reverbAmount),
    fxValue ("reverbSize", 0.78f, &Fx::reverbSize),
    fxValue ("reverbDamp", 0.48f, &Fx::reverbDamp),
    fxValue ("reverbMix", 0.32f, &Fx::reverbMix),
    fxToggle ("sparkleGlowEnabled", 1.0f, &Fx::sparkleGlowEnabled),
    fxValue ("sparkleAmount", 0.22f, &Fx::sparkleAmount),
    fxValue ("sparkleColor", 0.62f, &Fx::sparkleColor),
    fxValue ("sparkleMotion", 0.28f, &Fx::sparkleMotion),
    fxValue ("sparkleMix", 0.24f, &Fx::sparkleMix),
    fxValue ("glowAmount", 0.28f, &Fx::glowAmount),
    fxValue ("glowWarmth", 0.6f, &Fx::glowWarmth),
    fxValue ("glowBloom", 0.38f, &Fx::glowBloom),
    fxValue ("glowMix", 0.24f, &Fx::glowMix),
};
// clang-format on

// The three macros with a curve: 0 below zero, else min(x, 1)^exponent.
float curvedMacro (float centred, float exponent) noexcept
{
    // Example: expandAroundHalf(0.62, 1.2) gives 0.644, and 0.644^0.88 is about 0.679. A negative
    // input returns 0 rather than the NaN that pow gives for a negative base with a fractional
    // exponent, and min caps the base at 1.
    return centred < 0.0f ? 0.0f : std::pow (std::min (centred, 1.0f), exponent);
}

float expandAroundHalf (float x, float scale) noexcept
{
    // Stretches the distance from 0.5 by scale. With scale 1.22, 0 becomes −0.11 and 1 becomes
    // 1.11, so the result can leave 0..1, and callers clamp or curve it afterwards.
    return (clamp01 (x) - 0.5f) * scale + 0.5f;
}

// The fallback for the output parameter, which readOutputGain maps to 0.8181818 × 33 − 24, about
// +3 dB.
constexpr float defaultOutputValue = 0.8181818f;
} // namespace

// Every lookup does string work, so doing them all here means the read methods only follow stored
// pointers. Handles are appended in table order, which the read loops depend on.
VorlaneParameterReader::VorlaneParameterReader (juce::AudioProcessorValueTreeState& parameterState,
                                                const ModulationOffsets& modulationOffsets)
    : state (parameterState), offsets (modulationOffsets)
{
    for (const auto& [id, fallback] : macroFields)
        macroHandles.push_back ({ lookup (id), fallback });

    for (const auto& field : engineFields)
        engineHandles.push_back ({ lookup (field.id), field.fallback });

    for (const auto& field : fxFields)
        fxHandles.push_back ({ lookup (field.id), field.fallback });

    outputHandle = lookup ("output");
    bypassHandle = lookup ("modulationBypass");

    // Setting fallbacks come from the parameter table's defaults, or 0 when an ID has no
    // definition. The order of settingNames fixes the positions in the values buffer that
    // readModulationParameters unpacks, so the two lists must change together.
    auto sourceHandles = [this] (const juce::String& prefix, std::initializer_list<const char*> settingNames,
                                 bool hasShape = false)
    {
        SourceHandles handles;
        handles.enabled = lookup (prefix + "Enabled");
        for (const auto* name : settingNames)
        {
            const auto id = prefix + name;
            const auto* definition = findVorlaneParameterDefinition (id.toRawUTF8());
            handles.settings.push_back ({ lookup (id), definition != nullptr ? definition->defaultValue : 0.0f });
        }
        // Only LFOs look up a shape; the other sources never do.
        if (hasShape)
            handles.shape = lookup (prefix + "Shape");
        return handles;
    };

    // IDs are numbered from 1, so i = 0 gives "lfo1Enabled", "lfo1Rate", "lfo1Depth" and so on.
    for (size_t i = 0; i < lfoHandles.size(); ++i)
        lfoHandles[i] = sourceHandles ("lfo" + juce::String (i + 1), { "Rate", "Depth", "Phase", "Smooth", "Bend", "Bias" }, true);

    for (size_t i = 0; i < randomHandles.size(); ++i)
        randomHandles[i] = sourceHandles ("rnd" + juce::String (i + 1), { "Rate", "Depth", "Smooth", "Bias" });

    for (size_t i = 0; i < envelopeHandles.size(); ++i)
        envelopeHandles[i] = sourceHandles ("modEnv" + juce::String (i + 1),
                                            { "Attack", "Decay", "Sustain", "Release", "Curve", "Velocity" });

    for (size_t i = 0; i < slotHandles.size(); ++i)
    {
        const auto prefix = "matrix" + juce::String (i + 1);
        // Slot handles store no fallbacks, because readMatrixSlot supplies its own.
        slotHandles[i] = { lookup (prefix + "Enabled"), lookup (prefix + "Source"), lookup (prefix + "Target"),
                           lookup (prefix + "Amount") };
    }
}

// For an unknown ID, JUCE returns null for both the raw value and the parameter. readRaw then uses
// the fallback, and readModulated skips modulation. targetIndex is derived from the ID alone.
VorlaneParameterReader::Handle VorlaneParameterReader::lookup (const juce::String& parameterId) const
{
    Handle handle;
    handle.raw = state.getRawParameterValue (parameterId);
    handle.parameter = state.getParameter (parameterId);
    handle.targetIndex = findMatrixTargetIndex (parameterId.toRawUTF8());
    return handle;
}

// A relaxed load is used, and NaN or infinity falls back just as a missing parameter does.
float VorlaneParameterReader::readRaw (const Handle& handle, float fallback) const noexcept
{
    // A host may set any value; a non-finite one never reaches the sound.
    if (handle.raw != nullptr)
        if (const auto value = handle.raw->load (std::memory_order_relaxed); std::isfinite (value))
            return value;

    return fallback;
}

// Offsets are in normalised units. The stored value is converted to 0..1 through the parameter's
// own range, shifted, clamped and converted back, so skewed and quadratic ranges respond the way
// their controls do. For example, on a makeLfoRateRange range, about 5.0008 Hz is normalised 0.5;
// an offset of 0.1 gives 0.6, which maps to 0.001 + 19.999 × 0.36, about 7.2 Hz.
float VorlaneParameterReader::readModulated (const Handle& handle, float fallback) const noexcept
{
    const auto plain = readRaw (handle, fallback);

    // A target index below 1 never reads the offsets array, and a missing parameter has no range
    // to convert through.
    if (handle.targetIndex < 1 || handle.parameter == nullptr)
        return plain;

    const auto offset = offsets[(size_t) handle.targetIndex];

    // A near-zero offset returns the stored value untouched instead of one passed through a
    // conversion round trip.
    if (std::abs (offset) <= 1.0e-7f)
        return plain;

    const auto& range = handle.parameter->getNormalisableRange();
    // A large offset stays pinned at the end of the range instead of leaving it.
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (plain) + offset);
    return range.convertFrom0to1 (normalised);
}

void VorlaneParameterReader::readEngineParameters (VorlaneEngineParameters& record) const noexcept
{
    // The array is sized from macroFields, and macroHandles has one entry for each macroFields
    // item, so the loop fills every slot.
    float macro[std::size (macroFields)];

    for (size_t i = 0; i < macroHandles.size(); ++i)
        macro[i] = readModulated (macroHandles[i].handle, macroHandles[i].fallback);

    // The three main selectors pass through unchanged; only the shaping macros below are remapped.
    record.mainGesture = macro[gesture];
    record.mainEnsembleCore = macro[core];
    record.mainField = macro[field];
    // Example: dynamics at its 0.58 fallback gives 0.08 × 1.22 + 0.5 = 0.5976.
    record.macroDynamics = clamp01 (expandAroundHalf (macro[dynamics], 1.22f));
    record.macroDensity = clamp01 (expandAroundHalf (macro[density], 1.24f));
    // The field selector adds (field − 0.5) × 0.055 to the clamped spread, so field 0 subtracts
    // 0.0275 and field 1 adds it. The outer clamp keeps the sum within 0..1.
    record.macroSpread = clamp01 (clamp01 (expandAroundHalf (macro[spread], 1.28f)) + (macro[field] - 0.5f) * 0.055f);
    record.macroTension = clamp01 (expandAroundHalf (macro[tension], 1.3f));
    record.macroBrightness = curvedMacro (expandAroundHalf (macro[brightness], 1.2f), 0.88f);
    record.macroAir = curvedMacro (expandAroundHalf (macro[air], 1.22f), 0.82f);
    record.macroAttack = curvedMacro (expandAroundHalf (macro[attack], 1.12f), 1.05f);
    // Release expands around 0.75 instead of 0.5 and may go above 1. For example, 0.62 gives
    // 0.5966, 1 gives 1.045, and 0 gives −0.135, which is clamped to 0.
    record.macroRelease = vorlane::clampTo ((macro[release] - 0.75f) * 1.18f + 0.75f, 0.0f, 1.5f);

    // engineHandles[i] was built from engineFields[i], so one index serves both tables. Every
    // engine field goes through readModulated, flags and integer selectors included.
    for (size_t i = 0; i < engineHandles.size(); ++i)
    {
        const auto& field = engineFields[i];
        const auto v = readModulated (engineHandles[i].handle, field.fallback);

        if (field.value != nullptr)
            record.*field.value = v;
        else if (field.flag != nullptr)
            record.*field.flag = v >= 0.5f;
        else
            record.*field.rounded = roundHalfEven (v);
    }
}

// Only continuous effect values go through readModulated. Toggles and types use readRaw, so
// modulation never switches an effect on or off or changes its type. The caller supplies
// performanceMode, and it is copied in unchanged.
void VorlaneParameterReader::readFxParameters (DovikFxParameters& fx, int performanceMode) const noexcept
{
    for (size_t i = 0; i < fxHandles.size(); ++i)
    {
        const auto& field = fxFields[i];
        const auto& handle = fxHandles[i].handle;

        if (field.value != nullptr)
            fx.*field.value = readModulated (handle, field.fallback);
        else if (field.toggle != nullptr)
            fx.*field.toggle = readRaw (handle, field.fallback) >= 0.5f;
        else
            fx.*field.type = roundHalfEven (readRaw (handle, field.fallback));
    }

    fx.performanceMode = performanceMode;
}

float VorlaneParameterReader::readOutputGain() const noexcept
{
    // A raw value r maps to r × 33 − 24 dB, so 0 gives −24 dB and 1 gives +9 dB. 10^(dB/20) then
    // gives the linear gain, so 0 dB becomes 1.0.
    const auto decibels = readRaw (outputHandle, defaultOutputValue) * 33.0f - 24.0f;
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void VorlaneParameterReader::readModulationParameters (VorlaneModulationParameters& settings) const noexcept
{
    // Bypass is read raw, so modulation cannot toggle it.
    settings.bypass = readRaw (bypassHandle, 0.0f) >= 0.5f;

    // A bypassed block reads nothing more: every source is off.
    auto readSource = [this, &settings] (const SourceHandles& handles, float* values) -> bool
    {
        // A missing enabled parameter falls back to 1, so the source counts as on; matrix slots
        // fall back to 0 instead.
        if (settings.bypass || readRaw (handles.enabled, 1.0f) < 0.5f)
            return false;

        // values must hold at least handles.settings.size() floats.
        for (size_t i = 0; i < handles.settings.size(); ++i)
            values[i] = readModulated (handles.settings[i].handle, handles.settings[i].fallback);

        return true;
    };

    // Holds six floats, the longest settings list, shared by LFOs and envelopes; random sources
    // use only the first four.
    float values[6];

    for (size_t i = 0; i < lfoHandles.size(); ++i)
    {
        auto& lfo = settings.lfos[i];
        lfo.enabled = readSource (lfoHandles[i], values);
        // A disabled source writes only its enabled flag, and its other fields keep whatever the
        // record already held.
        if (! lfo.enabled)
            continue;

        lfo.rate = values[0];
        lfo.depth = values[1];
        lfo.phase = values[2];
        lfo.smooth = values[3];
        lfo.bend = values[4];
        lfo.bias = values[5];
        // The shape is read raw and rounded, so modulation never changes the shape index.
        lfo.shape = roundHalfEven (readRaw (lfoHandles[i].shape, 0.0f));
    }

    for (size_t i = 0; i < randomHandles.size(); ++i)
    {
        auto& random = settings.randoms[i];
        random.enabled = readSource (randomHandles[i], values);
        if (! random.enabled)
            continue;

        // These positions follow the order Rate, Depth, Smooth, Bias given when the random handles
        // were built.
        random.rate = values[0];
        random.depth = values[1];
        random.smooth = values[2];
        random.bias = values[3];
    }

    for (size_t i = 0; i < envelopeHandles.size(); ++i)
    {
        auto& envelope = settings.motionEnvelopes[i];
        envelope.enabled = readSource (envelopeHandles[i], values);
        if (! envelope.enabled)
            continue;

        // These positions follow the order Attack, Decay, Sustain, Release, Curve, Velocity given
        // when the envelope handles were built.
        envelope.attack = values[0];
        envelope.decay = values[1];
        envelope.sustain = values[2];
        envelope.release = values[3];
        envelope.curve = values[4];
        envelope.velocity = values[5];
    }
}

// slotIndex must lie from 0 to slotHandles.size() − 1, because it indexes the array directly.
// Every slot value is read raw, so no offsets apply to the matrix's own settings, and a missing
// enabled parameter reads as off.
VorlaneParameterReader::MatrixSlot VorlaneParameterReader::readMatrixSlot (int slotIndex) const noexcept
{
    const auto& handles = slotHandles[(size_t) slotIndex];
    MatrixSlot slot;
    slot.enabled = readRaw (handles.enabled, 0.0f) >= 0.5f;
    slot.source = roundHalfEven (readRaw (handles.source, 0.0f));
    slot.target = roundHalfEven (readRaw (handles.target, 0.0f));
    // The amount is clamped to −1..1 even if the stored value lies outside that range.
    slot.amount = vorlane::clampTo (readRaw (handles.amount, 0.0f), -1.0f, 1.0f);
    return slot;
}
