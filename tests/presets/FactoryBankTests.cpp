/*
 * Checks the factory preset bank and how the processor exposes it. Two helpers support the checks:
 * one counts standard matrix routes, meaning enabled slots whose source is 10 or 11, and the other
 * counts sound and effect fields that differ between two records. The tests pin the bank's names,
 * its categories, its fixed switches and a sample of its values. They also require every pair of
 * entries to differ widely and check the order of each entry's matrix slots. The rest cover the
 * start sound, category listings with user presets and favourites, audible and distinct renders
 * for each entry, and the single host program that follows the current preset.
 */
#include "TestSupport.h"

#include <presets/FactoryPresetBank.h>
#include <presets/PresetFields.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Expected names in bank order: entry i must carry bankNames[i], so reordering the bank means
// reordering this table.
const char* const bankNames[32] = {
    "Aurelium Thread", "Veyra Canticle", "Radiant Impulse", "Glass Ascension", "Obsidian Veil", "Vesper Canticle",
    "Ashen Impulse", "Hollow Overtone", "Lunar Resonance", "Cavern Canticle", "Stone Impulse", "Resonant Ghost",
    "Abyssal Drift", "Void Canticle", "Titan Impulse", "Frozen Overtone", "Radiant Swarm", "Midnight Array",
    "Abyssal Array", "Divided Constellation", "Nearfield Convergence", "Grand Merva Field", "Rising Event Horizon",
    "Impact Constellation", "Perigee Impact", "Crystal Phase", "Friction Scar", "Impulse Engine",
    "Xenon Filament Mass", "Void Gravity Array", "Crystal Merva Halo", "Vorlane Grand Merva"
};

int countStandardRoutes (const PresetData& p, size_t from)
{
    int count = 0;
    // Scans slot indices from 'from' up to 11, and the matching slots need not be adjacent; a
    // 'from' of 12 or more gives 0.
    for (size_t i = from; i < 12; ++i)
        count += p.matrixEnabled[i] && (p.matrixSource[i] == 10 || p.matrixSource[i] == 11) ? 1 : 0;
    return count;
}

int differingFields (const PresetData& a, const PresetData& b)
{
    int count = 0;
    // Compares each field's getter value on the two records, over the sound list and then the
    // effect list, and counts the mismatches.
    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields() })
        for (const auto& field : list)
            count += field.get (a) != field.get (b) ? 1 : 0;
    return count;
}
} // namespace

TEST (FactoryBank, HoldsThirtyTwoEntriesInEightCategories)
{
    const auto bank = makeFactoryPresetBank();
    // ASSERT rather than EXPECT, since the loop below indexes bankNames with the bank's size.
    ASSERT_EQ (bank.size(), 32u);

    for (size_t i = 0; i < bank.size(); ++i)
    {
        EXPECT_EQ (bank[i].name, bankNames[i]);
        // Categories come in blocks of four: integer division maps entries 0 to 3 to category 0
        // and, for example, entry 22 to category 5.
        EXPECT_EQ (bank[i].category, getFactoryCategoryNames()[(int) i / 4]) << i;
        EXPECT_TRUE (bank[i].chorusEnabled && bank[i].reverbEnabled && bank[i].filter1Enabled) << i;
        EXPECT_FALSE (bank[i].filter2Enabled || bank[i].lfo2Enabled || bank[i].modEnv3Enabled || bank[i].modEnv4Enabled) << i;
        // An enabled delay must use type 5, and a disabled one must keep type 0.
        EXPECT_EQ (bank[i].delayType, bank[i].delayEnabled ? 5 : 0) << i;
        EXPECT_EQ (bank[i].unisonVoices, 1);
        EXPECT_EQ (bank[i].unisonSpread, 0.0f);
    }

    // The table's columns, for a sample of entries.
    EXPECT_EQ (bank[22].mainGesture, 0.6666667f);
    // Exact float equality, so the stored constants must match these literals bit for bit.
    EXPECT_EQ (bank[22].mainAttack, 0.54f);
    EXPECT_TRUE (bank[22].modEnv2Enabled && bank[22].ensembleFxEnabled);
    EXPECT_EQ (bank[29].mainRelease, 1.36f);
    EXPECT_EQ (bank[29].reverbType, 5);
    EXPECT_TRUE (bank[29].rnd2Enabled && bank[29].dimensionEnabled && bank[29].delayEnabled);
    EXPECT_TRUE (bank[30].atmosphereEnabled && bank[30].lfo3Enabled);
    EXPECT_FALSE (bank[4].atmosphereEnabled || bank[4].ensembleFxEnabled || bank[4].modEnv1Enabled);
}

TEST (FactoryBank, EveryEntryIsItsOwnSound)
{
    const auto bank = makeFactoryPresetBank();
    for (size_t a = 0; a < bank.size(); ++a)
        for (size_t b = a + 1; b < bank.size(); ++b)
            EXPECT_GT (differingFields (bank[a], bank[b]), 10) << bank[a].name << " / " << bank[b].name;
}

TEST (FactoryBank, OwnRoutesComeFirstThenTheStandardRoutes)
{
    const auto bank = makeFactoryPresetBank();

    // Entry 9: two motion-envelope routes, then the six standard routes.
    const auto& cavern = bank[9];
    EXPECT_TRUE (cavern.modEnv1Enabled);
    // Slots 0 and 1 hold this entry's own routes, both from source 6 with small positive amounts.
    EXPECT_EQ (cavern.matrixSource[0], 6);
    EXPECT_EQ (cavern.matrixTarget[0], findMatrixTargetIndex ("shapeLowBody"));
    EXPECT_FLOAT_EQ (cavern.matrixAmount[0], 0.035f);
    EXPECT_EQ (cavern.matrixSource[1], 6);
    EXPECT_EQ (cavern.matrixTarget[1], findMatrixTargetIndex ("gestureBowPressure"));
    EXPECT_FLOAT_EQ (cavern.matrixAmount[1], 0.03f);
    // Counting from slot 2 finds exactly six standard routes; slot 2 must itself be one, and slot
    // 8 must be off.
    EXPECT_EQ (countStandardRoutes (cavern, 2), 6);
    EXPECT_EQ (cavern.matrixSource[2], 10);
    EXPECT_FALSE (cavern.matrixEnabled[8]);

    for (const auto& preset : bank)
    {
        int own = 0;
        // An entry's own routes are the leading run of enabled slots with a source below 10, which
        // stops at the first disabled slot or the first source of 10 or more; entry 9 gives 2.
        while (own < 12 && preset.matrixEnabled[(size_t) own] && preset.matrixSource[(size_t) own] < 10)
            ++own;
        EXPECT_LE (own, 2) << preset.name;
        // Whatever follows the own routes must contain exactly six standard routes.
        EXPECT_EQ (countStandardRoutes (preset, (size_t) own), 6) << preset.name;
    }
}

TEST (FactoryBank, TheStartSoundIsTheFirstEntry)
{
    // A newly built processor must already hold the first bank entry as a factory preset.
    VorlaneMervaAudioProcessor processor;
    EXPECT_EQ (processor.getCurrentPresetName(), "Aurelium Thread");
    EXPECT_EQ (processor.getCurrentPresetCategory(), "Luminous Filaments");
    EXPECT_TRUE (processor.isCurrentPresetFactory());
    EXPECT_EQ (getParameter (processor, "mainEnsembleCore"), 0.0f);
    EXPECT_EQ (getParameter (processor, "filter1Cutoff"), 13200.0f);
    EXPECT_EQ (getParameter (processor, "reverbType"), 1.0f);
    // One sixth has no exact float form, so a tolerance is used.
    EXPECT_NEAR (getParameter (processor, "mainField"), 1.0f / 6.0f, 1.0e-6f);

    // Parameter IDs number slots from 1, while the record's arrays index them from 0.
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_EQ (getParameter (processor, matrixSlotParameterId (slot, "Enabled")), 1.0f) << slot;
    EXPECT_EQ (getParameter (processor, "matrix1Source"), 10.0f);
    EXPECT_EQ (getParameter (processor, "matrix1Target"), 5.0f);
    EXPECT_EQ (getParameter (processor, "matrix6Source"), 11.0f);
    for (int slot = 7; slot <= 12; ++slot)
        EXPECT_EQ (getParameter (processor, matrixSlotParameterId (slot, "Enabled")), 0.0f) << slot;
}

TEST (FactoryBank, ListsPresetsByCategoryAndRule)
{
    VorlaneMervaAudioProcessor processor;
    // A category lists its entries in bank order; this category is block 5, entries 20 to 23.
    EXPECT_EQ (processor.getFactoryPresetNames ("Grand Convergences"),
               juce::StringArray ({ "Nearfield Convergence", "Grand Merva Field", "Rising Event Horizon", "Impact Constellation" }));
    EXPECT_EQ (processor.getFactoryPresetNames ("All Sounds").size(), 32);
    EXPECT_TRUE (processor.getFactoryPresetNames ("User").isEmpty());
    EXPECT_TRUE (processor.getFactoryPresetNames ("No Such Category").isEmpty());
    EXPECT_TRUE (processor.getFactoryPresetNames ("luminous filaments").isEmpty());  // exact match only

    PresetData mine;
    mine.name = "Night Choir";
    mine.category = "User";
    processor.addUserPreset (mine);
    PresetData twin;
    twin.name = "Crystal Phase";
    twin.category = "User";
    // A user preset may share a bank entry's name, and both stay listed.
    processor.addUserPreset (twin);

    const auto all = processor.getFactoryPresetNames ("All Sounds");
    // User presets follow the 32 bank entries in the order added, at indices 32 and 33.
    EXPECT_EQ (all.size(), 34);
    EXPECT_EQ (all[32], "Night Choir");
    EXPECT_EQ (processor.getFactoryPresetNames ("User"), juce::StringArray ({ "Night Choir", "Crystal Phase" }));

    processor.setFavourite ("Night Choir", true);
    processor.setFavourite ("Crystal Phase", true);
    // Favourites are set by name, so "Crystal Phase" marks both bank entry 25 and the user twin at
    // 33; the list follows the All Sounds order: 25, 32, 33.
    EXPECT_EQ (processor.getFactoryPresetNames ("Favourites"), juce::StringArray ({ "Crystal Phase", "Night Choir", "Crystal Phase" }));
    // Clearing by name drops both entries of that name.
    processor.setFavourite ("Crystal Phase", false);
    EXPECT_EQ (processor.getFactoryPresetNames ("Favourites"), juce::StringArray ({ "Night Choir" }));

    EXPECT_EQ (processor.findFactoryPresetIndex ("Crystal Phase", "User"), 25);  // the bank entry wins
    // An empty category searches everything; a name not found gives -1.
    EXPECT_EQ (processor.findFactoryPresetIndex ("Night Choir", {}), 32);
    EXPECT_EQ (processor.findFactoryPresetIndex ("Nothing", {}), -1);
}

TEST (FactoryBank, EveryPresetPlaysAndSoundsDifferent)
{
    std::vector<std::vector<float>> renders;

    for (int entry = 0; entry < 32; ++entry)
    {
        // A fresh host for each entry, so nothing carries over from the previous render.
        PreparedProcessor host (48000.0, 512);
        host.processor.applyPresetData (host.processor.getFactoryPresets()[(size_t) entry]);

        juce::MidiBuffer midi;
        // Four notes start at sample 0 with velocity 100 and are held through the render, then
        // released together for the tail.
        for (const auto note : { 48, 55, 64, 71 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        auto audio = host.render (60, midi);
        juce::MidiBuffer off;
        for (const auto note : { 48, 55, 64, 71 })
            off.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        const auto tail = host.render (20, off);

        const auto name = host.processor.getCurrentPresetName();
        // ASSERT, so a non-finite render stops this entry before the level checks.
        ASSERT_TRUE (allFinite (audio) && allFinite (tail)) << name;
        EXPECT_LE (peak (audio), 1.2f) << name;
        // Channel 0 must carry audible signal over the whole held render.
        EXPECT_GT (audio.getRMSLevel (0, 0, audio.getNumSamples()), 0.01f) << name;

        // A fingerprint: the level in slices of the render.
        std::vector<float> fingerprint;
        // Only whole 2048-sample slices count: a render of 5000 samples gives two slices, and its
        // last 904 samples are ignored.
        for (int start = 0; start + 2048 <= audio.getNumSamples(); start += 2048)
            fingerprint.push_back (audio.getRMSLevel (0, start, 2048) + audio.getRMSLevel (1, start, 2048));
        renders.push_back (fingerprint);
    }

    for (size_t a = 0; a < renders.size(); ++a)
        for (size_t b = a + 1; b < renders.size(); ++b)
            EXPECT_NE (renders[a], renders[b]) << a << " / " << b;
}

TEST (HostPrograms, ThereIsOneProgramNamedAfterTheCurrentPreset)
{
    VorlaneMervaAudioProcessor processor;
    // The host sees a single program, whose name tracks the current preset.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Aurelium Thread");

    processor.applyPresetData (processor.getFactoryPresets()[12]);
    EXPECT_EQ (processor.getProgramName (0), "Abyssal Drift");

    processor.setCurrentProgram (5);  // nothing to switch to
    EXPECT_EQ (processor.getProgramName (0), "Abyssal Drift");

    // Renaming program 0 renames the current preset itself.
    processor.changeProgramName (0, "My Drift");
    EXPECT_EQ (processor.getCurrentPresetName(), "My Drift");
}
