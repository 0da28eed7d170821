/*
 * Checks the random and evolve paths of PresetGenerator and how the processor uses them. Each seed
 * builds its own juce::Random through makeSeededGenerator, so any failing seed can be rerun alone.
 * The tests cover the field limits, the core block staying the same, the order of the matrix
 * routes, the odds of each archetype and filter switch, and the bit-exact fields that evolve
 * keeps. They also cover the session naming done by the processor and whether generated sounds
 * play finite, bounded and audible audio.
 */
#include "TestSupport.h"

#include <presets/FactoryPresetBank.h>
#include <presets/PresetFields.h>
#include <presets/PresetGenerator.h>

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace
{
// Matrix source indices for the two performance controllers; recipeRouteCount treats any enabled
// source below modWheel as a recipe route.
constexpr int modWheel = 10, aftertouch = 11;

PresetData startSound()
{
    // The first factory preset serves as the base sound for every test here that does not supply
    // its own.
    return makeFactoryPresetBank().front();
}

juce::Random generatorFor (int index)
{
    return PresetGenerator::makeSeededGenerator (index);
}

// The default argument is evaluated on each call, so every call builds a fresh factory bank and
// starts from its first sound.
PresetData randomFrom (int seed, const PresetData& current = startSound())
{
    auto random = generatorFor (seed);
    return PresetGenerator::createRandom (current, random);
}

// Counts the leading run of enabled slots whose source is below modWheel, stopping at the first
// disabled slot or controller source. For example, enabled sources 1, 6, 10, … give 2.
int recipeRouteCount (const PresetData& p)
{
    int count = 0;
    while (count < 12 && p.matrixEnabled[(size_t) count] && p.matrixSource[(size_t) count] < modWheel)
        ++count;
    return count;
}

// One inclusive range per field name, looked up with findPresetField; the test widens both ends by
// 1e-5 for float rounding.
struct Limit
{
    const char* field;
    float low, high;
};

// Fields whose value the generator clamps into a narrower range.
constexpr Limit generatedLimits[] = {
    { "mainField", 0.18f, 0.82f }, { "mainDynamics", 0.2f, 0.82f }, { "mainTension", 0.42f, 0.94f },
    { "mainAttack", 0.06f, 0.54f }, { "mainRelease", 0.24f, 0.9f },
    { "ensembleSectionSize", 0.2f, 0.95f }, { "ensembleSectionWidth", 0.24f, 0.96f },
    { "ensembleOctaveDistribution", -0.28f, 0.28f }, { "ensembleCohesion", 0.5f, 0.9f },
    { "gestureBowPressure", 0.18f, 0.72f }, { "gestureBowNoise", 0.0f, 0.1f }, { "gestureAttackTransient", 0.16f, 0.76f },
    { "gestureSwellDepth", 0.0f, 0.48f }, { "gestureScrape", 0.0f, 0.3f }, { "gestureGrain", 0.0f, 0.22f },
    { "gestureHumanize", 0.0f, 0.24f }, { "gestureContactPosition", 0.22f, 0.78f },
    { "shapeInharmonicity", 0.0f, 0.28f }, { "shapeCavity", 0.0f, 0.55f }, { "shapeBodyDensity", 0.44f, 0.86f },
    { "shapeWood", 0.0f, 0.54f }, { "shapeGlass", 0.0f, 0.49f }, { "shapeMetal", 0.0f, 0.42f }, { "shapeCrystal", 0.0f, 0.46f },
    { "shapeShimmer", 0.0f, 0.42f }, { "shapeBreath", 0.0f, 0.1f }, { "shapeFrost", 0.0f, 0.36f }, { "shapeDrive", 0.0f, 0.3f },
    { "envAmpDecay", 0.0f, 0.29f }, { "envAmpSustain", 0.74f, 0.99f },
    { "envGestureAmount", -0.42f, 0.48f }, { "envBodyAmount", -0.34f, 0.44f }, { "envSpectralAmount", -0.46f, 0.46f },
    { "filter1Cutoff", 180.0f, 18000.0f }, { "filter2Cutoff", 120.0f, 17000.0f }, { "filterFormantShift", -7.0f, 7.0f },
    { "filterEnvRelease", 0.25f, 7.75f }, { "lfo1Rate", 0.025f, 0.82f }, { "lfo2Rate", 0.016f, 0.335f },
    { "lfo3Rate", 0.01f, 0.175f }, { "rnd1Rate", 0.02f, 0.33f }, { "rnd2Rate", 0.014f, 0.195f },
    { "modEnv4Release", 6.0f, 28.0f }, { "modEnv3Attack", 0.65f, 4.45f },
    { "chorusAmount", 0.0f, 0.58f }, { "ensembleFxMix", 0.0f, 0.28f }, { "dimensionMix", 0.0f, 0.25f },
    { "delayMix", 0.0f, 0.165f }, { "reverbAmount", 0.22f, 0.72f }, { "reverbSize", 0.28f, 0.94f },
    { "reverbDamp", 0.2f, 0.82f }, { "reverbMix", 0.08f, 0.34f }, { "glassMix", 0.0f, 0.14f }, { "glowMix", 0.0f, 0.15f },
};
} // namespace

// The core fields are moved off the bank's values first, so a generator that rebuilt the core
// block from any default would fail the equality check.
TEST (RandomPreset, StaysInsideItsLimitsAndKeepsTheCoreBlock)
{
    auto current = startSound();
    current.cutoff = 777.0f;
    current.output = 0.55f;
    current.unisonVoices = 5;
    current.engine2Mode = 4;

    for (int seed = 0; seed < 400; ++seed)
    {
        const auto p = randomFrom (seed, current);
        EXPECT_EQ (p.name, "Inspired Vorlane");
        EXPECT_EQ (p.category, "User");

        // ASSERT rather than EXPECT stops the test at the first differing field, so 400 seeds
        // cannot flood the output.
        for (const auto& field : getPresetCoreFields())
            ASSERT_EQ (field.get (p), field.get (current)) << field.name << " seed " << seed;

        for (const auto& limit : generatedLimits)
        {
            const auto value = findPresetField (limit.field)->get (p);
            ASSERT_GE (value, limit.low - 1.0e-5f) << limit.field << " seed " << seed;
            ASSERT_LE (value, limit.high + 1.0e-5f) << limit.field << " seed " << seed;
        }

        // mainGesture must sit exactly on a sixth: times 6 rounds to an archetype 0–6, and
        // dividing back must give the same value, e.g. 0.5 → 3 → 0.5.
        const auto archetype = juce::roundToInt (p.mainGesture * 6.0f);
        EXPECT_NEAR (p.mainGesture, archetype / 6.0f, 1.0e-6f);
        EXPECT_GE (p.mainEnsembleCore, 0);
        EXPECT_LE (p.mainEnsembleCore, 6);

        // Effects: at most one modulation effect, the reverb always on, and
        // an effect that is off silent.
        EXPECT_LE ((int) p.chorusEnabled + (int) p.ensembleFxEnabled + (int) p.dimensionEnabled, 1) << seed;
        EXPECT_TRUE (p.reverbEnabled);
        // An effect switched off must also have its amount and mix at exactly zero, not merely
        // small.
        EXPECT_TRUE (p.chorusEnabled || (p.chorusAmount == 0.0f && p.chorusMix == 0.0f)) << seed;
        EXPECT_TRUE (p.ensembleFxEnabled || (p.ensembleFxAmount == 0.0f && p.ensembleFxMix == 0.0f)) << seed;
        EXPECT_TRUE (p.dimensionEnabled || (p.dimensionAmount == 0.0f && p.dimensionMix == 0.0f)) << seed;
        EXPECT_TRUE (p.delayEnabled || p.delayMix == 0.0f) << seed;
        EXPECT_TRUE (p.atmosphereEnabled
                     || (p.glassAmount == 0.0f && p.glassMix == 0.0f && p.glowAmount == 0.0f && p.glowMix == 0.0f))
            << seed;
    }
}

// Expects up to three recipe routes first, then six controller routes, then empty slots. With two
// recipe routes, slots 2–4 must be mod wheel, 5–7 aftertouch and 8–11 off.
TEST (RandomPreset, RecipeRoutesComeFirstThenTheSixControllerRoutes)
{
    int seenWithout = 0, seenWithThree = 0;

    for (int seed = 0; seed < 1500; ++seed)
    {
        const auto p = randomFrom (seed);
        const auto recipe = recipeRouteCount (p);
        // At most three recipe routes; since 3 + 6 = 9, the loops below never index past slot 11.
        ASSERT_LE (recipe, 3) << seed;

        for (int i = recipe; i < recipe + 6; ++i)
        {
            ASSERT_TRUE (p.matrixEnabled[(size_t) i]) << seed;
            ASSERT_EQ (p.matrixSource[(size_t) i], i - recipe < 3 ? modWheel : aftertouch) << seed;
        }
        for (int i = recipe + 6; i < 12; ++i)
            ASSERT_FALSE (p.matrixEnabled[(size_t) i]) << seed;

        // A sound without recipe routes must also leave every modulation source module switched
        // off.
        if (recipe == 0)
        {
            ++seenWithout;
            EXPECT_FALSE (p.lfo1Enabled || p.lfo2Enabled || p.lfo3Enabled || p.rnd1Enabled || p.rnd2Enabled
                          || p.modEnv1Enabled || p.modEnv2Enabled || p.modEnv3Enabled || p.modEnv4Enabled);
        }

        seenWithThree += recipe == 3 ? 1 : 0;

        // Each recipe route's module is switched on.
        const bool PresetData::*modules[] = { nullptr, &PresetData::lfo1Enabled, &PresetData::lfo2Enabled,
                                              &PresetData::lfo3Enabled, &PresetData::rnd1Enabled, &PresetData::rnd2Enabled,
                                              &PresetData::modEnv1Enabled, &PresetData::modEnv2Enabled,
                                              &PresetData::modEnv3Enabled, &PresetData::modEnv4Enabled };
        for (int i = 0; i < recipe; ++i)
            EXPECT_TRUE (p.*modules[p.matrixSource[(size_t) i]]) << seed;
    }

    // 25 % without recipe routes, 5 % with three.
    EXPECT_NEAR (seenWithout / 1500.0, 0.25, 0.035);
    EXPECT_NEAR (seenWithThree / 1500.0, 0.05, 0.015);
}

// Draws 4000 sounds and compares the share of each archetype and of each filter-switch combination
// with fixed odds.
TEST (RandomPreset, DrawsArchetypesAndFilterSwitchesWithTheirOdds)
{
    constexpr int runs = 4000;
    std::map<int, int> archetypes;
    int noFilter = 0, filterOneOnly = 0, both = 0, filterTwoOnly = 0;
    int pulseArchetypesWithRoutes = 0, pulseArchetypesWithRecipeEight = 0;

    for (int seed = 0; seed < runs; ++seed)
    {
        // The offset of 10000 keeps these seeds apart from the seeds used by the other tests.
        const auto p = randomFrom (seed + 10000);
        const auto archetype = juce::roundToInt (p.mainGesture * 6.0f);
        ++archetypes[archetype];

        noFilter += ! p.filter1Enabled && ! p.filter2Enabled ? 1 : 0;
        filterOneOnly += p.filter1Enabled && ! p.filter2Enabled ? 1 : 0;
        both += p.filter1Enabled && p.filter2Enabled ? 1 : 0;
        filterTwoOnly += ! p.filter1Enabled && p.filter2Enabled ? 1 : 0;

        // Only archetypes 2, 3 and 5 that carry at least one recipe route are counted for the
        // recipe-eight check below.
        if ((archetype == 2 || archetype == 3 || archetype == 5) && recipeRouteCount (p) > 0)
        {
            ++pulseArchetypesWithRoutes;
            // Recipe 8: LFO 1 on the section motion first.
            if (p.matrixSource[0] == 1 && p.matrixTarget[0] == findMatrixTargetIndex ("ensembleSectionMotion"))
                ++pulseArchetypesWithRecipeEight;
        }
    }

    // The seven archetype shares sum to 1.00, as do the four filter shares below (0.42 + 0.28 +
    // 0.18 + 0.12).
    const double expected[7] = { 0.34, 0.34, 0.08, 0.05, 0.09, 0.04, 0.06 };
    for (int k = 0; k < 7; ++k)
        EXPECT_NEAR (archetypes[k] / (double) runs, expected[k], 0.025) << k;

    EXPECT_NEAR (noFilter / (double) runs, 0.42, 0.025);
    EXPECT_NEAR (filterOneOnly / (double) runs, 0.28, 0.025);
    EXPECT_NEAR (both / (double) runs, 0.18, 0.025);
    EXPECT_NEAR (filterTwoOnly / (double) runs, 0.12, 0.025);
    // At least 42 % of the counted sounds must put LFO 1 on the section motion in slot 0.
    EXPECT_GE (pulseArchetypesWithRecipeEight / (double) pulseArchetypesWithRoutes, 0.42);
}

TEST (EvolvedPreset, TakesSmallStepsInsideItsLimits)
{
    auto current = startSound();
    current.modEnv4Release = 12.0f;
    current.lfo1Rate = 5.0f;
    current.filter1Cutoff = 10000.0f;
    current.filter2Cutoff = 20.0f;
    current.reverbMix = 0.5f;
    current.rnd1Bias = 0.1f;
    current.mainRelease = 1.5f;
    current.gestureBowNoise = 0.3f;

    for (int seed = 0; seed < 500; ++seed)
    {
        auto random = generatorFor (seed);
        const auto p = PresetGenerator::evolve (current, random);
        EXPECT_EQ (p.name, "Evolved Vorlane");
        EXPECT_EQ (p.category, "User");

        ASSERT_NEAR (p.modEnv4Release, 12.0f, 0.1f + 1.0e-5f);
        ASSERT_NEAR (p.lfo1Rate, 5.0f, 0.03f + 1.0e-5f);
        // For a 10000 Hz start, the bound allows 10.5 % down to 8950 and 11.7 % up to 11170.
        ASSERT_GE (p.filter1Cutoff, 8950.0f);
        ASSERT_LE (p.filter1Cutoff, 11170.0f);
        // A 20 Hz start may not go lower, and mainRelease at 1.5 may only stay or fall.
        ASSERT_GE (p.filter2Cutoff, 20.0f);
        ASSERT_LE (p.reverbMix, 0.42f);
        ASSERT_GE (p.rnd1Bias, 0.2f);
        ASSERT_LE (p.mainRelease, 1.5f);
        ASSERT_LE (p.gestureBowNoise, 0.14f);
        ASSERT_LE (std::abs (p.mainGesture - current.mainGesture), 0.1f + 1.0e-6f);
    }
}

// Switches, choices, the matrix and the core block must be copied exactly. This includes an
// lfo3Shape change and a slot 9 target of 300, which lies outside the matrix target range.
TEST (EvolvedPreset, KeepsSwitchesChoicesMatrixAndCoreBitForBit)
{
    auto current = makeFactoryPresetBank()[25];
    current.lfo3Shape = 2;
    current.matrixEnabled[9] = true;
    current.matrixTarget[9] = 300;

    auto random = generatorFor (77);
    const auto p = PresetGenerator::evolve (current, random);

    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
    {
        const auto isCore = list.begin() == getPresetCoreFields().begin();
        for (const auto& field : list)
        {
            // Core fields are compared whatever their type; the sound and effect lists only
            // compare their non-real fields.
            if (isCore || field.type != PresetField::Type::real)
            {
                EXPECT_EQ (field.get (p), field.get (current)) << field.name;
            }
        }
    }

    EXPECT_EQ (p.matrixEnabled, current.matrixEnabled);
    EXPECT_EQ (p.matrixSource, current.matrixSource);
    EXPECT_EQ (p.matrixTarget, current.matrixTarget);
    EXPECT_EQ (p.matrixAmount, current.matrixAmount);
    // With seed 77, mainDynamics must differ, so the test would catch an evolve that returned its
    // input unchanged.
    EXPECT_NE (p.mainDynamics, current.mainDynamics);
}

// Creating or evolving through the processor returns a record with a session-numbered name but
// applies nothing. Only applyPresetData changes the current sound and its name.
TEST (GeneratedPreset, TheProcessorsCallsAreFreshEveryTimeAndChangeNothing)
{
    VorlaneMervaAudioProcessor processor;
    const auto before = processor.captureCurrentPresetData();

    const auto a = processor.createRandomVorlanePreset();
    const auto b = processor.createRandomVorlanePreset();
    const auto evolved = processor.evolveCurrentVorlanePreset();
    // Two consecutive random calls must differ, so the processor does not reseed its generator to
    // the same state each time.
    EXPECT_NE (a.mainDensity, b.mainDensity);
    EXPECT_EQ (evolved.name, "Evolved Vorlane 1");

    const auto after = processor.captureCurrentPresetData();
    EXPECT_EQ (after.mainDensity, before.mainDensity);
    EXPECT_EQ (processor.getCurrentPresetName(), "Aurelium Thread");

    processor.applyPresetData (a);
    EXPECT_EQ (processor.getCurrentPresetName(), "Inspired Vorlane 1");
    EXPECT_EQ (processor.getProgramName (0), "Inspired Vorlane 1");
    // Applying a record leaves the factory flag as it was; marking it user-made is left to whoever
    // calls applyPresetData.
    EXPECT_TRUE (processor.isCurrentPresetFactory());  // the caller decides
}

// Renders 24 generated sounds, half of them also evolved, and requires finite samples, a peak of
// at most 1.2 and an RMS above 1e-3 so that none is silent.
TEST (GeneratedPreset, EveryGeneratedSoundPlaysWithinTheLimiterBound)
{
    for (int seed = 0; seed < 24; ++seed)
    {
        // A new host for each seed keeps tails and controller state from one sound out of the
        // next.
        PreparedProcessor host (48000.0, 512);
        auto record = randomFrom (seed * 31 + 5);
        if (seed % 2 == 1)
        {
            auto random = generatorFor (seed);
            record = PresetGenerator::evolve (record, random);
        }
        host.processor.applyPresetData (record);

        juce::MidiBuffer midi;
        for (const auto note : { 36, 60, 67, 84 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (40 + seed * 3)), 0);
        // Full mod wheel at sample 10 and channel pressure at sample 20 drive the six controller
        // routes every generated sound carries.
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 10);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 100), 20);
        const auto audio = host.render (40, midi);

        ASSERT_TRUE (allFinite (audio)) << seed;
        EXPECT_LE (peak (audio), 1.2f) << seed;
        EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 1.0e-3f) << seed;
    }
}
