/*
 * Checks the mapping between a PresetData record and the processor's parameters. It covers an
 * apply-then-capture round trip, record defaults against parameter defaults, and parameters with
 * no field staying untouched. It also covers clamping of matrix values, rounding of integer and
 * switch fields, filling of the standard expression routes, and routes to unknown targets being
 * dropped. variedRecord and expectSameRecord build and compare records through the same field
 * lists, using each field's parameter definition for range and step.
 */
#include "TestSupport.h"

#include <presets/PresetFields.h>
#include <presets/PresetParameterMapping.h>
#include <processor/VorlaneParameterTable.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace testing_support;

namespace
{
// A record with every field moved away from its default to a value inside
// the parameter's range (and on its interval), with a few matrix routes.
PresetData variedRecord (int seed)
{
    // A seeded juce::Random makes each varied record reproducible from its seed.
    juce::Random random (seed);
    PresetData p;
    p.name = "Varied " + juce::String (seed);
    p.category = "User";

    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
    {
        for (const auto& field : list)
        {
            const auto* definition = findVorlaneParameterDefinition (field.parameterId);
            jassert (definition != nullptr);
            // A uniform draw over the parameter's range, then snapped. Whole-number steps and
            // non-real fields are rounded; other steps go to the grid, e.g. minimum 0, step 0.25
            // and 0.6 → 2.4 steps → 2 → 0.5. The jlimit catches a snap that lands past the
            // maximum.
            auto value = definition->minimum + random.nextFloat() * (definition->maximum - definition->minimum);
            if (definition->interval >= 1.0f || field.type != PresetField::Type::real)
                value = std::round (value);
            else if (definition->interval > 0.0f)
                value = definition->minimum + definition->interval * std::round ((value - definition->minimum) / definition->interval);
            field.set (p, juce::jlimit (definition->minimum, definition->maximum, value));
        }
    }

    for (size_t i = 0; i < 12; ++i)
    {
        p.matrixEnabled[i] = random.nextBool();
        // Sources 0–11 and targets 0–206 stay in range. Amounts in −1…1 are rounded to
        // thousandths, which the 0.0006 tolerance in expectSameRecord covers.
        p.matrixSource[i] = random.nextInt (12);
        p.matrixTarget[i] = random.nextInt (207);
        p.matrixAmount[i] = std::round ((random.nextFloat() * 2.0f - 1.0f) * 1000.0f) / 1000.0f;
    }

    return p;
}

// The IDs that a preset neither sets nor reads.
std::vector<juce::String> parametersWithoutAField (VorlaneMervaAudioProcessor& processor)
{
    // "infinite" and "breathe" count as covered though no field holds them; the
    // untouched-parameter test shows that applying a record sets both to 0.
    std::set<juce::String> covered { "infinite", "breathe" };
    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
        for (const auto& field : list)
            covered.insert (field.parameterId);
    // Twelve slots with four parameters each add 48 matrix IDs.
    for (int slot = 1; slot <= 12; ++slot)
        for (const auto* part : { "Enabled", "Source", "Target", "Amount" })
            covered.insert (matrixSlotParameterId (slot, part));

    std::vector<juce::String> rest;
    // Keeps the remaining IDs in the order the processor lists its parameters.
    for (auto* p : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        if (covered.count (id) == 0)
            rest.push_back (id);
    }
    return rest;
}

// Compares two records field by field. With withCore false, every core field except output is
// skipped.
void expectSameRecord (const PresetData& a, const PresetData& b, bool withCore = true)
{
    EXPECT_EQ (a.name, b.name);
    EXPECT_EQ (a.category, b.category);

    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
    {
        const auto isCore = list.begin() == getPresetCoreFields().begin();
        for (const auto& field : list)
        {
            if (! withCore && isCore && juce::String (field.name) != "output")
                continue;
            const auto* definition = findVorlaneParameterDefinition (field.parameterId);
            // The tolerance is the larger of a relative 1e-5 (scaled by the maximum, at least 1)
            // and half a step, so a whole-number parameter allows 0.5.
            const auto tolerance = std::max (1.0e-5f * std::max (1.0f, std::abs (definition->maximum)), definition->interval * 0.5f);
            EXPECT_NEAR (field.get (a), field.get (b), tolerance) << field.name;
        }
    }

    EXPECT_EQ (a.matrixEnabled, b.matrixEnabled);
    EXPECT_EQ (a.matrixSource, b.matrixSource);
    EXPECT_EQ (a.matrixTarget, b.matrixTarget);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_NEAR (a.matrixAmount[i], b.matrixAmount[i], 0.0006f) << i;
}
} // namespace

// Each varied record must survive apply then capture, and its name must become both the current
// preset name and program 0's name.
TEST (PresetRecord, ApplyThenCaptureGivesTheRecordBack)
{
    VorlaneMervaAudioProcessor processor;
    for (const auto seed : { 1, 2, 3 })
    {
        const auto record = variedRecord (seed);
        processor.applyPresetData (record);
        expectSameRecord (processor.captureCurrentPresetData(), record);
        EXPECT_EQ (processor.getCurrentPresetName(), record.name);
        EXPECT_EQ (processor.getProgramName (0), record.name);
    }
}

// A sound that a file or a capture cannot supply falls back to the record's
// defaults, a parameter to its own. They agree but for the fields whose
// record default the design sets apart on purpose (the main controls of a
// preset that leaves them out, the core block, an unused matrix slot's
// amount); those are pinned to their own values here, so that a default
// moving on either side fails.
TEST (PresetRecord, EveryDefaultEqualsItsParametersDefaultButTheDeliberateOnes)
{
    // The record defaults that deliberately differ from the parameter defaults, with the record's
    // own value. The single matrixAmount entry stands for the amount of all twelve slots.
    const std::map<std::string, float> recordsOwnDefaults {
        { "mainGesture", 0.42f }, { "mainField", 0.34f },     { "mainDynamics", 0.5f },    { "mainDensity", 0.48f },
        { "mainSpread", 0.52f },  { "mainTension", 0.68f },   { "mainBrightness", 0.55f }, { "mainAir", 0.46f },
        { "mainRelease", 0.44f }, { "cutoff", 6200.0f },      { "resonance", 0.18f },      { "filterDrive", 0.16f },
        { "unisonVoices", 8.0f }, { "unisonSpread", 18.0f },  { "engine3Mode", 3.0f },     { "matrixAmount", 0.0f },
    };
    const auto expectedDefault = [&] (const std::string& field, float parameterDefault)
    {
        const auto own = recordsOwnDefaults.find (field);
        return own != recordsOwnDefaults.end() ? own->second : parameterDefault;
    };

    // A default-constructed record supplies the record side of every comparison.
    const PresetData defaults;
    VorlaneMervaAudioProcessor processor;
    // Resetting first makes the capture reflect the parameters' own defaults rather than the start
    // preset.
    resetParametersToDefaults (processor);
    const auto captured = processor.captureCurrentPresetData();

    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
    {
        for (const auto& field : list)
        {
            const auto* definition = findVorlaneParameterDefinition (field.parameterId);
            ASSERT_NE (definition, nullptr) << field.name;
            const auto expected = expectedDefault (field.name, definition->defaultValue);
            // A relative tolerance of 1e-6, scaled by at least 1, effectively requires the record
            // default to match exactly.
            EXPECT_NEAR (field.get (defaults), expected, 1.0e-6f * std::max (1.0f, std::abs (expected)))
                << field.name << " (" << field.parameterId << ")";

            // A fresh parameter set captures its own defaults (up to the step).
            const auto tolerance = std::max (definition->interval * 0.5f, 1.0e-4f * std::max (1.0f, std::abs (expected)));
            // The captured value is compared with the parameter default even for the deliberate
            // fields, since a capture reads parameters.
            EXPECT_NEAR (field.get (captured), definition->defaultValue, tolerance) << field.name << ", captured";
        }
    }

    for (int slot = 1; slot <= PresetData::numMatrixSlots; ++slot)
    {
        const auto index = (size_t) slot - 1;
        // Each tuple holds the parameter suffix, the name used in the deliberate-defaults map and
        // the record's default for that slot, with the switch written as 1 or 0.
        const std::tuple<const char*, const char*, float> parts[] = {
            { "Enabled", "matrixEnabled", defaults.matrixEnabled[index] ? 1.0f : 0.0f },
            { "Source", "matrixSource", (float) defaults.matrixSource[index] },
            { "Target", "matrixTarget", (float) defaults.matrixTarget[index] },
            { "Amount", "matrixAmount", defaults.matrixAmount[index] },
        };
        for (const auto& [part, field, value] : parts)
        {
            const auto id = matrixSlotParameterId (slot, part);
            const auto* definition = findVorlaneParameterDefinition (id.toRawUTF8());
            ASSERT_NE (definition, nullptr) << id;
            EXPECT_EQ (value, expectedDefault (field, definition->defaultValue)) << id;
        }
    }
}

// Exactly 82 parameters lie outside every field and the matrix. Applying a record must leave them
// where they were, while "infinite" and "breathe" return to 0.
TEST (PresetRecord, LeavesTheEightyTwoParametersWithoutAFieldAlone)
{
    VorlaneMervaAudioProcessor processor;
    const auto untouched = parametersWithoutAField (processor);
    ASSERT_EQ (untouched.size(), 82u);

    for (const auto& id : untouched)
    {
        auto* p = processor.getParameterState().getParameter (id);
        // Each parameter is moved to the normalized end opposite its default, so a reset to
        // default during apply would be noticed.
        p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
    }

    std::vector<float> before;
    for (const auto& id : untouched)
        before.push_back (processor.getParameterState().getParameter (id)->getValue());

    setParameter (processor, "infinite", 1.0f);
    setParameter (processor, "breathe", 1.0f);
    processor.applyPresetData (variedRecord (9));

    for (size_t i = 0; i < untouched.size(); ++i)
        EXPECT_EQ (processor.getParameterState().getParameter (untouched[i])->getValue(), before[i]) << untouched[i];

    EXPECT_EQ (getParameter (processor, "infinite"), 0.0f);
    EXPECT_EQ (getParameter (processor, "breathe"), 0.0f);
}

// Slot index 3 maps to the "matrix4" parameters because slot IDs start at 1. A target of 300
// clamps to 206, a source of −2 to 0 and an amount of 1.7 to 1.0.
TEST (PresetRecord, ApplyClampsMatrixValues)
{
    VorlaneMervaAudioProcessor processor;
    PresetData p;
    p.matrixEnabled[3] = true;
    p.matrixTarget[3] = 300;
    p.matrixSource[3] = -2;
    p.matrixAmount[3] = 1.7f;
    processor.applyPresetData (p);

    EXPECT_EQ (getParameter (processor, "matrix4Target"), 206.0f);
    EXPECT_EQ (getParameter (processor, "matrix4Source"), 0.0f);
    EXPECT_EQ (getParameter (processor, "matrix4Amount"), 1.0f);
}

// Setting an integer field from a float rounds half to even (2.5 → 2, 3.5 → 4, 2.4 → 2); a switch
// turns on at 0.5 and above.
TEST (PresetRecord, CaptureRoundsIntegersToEvenAndSwitchesAtHalf)
{
    const auto* core = findPresetField ("mainEnsembleCore");
    const auto* filter = findPresetField ("filter1Enabled");
    ASSERT_NE (core, nullptr);
    ASSERT_NE (filter, nullptr);

    PresetData p;
    for (const auto& [value, expected] : { std::pair { 2.5f, 2 }, std::pair { 3.5f, 4 }, std::pair { 2.4f, 2 } })
    {
        core->set (p, value);
        EXPECT_EQ (p.mainEnsembleCore, expected) << value;
    }

    filter->set (p, 0.5f);
    EXPECT_TRUE (p.filter1Enabled);
    filter->set (p, 0.49f);
    EXPECT_FALSE (p.filter1Enabled);
}

// Three mod-wheel routes (source 10) and three aftertouch routes (source 11) with fixed targets
// and amounts fill the first free slots in order.
TEST (PresetRecord, StandardRoutesTakeTheFreeSlotsInOrder)
{
    PresetData p;
    VorlaneMervaAudioProcessor::addDefaultPerformanceExpressionRoutes (p);

    const int expectedSources[] = { 10, 10, 10, 11, 11, 11 };
    const char* expectedTargets[] = { "mainBrightness", "mainAir", "gestureHarmonicExcitation",
                                      "mainDynamics", "gestureBowPressure", "gestureSwellDepth" };
    const float expectedAmounts[] = { 1.0f, 0.82f, 0.72f, 1.0f, 0.86f, 0.7f };

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (p.matrixEnabled[i]);
        EXPECT_EQ (p.matrixSource[i], expectedSources[i]);
        EXPECT_EQ (p.matrixTarget[i], findMatrixTargetIndex (expectedTargets[i]));
        EXPECT_FLOAT_EQ (p.matrixAmount[i], expectedAmounts[i]);
    }
    for (size_t i = 6; i < 12; ++i)
        EXPECT_FALSE (p.matrixEnabled[i]);

    // A second call fills the remaining six slots; a third changes nothing.
    VorlaneMervaAudioProcessor::addDefaultPerformanceExpressionRoutes (p);
    EXPECT_EQ (p.matrixSource[11], 11);
    const auto full = p;
    VorlaneMervaAudioProcessor::addDefaultPerformanceExpressionRoutes (p);
    EXPECT_EQ (p.matrixTarget, full.matrixTarget);

    // A switched-on slot without a source counts as free.
    PresetData q;
    q.matrixEnabled[0] = true;
    q.matrixTarget[0] = 40;
    q.matrixSource[1] = 3;
    q.matrixTarget[1] = 40;  // not switched on: also free
    VorlaneMervaAudioProcessor::addDefaultPerformanceExpressionRoutes (q);
    EXPECT_EQ (q.matrixSource[0], 10);
    EXPECT_EQ (q.matrixSource[1], 10);
}

TEST (PresetRecord, RoutesToUnknownTargetsAreDropped)
{
    PresetData p;
    // addRoute reports false for a target name it does not know, including an empty name, and
    // leaves the slot switched off.
    EXPECT_FALSE (PresetParameterMapping::addRoute (p, 1, "waveType", 1.0f));
    EXPECT_FALSE (PresetParameterMapping::addRoute (p, 1, "", 1.0f));
    EXPECT_FALSE (p.matrixEnabled[0]);
}
