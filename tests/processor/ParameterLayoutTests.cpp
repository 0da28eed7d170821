/*
 * Pins down the processor's parameter table: the count and creation order, a sample of ids, names,
 * ranges and defaults, stepped and curved ranges, shared display names, matrix slot defaults, the
 * shared list of matrix target names and the renumbering of version 1 matrix targets.
 * ParameterLayoutTest gives each TEST_F a fresh processor and looks its parameters up by id. The
 * last two tests call the static name list and the free target functions directly.
 */
#include "TestSupport.h"

#include <processor/VorlaneParameterLayout.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
class ParameterLayoutTest : public ::testing::Test
{
protected:
    // Declared before parameters, so the processor already exists when the reference below binds
    // to its array.
    VorlaneMervaAudioProcessor processor;
    const juce::Array<juce::AudioProcessorParameter*>& parameters = processor.getParameters();

    // A missing id is reported as a test failure that names it.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor.getParameterState().getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
};

// index is the position in getParameters; minimum, maximum and defaultValue are in the parameter's
// own units.
struct ExpectedParameter
{
    int index;
    const char* id;
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
};

// A sample across every group of the table, including the generated slots,
// motion envelopes and trailing switches.
constexpr ExpectedParameter expectedParameters[] = {
    { 0, "mainGesture", "Main Gesture", 0.0f, 1.0f, 0.0f },
    { 9, "mainRelease", "Main Release", 0.0f, 1.5f, 0.62f },
    { 10, "mainEnsembleCore", "Main Ensemble Core", 0.0f, 6.0f, 3.0f },
    { 11, "output", "Output", 0.0f, 1.0f, 0.8181818f },
    { 16, "sparkleAmount", "Glass Amount", 0.0f, 1.0f, 0.22f },
    { 20, "osc2Coarse", "String 2 Coarse", -24.0f, 24.0f, 0.0f },
    { 28, "noiseFilterCutoff", "Noise Damping", 20.0f, 20000.0f, 9000.0f },
    { 34, "release", "Amp Release", 0.01f, 20.0f, 0.72f },
    { 51, "lfo1Rate", "LFO1 Rate", 0.001f, 20.0f, 0.08f },
    { 71, "lfo3Shape", "LFO3 Shape", 0.0f, 3.0f, 0.0f },
    { 97, "infinite", "Legacy Hold Disabled", 0.0f, 1.0f, 0.0f },
    { 100, "chorus", "Chorus", 0.0f, 1.0f, 1.0f },
    { 106, "performanceMode", "Performance Mode", 0.0f, 3.0f, 1.0f },
    { 116, "filterSlope", "Filter Slope", 0.0f, 1.0f, 1.0f },
    { 117, "matrix1Source", "Matrix 1 Source", 0.0f, 11.0f, 0.0f },
    { 118, "matrix1Target", "Matrix 1 Target", 0.0f, 206.0f, 0.0f },
    { 119, "matrix1Amount", "Matrix 1 Amount", -1.0f, 1.0f, 1.0f },
    { 152, "matrix12Amount", "Matrix 12 Amount", -1.0f, 1.0f, 1.0f },
    { 153, "auraCharacter", "Resonance Character", 0.0f, 3.0f, 0.0f },
    { 167, "reverbType", "Reverb Type", 0.0f, 5.0f, 2.0f },
    { 184, "sparkleGlowEnabled", "Glass & Glow Enabled", 0.0f, 1.0f, 1.0f },
    { 212, "mervaStringOvertone", "String Overtone", 0.0f, 1.0f, 0.3f },
    { 218, "ensembleOctaveDistribution", "Octave Distribution", -1.0f, 1.0f, 0.0f },
    { 292, "envGestureRelease", "Gesture Env Release", 0.0f, 1.5f, 0.3f },
    { 313, "filter1Cutoff", "Filter One Cutoff", 20.0f, 20000.0f, 10000.0f },
    { 331, "filterEnvRelease", "Filter Envelope Release", 0.001f, 45.0f, 2.0f },
    { 334, "filterFormantShift", "Filter Formant Shift", -24.0f, 24.0f, 0.0f },
    { 340, "modEnv1Attack", "Motion Env 1 Attack", 0.001f, 30.0f, 0.08f },
    { 357, "modEnv3Velocity", "Motion Env 3 Velocity", 0.0f, 1.0f, 0.12f },
    { 361, "modEnv4Release", "Motion Env 4 Release", 0.001f, 45.0f, 12.0f },
    { 364, "lfo1Enabled", "LFO 1 Enabled", 0.0f, 1.0f, 1.0f },
    { 372, "modEnv4Enabled", "Motion Env 4 Enabled", 0.0f, 1.0f, 1.0f },
    { 373, "matrix1Enabled", "Matrix 1 Enabled", 0.0f, 1.0f, 0.0f },
    { 384, "matrix12Enabled", "Matrix 12 Enabled", 0.0f, 1.0f, 0.0f },
};
} // namespace

TEST_F (ParameterLayoutTest, HoldsEveryParameterInCreationOrderWithUniqueIds)
{
    // The table holds 385 parameters; the set below reaches the same size only if no two share an
    // id.
    ASSERT_EQ (parameters.size(), 385);

    std::set<juce::String> ids;
    for (auto* p : parameters)
        ids.insert (dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID());

    EXPECT_EQ (ids.size(), 385u);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[expected.index]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (100), expected.name);
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.minimum);
        EXPECT_FLOAT_EQ (range.end, expected.maximum);
        // A default between two steps of the interval lands on the nearer one
        // (0.8181818 on a 0.001 grid is 0.818).
        const auto tolerance = std::max (1.0e-5f, range.interval * 0.5f);
        // For continuous ranges the interval is 0, so the tolerance falls back to 1e-5.
        EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue, tolerance);
    }
}

TEST_F (ParameterLayoutTest, GestureAndFieldTakeOnlySevenSteps)
{
    // A fixed seed keeps the 500 draws the same on every run.
    juce::Random random (42);

    for (const auto* id : { "mainGesture", "mainField" })
    {
        auto& p = parameter (id);
        std::set<int> steps;

        for (int i = 0; i < 500; ++i)
        {
            p.setValueNotifyingHost (random.nextFloat());
            // The raw value lies in the 0–1 range, so each stored value must be a multiple of 1/6:
            // 0, 1/6, …, 1, seven steps in all.
            const auto value = processor.getParameterState().getRawParameterValue (id)->load();
            const auto step = juce::roundToInt (value * 6.0f);
            EXPECT_NEAR (value, (float) step / 6.0f, 1.0e-6f) << id;
            steps.insert (step);
        }

        // The 500 random draws must hit all seven steps.
        EXPECT_EQ (steps.size(), 7u) << id;
    }
}

TEST_F (ParameterLayoutTest, LfoRatesFollowTheQuadraticCurveInStepsOfATenThousandth)
{
    for (const auto* id : { "lfo1Rate", "lfo2Rate", "lfo3Rate" })
    {
        const auto& range = parameter (id).getNormalisableRange();
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (0.0f), 0.001f);
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (1.0f), 20.0f);
        EXPECT_FLOAT_EQ (range.convertTo0to1 (20.0f), 1.0f);
        // Quadratic mapping: value = 0.001 + 19.999 × x², so x = 0.5 gives 5.00075.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), 0.001f + 19.999f * 0.25f, 1.0e-5f);
        EXPECT_FLOAT_EQ (range.convertTo0to1 (range.convertFrom0to1 (0.3f)), 0.3f);

        // Inputs out of range clamp to 0.001 or 20; the others round to a multiple of 0.0001, e.g.
        // 1.23456 to 1.2346.
        for (const auto value : { -3.0f, 0.0f, 0.00123f, 0.08f, 1.23456f, 7.77777f, 19.99996f, 50.0f })
        {
            const auto snapped = range.snapToLegalValue (value);
            EXPECT_GE (snapped, 0.001f);
            EXPECT_LE (snapped, 20.0f);
            EXPECT_NEAR (snapped / 0.0001f, std::round (snapped / 0.0001f), 1.0e-2f) << value;
            // The allowed error is half a step plus a small term for float rounding at larger
            // values.
            EXPECT_NEAR (snapped, juce::jlimit (0.001f, 20.0f, value), 0.00005f + 1.0e-6f * value) << value;
        }
    }
}

TEST_F (ParameterLayoutTest, CentreSkewedRangesPutTheCentreAtTheMiddle)
{
    struct Case
    {
        const char* id;
        float centre;
        float skew;
    };

    for (const auto& c : { Case { "filter1Cutoff", 1000.0f, 0.2299f }, Case { "filter2Cutoff", 1000.0f, 0.2299f },
                           Case { "filterEnvAttack", 0.4f, 0.2152f }, Case { "filterEnvDecay", 0.8f, 0.2153f },
                           Case { "filterEnvRelease", 1.2f, 0.1912f } })
    {
        const auto& range = parameter (c.id).getNormalisableRange();
        // A skew that puts the centre at the midpoint is log 0.5 / log((centre − min) / (max −
        // min)); for cutoff, (1000 − 20) / 19980 ≈ 0.04905 gives 0.2299.
        EXPECT_NEAR (range.skew, c.skew, 5.0e-5f) << c.id;
        // Position 0.5 must map back to the centre within 0.2 %. The same skew puts cutoff's 10000
        // Hz default at ((10000 − 20) / 19980)^0.2299 ≈ 0.8525.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, c.centre * 0.002f) << c.id;
    }

    // The cutoff's default sits high on its skewed range.
    EXPECT_NEAR (parameter ("filter1Cutoff").getNormalisableRange().convertTo0to1 (10000.0f), 0.8525f, 0.001f);
}

TEST_F (ParameterLayoutTest, KeepsTheSharedDisplayNames)
{
    // Each pair is two distinct ids that must show the same name.
    const std::pair<const char*, const char*> pairs[] = {
        { "decay", "envAmpDecay" }, { "sustain", "envAmpSustain" },
        { "filterEnvAmount", "env2Amount" }, { "resonance", "mervaBodyResonance" }
    };

    for (const auto& [first, second] : pairs)
        EXPECT_EQ (parameter (first).getName (100), parameter (second).getName (100)) << first << " / " << second;
}

TEST_F (ParameterLayoutTest, MatrixSlotsStartSwitchedOffAndPointedAtOff)
{
    for (int slot = 1; slot <= 12; ++slot)
    {
        const juce::String n (slot);
        // dynamic_cast to a reference throws std::bad_cast if the slot parameter is not a choice.
        auto& source = dynamic_cast<juce::AudioParameterChoice&> (parameter ("matrix" + n + "Source"));
        auto& target = dynamic_cast<juce::AudioParameterChoice&> (parameter ("matrix" + n + "Target"));
        auto defaultOf = [this] (const juce::String& id)
        {
            auto& p = parameter (id);
            return p.convertFrom0to1 (p.getDefaultValue());
        };

        // Twelve source choices and 207 target choices match the 0–11 and 0–206 ranges in the
        // layout table.
        EXPECT_EQ (source.choices.size(), 12);
        EXPECT_EQ (source.choices[0], "Off");
        EXPECT_EQ (source.choices[10], "Mod Wheel");
        EXPECT_EQ (target.choices.size(), 207);
        EXPECT_EQ (target.choices[0], "Off");
        // Off source, Off target, amount 1 and switched off, so a new slot routes nothing until it
        // is enabled.
        EXPECT_EQ (defaultOf ("matrix" + n + "Source"), 0.0f);
        EXPECT_EQ (defaultOf ("matrix" + n + "Target"), 0.0f);
        EXPECT_FLOAT_EQ (defaultOf ("matrix" + n + "Amount"), 1.0f);
        EXPECT_EQ (defaultOf ("matrix" + n + "Enabled"), 0.0f);
    }
}

TEST (MatrixTargetNames, AreOneSharedListInTargetTableOrder)
{
    const auto& names = VorlaneMervaAudioProcessor::getMatrixTargetNames();
    // The same address on two calls means one list, not a copy for each call.
    EXPECT_EQ (&names, &VorlaneMervaAudioProcessor::getMatrixTargetNames());
    ASSERT_EQ (names.size(), 207);
    EXPECT_EQ (names[0], "Off");
    EXPECT_EQ (names[1], "Dynamics");
    EXPECT_EQ (names[24], "Near / Far Balance");
    EXPECT_EQ (names[127], "Chorus Amount");
    EXPECT_EQ (names[149], "Glass Amount");
    EXPECT_EQ (names[206], "Motion Env 4 Velocity");

    // Every target names an existing parameter, and only the first of a
    // repeated ID would ever be used.
    VorlaneMervaAudioProcessor processor;
    // Starts at 1 because index 0 is "Off" and names no parameter.
    for (int i = 1; i < numMatrixTargets; ++i)
    {
        const auto& target = getMatrixTargetDescriptors()[(size_t) i];
        EXPECT_NE (processor.getParameterState().getParameter (target.parameterId), nullptr) << target.parameterId;
        // findMatrixTargetIndex returns the first match, so getting i back means no earlier entry
        // has this id.
        EXPECT_EQ (findMatrixTargetIndex (target.parameterId), i) << target.parameterId;
        EXPECT_GT (target.scale, 0.0f);
    }
}

TEST (MatrixTargetRenumbering, ConvertsVersionOneIndices)
{
    struct Case
    {
        int stored, expected;
        bool removed;
    };

    // Version 1 index 127 is reported removed and maps to Off. Higher indices shift down by one,
    // so 128 becomes 127 and 207 becomes 206. Out of range, 300 clamps to 206 and −5 to 0, neither
    // flagged as removed.
    for (const auto& c : { Case { 0, 0, false }, Case { 126, 126, false }, Case { 127, 0, true },
                           Case { 128, 127, false }, Case { 150, 149, false }, Case { 207, 206, false },
                           Case { 300, 206, false }, Case { -5, 0, false } })
    {
        const auto converted = convertVersion1MatrixTarget (c.stored);
        EXPECT_EQ (converted.target, c.expected) << c.stored;
        EXPECT_EQ (converted.removed, c.removed) << c.stored;
    }
}
