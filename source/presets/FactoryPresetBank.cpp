/*
 * Builds the 32 factory presets from two tables. The characters table gives each entry's name,
 * category, main controls, reverb type, switch bits and up to two own modulation routes, and the
 * voicings table adds material, envelope and effect colour. makeFactoryPresetBank writes the first
 * and last entries field by field and designs the thirty in between: applySharedSettings, then
 * applyCharacter, then designEntry, which interpolates between values matching those two written
 * entries. Every entry then gets its own routes in the first two matrix slots, followed by the
 * default performance-expression routes. The order matters, since designEntry reads switches that
 * applyCharacter sets, and addOwnRoutes switches on modules that applySharedSettings turned off.
 */
#include "FactoryPresetBank.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "PresetParameterMapping.h"

#include "../engine/VorlaneDspMath.h"

using vorlane::clamp01;

namespace
{
// Modules and effects an entry switches on beyond chorus, reverb and filter 1.
enum Switch : unsigned
{
    // One bit per module or effect, each tested in applyCharacter. LFO 2 and envelopes 3 and 4
    // have no bit, so designed entries keep them off.
    lfo1Enabled = 1u << 0,
    lfo3Enabled = 1u << 1,
    rnd1Enabled = 1u << 2,
    rnd2Enabled = 1u << 3,
    modEnv1Enabled = 1u << 4,
    modEnv2Enabled = 1u << 5,
    ensembleFxEnabled = 1u << 6,
    dimensionEnabled = 1u << 7,
    delayEnabled = 1u << 8,
    atmosphereEnabled = 1u << 9
};

// Matrix source indices of the modules the entries' own routes use.
enum Source
{
    // These values are stored unchanged as matrixSource, and setUpRouteSource switches on the
    // module for each.
    lfo1 = 1,
    lfo3 = 3,
    random1 = 4,
    random2 = 5,
    motionEnvelope1 = 6,
    motionEnvelope2 = 7
};

// A default Route, with source 0 and a null target, marks an unused slot. An empty brace list in
// the table leaves both routes that way, and addOwnRoutes skips them.
struct Route
{
    int source = 0;
    const char* target = nullptr;
    float amount = 0.0f;
};

// The character of an entry: its main controls, reverb type, switches and
// own modulation routes.
struct Character
{
    const char* name;
    const char* category;
    // A gesture between 0.75 and 0.9 marks an impulse entry. The field, measured from 0.1666667,
    // sets the room size in designEntry.
    float gesture, field;
    // Stored as mainEnsembleCore without change.
    int core;
    // density, spread and brightness drive most of designEntry. attack sets the transient and
    // bloom, and release sets the delay time.
    float dynamics, density, spread, tension, brightness, air, attack, release;
    int reverbType;
    unsigned switches;
    // Up to two routes, filled from the front.
    Route routes[2];
};

// clang-format off
constexpr Character characters[32] = {
    { "Aurelium Thread", "Luminous Filaments", 0.0f, 0.1666667f, 0, 0.64f, 0.24f, 0.18f, 0.5f, 0.7f, 0.5f, 0.24f, 0.62f, 1, 0, {  } },
    { "Veyra Canticle", "Luminous Filaments", 0.1666667f, 0.1666667f, 0, 0.74f, 0.24f, 0.18f, 0.5f, 0.62f, 0.5f, 0.2f, 0.76f, 1, Switch::modEnv1Enabled, { { motionEnvelope1, "gestureBowPressure", 0.045f } } },
    { "Radiant Impulse", "Luminous Filaments", 0.8333333f, 0.0f, 0, 0.72f, 0.24f, 0.18f, 0.5f, 0.72f, 0.5f, 0.01f, 0.18f, 0, 0, {  } },
    { "Glass Ascension", "Luminous Filaments", 0.0f, 0.5f, 0, 0.54f, 0.24f, 0.18f, 0.5f, 0.92f, 0.74f, 0.16f, 0.66f, 2, Switch::ensembleFxEnabled, {  } },
    { "Obsidian Veil", "Umbral Fibres", 0.0f, 0.1666667f, 0, 0.64f, 0.28f, 0.16f, 0.44f, 0.53f, 0.34f, 0.24f, 0.62f, 1, 0, {  } },
    { "Vesper Canticle", "Umbral Fibres", 0.1666667f, 0.1666667f, 0, 0.74f, 0.28f, 0.16f, 0.44f, 0.53f, 0.34f, 0.2f, 0.82f, 1, Switch::modEnv1Enabled, { { motionEnvelope1, "shapeBodyWeight", 0.04f } } },
    { "Ashen Impulse", "Umbral Fibres", 0.8333333f, 0.0f, 0, 0.72f, 0.28f, 0.16f, 0.44f, 0.53f, 0.34f, 0.01f, 0.2f, 0, 0, {  } },
    { "Hollow Overtone", "Umbral Fibres", 0.0f, 0.5f, 0, 0.54f, 0.28f, 0.16f, 0.44f, 0.72f, 0.58f, 0.16f, 0.66f, 2, Switch::ensembleFxEnabled, {  } },
    { "Lunar Resonance", "Resonant Vessels", 0.0f, 0.1666667f, 0, 0.6f, 0.3f, 0.15f, 0.4f, 0.42f, 0.24f, 0.26f, 0.7f, 1, 0, {  } },
    { "Cavern Canticle", "Resonant Vessels", 0.1666667f, 0.1666667f, 0, 0.78f, 0.3f, 0.15f, 0.4f, 0.42f, 0.24f, 0.2f, 0.76f, 1, Switch::modEnv1Enabled, { { motionEnvelope1, "shapeLowBody", 0.035f }, { motionEnvelope1, "gestureBowPressure", 0.03f } } },
    { "Stone Impulse", "Resonant Vessels", 0.8333333f, 0.0f, 0, 0.72f, 0.3f, 0.15f, 0.4f, 0.42f, 0.24f, 0.01f, 0.23f, 0, 0, {  } },
    { "Resonant Ghost", "Resonant Vessels", 0.0f, 0.5f, 0, 0.54f, 0.3f, 0.15f, 0.4f, 0.64f, 0.56f, 0.16f, 0.66f, 2, Switch::ensembleFxEnabled, {  } },
    { "Abyssal Drift", "Abyssal Merva", 0.0f, 0.1666667f, 0, 0.6f, 0.34f, 0.13f, 0.34f, 0.27f, 0.13f, 0.28f, 0.74f, 1, 0, {  } },
    { "Void Canticle", "Abyssal Merva", 0.1666667f, 0.1666667f, 0, 0.76f, 0.34f, 0.13f, 0.34f, 0.27f, 0.13f, 0.2f, 0.76f, 1, Switch::modEnv1Enabled, { { motionEnvelope1, "shapeBodyWeight", 0.032f } } },
    { "Titan Impulse", "Abyssal Merva", 0.8333333f, 0.0f, 0, 0.72f, 0.34f, 0.13f, 0.34f, 0.27f, 0.13f, 0.01f, 0.28f, 0, 0, {  } },
    { "Frozen Overtone", "Abyssal Merva", 0.0f, 0.5f, 0, 0.54f, 0.34f, 0.13f, 0.34f, 0.58f, 0.37f, 0.16f, 0.66f, 2, Switch::ensembleFxEnabled, {  } },
    { "Radiant Swarm", "Clustered Strands", 0.0f, 0.3333333f, 4, 0.6f, 0.68f, 0.68f, 0.48f, 0.66f, 0.46f, 0.24f, 0.62f, 2, Switch::ensembleFxEnabled, {  } },
    { "Midnight Array", "Clustered Strands", 0.1666667f, 0.3333333f, 2, 0.68f, 0.7f, 0.62f, 0.44f, 0.52f, 0.34f, 0.14f, 0.56f, 2, Switch::ensembleFxEnabled, {  } },
    { "Abyssal Array", "Clustered Strands", 0.1666667f, 0.3333333f, 2, 0.66f, 0.78f, 0.44f, 0.34f, 0.27f, 0.14f, 0.14f, 0.56f, 2, Switch::ensembleFxEnabled, {  } },
    { "Divided Constellation", "Clustered Strands", 0.0f, 0.3333333f, 4, 0.6f, 0.74f, 0.76f, 0.44f, 0.54f, 0.38f, 0.24f, 0.62f, 2, Switch::ensembleFxEnabled, {  } },
    { "Nearfield Convergence", "Grand Convergences", 0.0f, 0.1666667f, 1, 0.6f, 0.58f, 0.54f, 0.44f, 0.54f, 0.38f, 0.24f, 0.62f, 1, 0, {  } },
    { "Grand Merva Field", "Grand Convergences", 0.1666667f, 0.5f, 3, 0.72f, 0.84f, 0.76f, 0.44f, 0.54f, 0.38f, 0.14f, 0.56f, 2, Switch::ensembleFxEnabled, {  } },
    { "Rising Event Horizon", "Grand Convergences", 0.6666667f, 0.5f, 3, 0.66f, 0.84f, 0.76f, 0.44f, 0.54f, 0.38f, 0.54f, 0.9f, 2, Switch::modEnv2Enabled | Switch::ensembleFxEnabled, { { motionEnvelope2, "mainDynamics", 0.06f }, { motionEnvelope2, "mainBrightness", 0.035f } } },
    { "Impact Constellation", "Grand Convergences", 0.8333333f, 0.3333333f, 3, 0.82f, 0.84f, 0.68f, 0.6f, 0.54f, 0.38f, 0.02f, 0.3f, 2, Switch::ensembleFxEnabled, {  } },
    { "Perigee Impact", "Fractured Gestures", 0.8333333f, 0.3333333f, 2, 0.7f, 0.7f, 0.76f, 0.44f, 0.54f, 0.38f, 0.004f, 0.22f, 2, Switch::ensembleFxEnabled, {  } },
    { "Crystal Phase", "Fractured Gestures", 0.0f, 0.8333333f, 5, 0.54f, 0.68f, 0.68f, 0.48f, 0.88f, 0.7f, 0.16f, 0.66f, 4, Switch::rnd1Enabled | Switch::dimensionEnabled | Switch::atmosphereEnabled, { { random1, "shapeShimmer", 0.048f } } },
    { "Friction Scar", "Fractured Gestures", 0.1666667f, 0.0f, 2, 0.64f, 0.7f, 0.28f, 0.58f, 0.7f, 0.48f, 0.12f, 0.5f, 0, 0, {  } },
    { "Impulse Engine", "Fractured Gestures", 0.8333333f, 0.0f, 2, 0.74f, 0.72f, 0.28f, 0.44f, 0.54f, 0.38f, 0.002f, 0.26f, 0, 0, {  } },
    { "Xenon Filament Mass", "Vorlane Realms", 1.0f, 0.8333333f, 6, 0.68f, 0.68f, 0.68f, 0.48f, 0.66f, 0.46f, 0.13f, 0.66f, 4, Switch::rnd1Enabled | Switch::dimensionEnabled, { { random1, "ensembleToneVariation", 0.05f } } },
    { "Void Gravity Array", "Vorlane Realms", 0.0f, 1.0f, 6, 0.54f, 0.78f, 0.48f, 0.34f, 0.27f, 0.14f, 0.56f, 1.36f, 5, Switch::rnd2Enabled | Switch::dimensionEnabled | Switch::delayEnabled, { { random2, "ensembleResonanceVariation", 0.045f } } },
    { "Crystal Merva Halo", "Vorlane Realms", 0.0f, 1.0f, 5, 0.54f, 0.84f, 0.76f, 0.44f, 0.76f, 0.62f, 0.16f, 0.66f, 5, Switch::lfo3Enabled | Switch::dimensionEnabled | Switch::delayEnabled | Switch::atmosphereEnabled, { { lfo3, "shapeCrystal", 0.05f } } },
    { "Vorlane Grand Merva", "Vorlane Realms", 1.0f, 0.5f, 6, 0.78f, 0.92f, 0.88f, 0.64f, 0.54f, 0.38f, 0.13f, 0.66f, 2, Switch::lfo1Enabled | Switch::rnd1Enabled | Switch::ensembleFxEnabled | Switch::dimensionEnabled, { { lfo1, "gestureMotion", 0.035f }, { random1, "ensembleToneVariation", 0.03f } } },};
// clang-format on

// How a designed entry colours its character: body materials and upper
// partials, gesture details, envelope shape and effect levels.
struct Voicing
{
    // The material amounts are copied into the shape parameters. grain is also halved into
    // gestureGrain.
    float wood, glass, metal, crystal, shimmer, frost, grain;
    // scrape feeds friction and bow noise as well as gestureScrape. swell and tremolo are copied
    // as they are.
    float scrape, swell, tremolo;
    float ampDecay, ampSustain;    // impulses decay to a lower sustain
    // Becomes filter1Resonance.
    float filterResonance;
    // Becomes chorusMix.
    float chorusMix;
    float fxAmount, fxMix;         // the entry's ensemble or dimension effect
};

// Entries 1 to 30 (rows 0 and 31 are written out in full below).
// clang-format off
constexpr Voicing voicings[32] = {
    //  wood  glass metal crys  shim  frost grain scrap swell trem  decay sust  res   chor  fxAmt fxMix
    { },                                                                                                   // 0 Aurelium Thread
    { 0.55f, 0.06f, 0.0f, 0.0f, 0.06f, 0.0f, 0.0f, 0.0f, 0.12f, 0.3f, 0.02f, 0.98f, 0.1f, 0.08f, 0.0f, 0.0f },   // 1 Veyra Canticle
    { 0.3f, 0.22f, 0.05f, 0.12f, 0.08f, 0.04f, 0.0f, 0.0f, 0.0f, 0.5f, 0.34f, 0.42f, 0.14f, 0.06f, 0.0f, 0.0f },  // 2 Radiant Impulse
    { 0.2f, 0.48f, 0.0f, 0.18f, 0.22f, 0.1f, 0.0f, 0.0f, 0.06f, 0.5f, 0.03f, 0.97f, 0.1f, 0.05f, 0.26f, 0.16f },  // 3 Glass Ascension
    { 0.7f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 0.04f, 0.0f, 0.05f, 0.5f, 0.02f, 0.98f, 0.12f, 0.07f, 0.0f, 0.0f },    // 4 Obsidian Veil
    { 0.66f, 0.02f, 0.06f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.14f, 0.3f, 0.03f, 0.96f, 0.1f, 0.09f, 0.0f, 0.0f },    // 5 Vesper Canticle
    { 0.5f, 0.0f, 0.14f, 0.0f, 0.0f, 0.0f, 0.06f, 0.0f, 0.0f, 0.5f, 0.4f, 0.35f, 0.16f, 0.05f, 0.0f, 0.0f },      // 6 Ashen Impulse
    { 0.34f, 0.24f, 0.0f, 0.06f, 0.12f, 0.04f, 0.0f, 0.0f, 0.04f, 0.5f, 0.03f, 0.97f, 0.1f, 0.06f, 0.24f, 0.15f },// 7 Hollow Overtone
    { 0.58f, 0.08f, 0.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.0f, 0.08f, 0.5f, 0.02f, 0.98f, 0.14f, 0.08f, 0.0f, 0.0f },   // 8 Lunar Resonance
    { 0.64f, 0.0f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.12f, 0.3f, 0.03f, 0.97f, 0.12f, 0.08f, 0.0f, 0.0f },    // 9 Cavern Canticle
    { 0.46f, 0.0f, 0.1f, 0.04f, 0.0f, 0.0f, 0.05f, 0.0f, 0.0f, 0.5f, 0.38f, 0.38f, 0.18f, 0.05f, 0.0f, 0.0f },    // 10 Stone Impulse
    { 0.3f, 0.2f, 0.0f, 0.08f, 0.14f, 0.06f, 0.0f, 0.0f, 0.04f, 0.5f, 0.03f, 0.96f, 0.1f, 0.07f, 0.3f, 0.17f },   // 11 Resonant Ghost
    { 0.74f, 0.0f, 0.05f, 0.0f, 0.0f, 0.0f, 0.03f, 0.0f, 0.1f, 0.5f, 0.02f, 0.98f, 0.1f, 0.09f, 0.0f, 0.0f },     // 12 Abyssal Drift
    { 0.7f, 0.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.16f, 0.3f, 0.03f, 0.97f, 0.1f, 0.08f, 0.0f, 0.0f },      // 13 Void Canticle
    { 0.52f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.06f, 0.0f, 0.0f, 0.5f, 0.42f, 0.4f, 0.2f, 0.05f, 0.0f, 0.0f },       // 14 Titan Impulse
    { 0.22f, 0.3f, 0.0f, 0.12f, 0.16f, 0.2f, 0.0f, 0.0f, 0.04f, 0.5f, 0.03f, 0.96f, 0.08f, 0.06f, 0.28f, 0.16f }, // 15 Frozen Overtone
    { 0.5f, 0.14f, 0.0f, 0.06f, 0.1f, 0.0f, 0.0f, 0.0f, 0.04f, 0.5f, 0.02f, 0.98f, 0.1f, 0.08f, 0.34f, 0.18f },   // 16 Radiant Swarm
    { 0.62f, 0.0f, 0.06f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.06f, 0.3f, 0.03f, 0.97f, 0.1f, 0.07f, 0.3f, 0.16f },    // 17 Midnight Array
    { 0.7f, 0.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.03f, 0.0f, 0.06f, 0.3f, 0.03f, 0.97f, 0.1f, 0.06f, 0.26f, 0.14f },   // 18 Abyssal Array
    { 0.48f, 0.16f, 0.0f, 0.08f, 0.12f, 0.04f, 0.0f, 0.0f, 0.04f, 0.5f, 0.02f, 0.98f, 0.08f, 0.07f, 0.36f, 0.18f },// 19 Divided Constellation
    { 0.66f, 0.04f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.06f, 0.5f, 0.02f, 0.98f, 0.1f, 0.08f, 0.0f, 0.0f },     // 20 Nearfield Convergence
    { 0.68f, 0.1f, 0.06f, 0.06f, 0.1f, 0.0f, 0.0f, 0.0f, 0.08f, 0.3f, 0.03f, 0.97f, 0.08f, 0.07f, 0.3f, 0.15f },  // 21 Grand Merva Field
    { 0.6f, 0.12f, 0.0f, 0.08f, 0.14f, 0.0f, 0.0f, 0.0f, 0.3f, 0.4f, 0.02f, 0.98f, 0.08f, 0.06f, 0.32f, 0.16f },  // 22 Rising Event Horizon
    { 0.56f, 0.0f, 0.12f, 0.05f, 0.0f, 0.0f, 0.04f, 0.0f, 0.0f, 0.5f, 0.3f, 0.48f, 0.14f, 0.05f, 0.26f, 0.13f },  // 23 Impact Constellation
    { 0.5f, 0.06f, 0.14f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.0f, 0.5f, 0.36f, 0.4f, 0.16f, 0.05f, 0.22f, 0.12f },   // 24 Perigee Impact
    { 0.12f, 0.26f, 0.0f, 0.5f, 0.24f, 0.16f, 0.0f, 0.0f, 0.04f, 0.5f, 0.03f, 0.96f, 0.1f, 0.05f, 0.3f, 0.16f },  // 25 Crystal Phase
    { 0.56f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.12f, 0.28f, 0.0f, 0.4f, 0.05f, 0.9f, 0.16f, 0.06f, 0.0f, 0.0f },     // 26 Friction Scar
    { 0.44f, 0.04f, 0.18f, 0.0f, 0.0f, 0.0f, 0.08f, 0.06f, 0.0f, 0.5f, 0.4f, 0.36f, 0.18f, 0.05f, 0.0f, 0.0f },   // 27 Impulse Engine
    { 0.4f, 0.16f, 0.14f, 0.16f, 0.18f, 0.08f, 0.04f, 0.0f, 0.04f, 0.5f, 0.03f, 0.96f, 0.1f, 0.06f, 0.34f, 0.15f },// 28 Xenon Filament Mass
    { 0.6f, 0.0f, 0.1f, 0.04f, 0.06f, 0.0f, 0.0f, 0.0f, 0.12f, 0.5f, 0.02f, 0.98f, 0.08f, 0.07f, 0.3f, 0.14f },   // 29 Void Gravity Array
    { 0.18f, 0.3f, 0.0f, 0.46f, 0.26f, 0.14f, 0.0f, 0.0f, 0.06f, 0.5f, 0.03f, 0.96f, 0.08f, 0.05f, 0.28f, 0.14f },// 30 Crystal Merva Halo
    { },                                                                                                   // 31 Vorlane Grand Merva
};
// clang-format on

float lerp (float from, float to, float amount)
{
    // No clamping is done here. Every caller passes an amount derived from clamped values, so
    // results stay between the two ends.
    return from + (to - from) * amount;
}

// Settings every entry shares where they differ from the record defaults.
void applySharedSettings (PresetData& p)
{
    // Each value here equals what writeAureliumThread writes for the same field, so designed
    // entries start from the first entry's base.
    p.filter1Enabled = true;
    p.filter2Enabled = false;
    p.filter1Drive = 0.03f;
    p.filter1Velocity = 0.18f;
    p.filter2Resonance = 0.06f;
    p.filter2KeyTrack = 0.16f;
    p.filterEnvDecay = 0.55f;
    p.filterEnvSustain = 0.76f;
    p.filterEnvRelease = 1.8f;
    p.filterEnvVelocity = 0.24f;
    p.gestureWeight = 0.54f;
    p.gestureWidth = 0.36f;
    p.gestureMotion = 0.22f;
    p.shapeBreath = 0.02f;
    p.envAmpVelocity = 0.64f;
    p.envGestureVelocity = 0.56f;
    p.envBodyVelocity = 0.42f;
    p.envSpectralVelocity = 0.48f;
    // Every modulation module starts off. applyCharacter and setUpRouteSource switch back on the
    // ones an entry uses.
    p.lfo1Enabled = p.lfo2Enabled = p.lfo3Enabled = false;
    p.rnd1Enabled = p.rnd2Enabled = false;
    p.modEnv1Enabled = p.modEnv2Enabled = p.modEnv3Enabled = p.modEnv4Enabled = false;
    p.chorusAmount = 0.24f;
    p.chorusRate = 0.1f;
    p.chorusDepth = 0.22f;
    p.unisonVoices = 1;
    p.unisonSpread = 0.0f;
}

// This must run after applySharedSettings, whose module flags it overwrites, and before
// designEntry, which reads the effect switches set here.
void applyCharacter (PresetData& p, const Character& c)
{
    p.mainGesture = c.gesture;
    p.mainField = c.field;
    p.mainEnsembleCore = c.core;
    p.mainDynamics = c.dynamics;
    p.mainDensity = c.density;
    p.mainSpread = c.spread;
    p.mainTension = c.tension;
    p.mainBrightness = c.brightness;
    p.mainAir = c.air;
    p.mainAttack = c.attack;
    p.mainRelease = c.release;
    p.reverbType = c.reverbType;

    // Chorus and reverb are on for every designed entry.
    p.chorusEnabled = true;
    p.reverbEnabled = true;
    p.lfo1Enabled = (c.switches & lfo1Enabled) != 0;
    p.lfo3Enabled = (c.switches & lfo3Enabled) != 0;
    p.rnd1Enabled = (c.switches & rnd1Enabled) != 0;
    p.rnd2Enabled = (c.switches & rnd2Enabled) != 0;
    p.modEnv1Enabled = (c.switches & modEnv1Enabled) != 0;
    p.modEnv2Enabled = (c.switches & modEnv2Enabled) != 0;
    p.ensembleFxEnabled = (c.switches & ensembleFxEnabled) != 0;
    p.dimensionEnabled = (c.switches & dimensionEnabled) != 0;
    p.delayEnabled = (c.switches & delayEnabled) != 0;
    p.atmosphereEnabled = (c.switches & atmosphereEnabled) != 0;
    // The delay type is 5 when the delay is on and 0 otherwise.
    p.delayType = p.delayEnabled ? 5 : 0;
}

// Designs an entry around its character. The values move between the solo
// start sound and the grand ensemble of the last entry as the section grows
// (density), and follow brightness, tension, air, attack and field the way
// those two entries do; the voicing adds the entry's own colour.
void designEntry (PresetData& p, const Character& c, const Voicing& v)
{
    // Density 0.24, as in the first entry, gives 0 and 0.92, as in the last, gives 1. For example,
    // density 0.7 gives 0.46 / 0.68 ≈ 0.68.
    const auto section = clamp01 ((c.density - 0.24f) / (0.92f - 0.24f));
    // Brightness 0.27 gives 0.43. Entries brighter than 0.7 go negative, for example 0.92 gives
    // −0.22, and that brightens the formulas that use it.
    const auto dark = 0.7f - c.brightness;       // 0 for the bright start sound
    const auto tense = c.tension - 0.5f;
    const auto drive = c.dynamics - 0.64f;
    // Spread 0.18 gives 0 and 0.88 gives 1.
    const auto wide = clamp01 ((c.spread - 0.18f) / (0.88f - 0.18f));
    // Field 0.1666667 gives 0, 0.5 gives 0.333 and 1 gives 0.833. Field 0 gives −0.167, which
    // shrinks the room.
    const auto reach = c.field - 0.1666667f;     // more room as the field opens
    // Among the table's gestures, only 0.8333333 falls in this range.
    const auto impulse = c.gesture > 0.75f && c.gesture < 0.9f;

    // Ensemble
    p.ensembleSectionSize = lerp (0.12f, 0.9f, section);
    // Darkness shifts weight from the high section to the low. With dark 0.43 and section 0, low
    // is 0.16 + 0.129 = 0.289.
    p.ensembleLowSection = clamp01 (lerp (0.16f, 0.74f, section) + 0.3f * dark);
    p.ensembleMidSection = lerp (0.54f, 0.86f, section);
    p.ensembleHighSection = clamp01 (lerp (0.96f, 0.7f, section) - 0.3f * dark);
    p.ensembleRegisterSpread = lerp (0.2f, 0.58f, section);
    // Dark entries move octaves downward, with the effect halved at full section. Dark 0.43 and
    // section 0 give 0.06 − 0.15 = −0.09, kept within −0.3..0.2.
    p.ensembleOctaveDistribution = juce::jlimit (-0.3f, 0.2f, 0.06f - 0.35f * dark * (1.0f - 0.5f * section));
    p.ensembleTimingDivergence = lerp (0.02f, 0.14f, section);
    p.ensembleBowVariation = lerp (0.04f, 0.17f, section);
    p.ensembleToneVariation = lerp (0.03f, 0.15f, section);
    p.ensemblePhaseDivergence = lerp (0.54f, 0.82f, section);
    p.ensembleResonanceVariation = lerp (0.03f, 0.12f, section);
    // Detune follows the mean of section and width.
    p.ensembleControlledDetune = lerp (0.06f, 0.32f, 0.5f * section + 0.5f * wide);
    p.ensembleSectionWidth = lerp (0.12f, 0.82f, wide);
    p.ensemblePlayerSpread = lerp (0.12f, 0.8f, wide);
    p.ensembleCenterWeight = lerp (0.78f, 0.08f, wide);
    p.ensembleNearFarBalance = lerp (0.5f, 0.54f, section);
    p.ensembleStereoDepth = lerp (0.1f, 0.58f, wide);
    p.ensembleSeatRandomness = lerp (0.02f, 0.14f, section);
    p.ensembleCohesion = lerp (0.98f, 0.72f, section);
    p.ensembleLayer1Mix = clamp01 (lerp (0.8f, 0.9f, section) + 0.05f * dark);
    p.ensembleLayer2Mix = lerp (0.46f, 0.56f, section);
    // Air above 0.5 raises the third layer. For example, air 0.74 adds 0.048.
    p.ensembleLayer3Mix = clamp01 (lerp (0.3f, 0.22f, section) + 0.2f * (c.air - 0.5f));
    // A wider field adds motion, for example reach 0.833 adds 0.083. The result is not clamped.
    p.ensembleSectionMotion = lerp (0.08f, 0.24f, section) + 0.1f * reach;
    p.ensembleSectionWeight = lerp (0.42f, 0.68f, section);

    // Gesture
    p.gestureBowPressure = clamp01 (0.3f + 0.6f * drive + 0.7f * tense);
    p.gestureBowSpeed = clamp01 (0.38f + 0.6f * drive + 0.1f * section);
    p.gestureContactPosition = clamp01 (0.46f + 0.15f * tense);
    p.gestureRosin = clamp01 (0.32f + 0.8f * tense + 0.6f * drive);
    p.gestureFriction = clamp01 (0.16f + 0.5f * tense + 0.07f * section + 0.4f * v.scrape);
    p.gestureBowNoise = juce::jlimit (0.0f, 0.2f, 0.04f + 0.08f * section + 0.3f * v.scrape);
    // Attack 0.24 adds nothing, and shorter attacks sharpen the transient. Radiant Impulse, with
    // attack 0.01, section 0 and impulse, gives 0.12 + 0.276 + 0.12 = 0.516. Very slow attacks
    // clamp to 0.08.
    p.gestureAttackTransient = juce::jlimit (0.08f, 0.8f, 0.12f + 1.2f * (0.24f - c.attack) + 0.18f * section + (impulse ? 0.12f : 0.0f));
    p.gestureBloomTime = clamp01 (0.54f + 0.3f * (c.attack - 0.24f));
    p.gestureSwellDepth = v.swell;
    p.gestureTremoloDepth = v.tremolo;
    p.gestureScrape = v.scrape;
    // Drive and section raise excitation, and darkness lowers it.
    p.gestureHarmonicExcitation = clamp01 (0.48f + 0.5f * drive + 0.11f * section - 0.25f * dark);
    p.gestureEdge = clamp01 (0.48f + 0.6f * tense + 0.08f * section - 0.1f * dark);
    p.gestureGrain = 0.5f * v.grain;
    p.gestureBodySend = clamp01 (0.58f + 0.12f * dark);
    p.gestureDamping = clamp01 (0.54f + (impulse ? 0.08f : 0.0f));
    // Impulse entries take fixed, higher retrigger and velocity values, and slightly more damping
    // and drive.
    p.gestureRetrigger = impulse ? 0.62f : 0.52f;
    p.gestureHumanize = lerp (0.05f, 0.04f, section);
    p.gestureVelocity = impulse ? 0.7f : 0.62f;

    // Shape
    p.shapeFundamental = clamp01 (0.46f + 0.2f * section + 0.3f * dark);
    p.shapeEvenHarmonics = clamp01 (0.6f + 0.08f * section - 0.2f * dark);
    p.shapeOddHarmonics = clamp01 (0.68f - 0.16f * section + 0.4f * tense);
    // Brightness 0.7 gives 0.64 and 0.54 gives 0.5. The edge at 1002 follows the same pattern,
    // giving 0.62 and 0.5.
    p.shapeSpectralTilt = clamp01 (0.5f + 0.875f * (c.brightness - 0.54f));
    p.shapeInharmonicity = impulse ? 0.03f : 0.01f;
    p.shapeHarmonicFocus = clamp01 (0.66f - 0.08f * section + 0.2f * tense);
    // Darkness weighs heavily here. Dark 0.43 at section 0 gives 0.26 + 0.516 = 0.776.
    p.shapeLowBody = clamp01 (0.26f + 1.2f * dark + 0.3f * section);
    p.shapeMidBody = clamp01 (0.58f + 0.28f * section);
    p.shapeHighBody = clamp01 (0.9f - 0.8f * dark - 0.1f * section);
    p.shapeBodyWeight = clamp01 (0.44f + 0.2f * section + 0.5f * dark);
    p.shapeCavity = clamp01 (0.16f + 0.14f * section + 0.6f * dark);
    p.shapeBodyDensity = clamp01 (0.42f + 0.28f * section);
    p.shapeWood = v.wood;
    p.shapeGlass = v.glass;
    p.shapeMetal = v.metal;
    p.shapeCrystal = v.crystal;
    p.shapeGrain = v.grain;
    p.shapeEdge = clamp01 (0.5f + 0.75f * (c.brightness - 0.54f));
    // Air 0.5 gives about 0.62 and 0.38 gives 0.42, the first and last entries' values. The result
    // is limited to 0.2..0.9.
    p.shapeAirLayer = juce::jlimit (0.2f, 0.9f, 0.42f + 1.67f * (c.air - 0.38f));
    p.shapeShimmer = v.shimmer;
    p.shapeFrost = v.frost;
    p.shapeDamping = clamp01 (0.42f + 0.14f * section + 0.2f * dark);
    p.shapeDrive = impulse ? 0.04f : 0.02f;

    // Voice envelopes: held entries sustain, impulses fall to a lower level.
    p.envAmpDecay = v.ampDecay;
    p.envAmpSustain = v.ampSustain;
    p.envAmpCurve = 0.48f;
    p.envGestureAttack = 0.06f;
    p.envGestureDecay = 0.24f;
    p.envGestureSustain = 0.76f;
    p.envGestureRelease = 0.34f;
    p.envBodyAttack = 0.16f;
    p.envBodyDecay = 0.36f;
    p.envBodySustain = 0.82f;
    p.envBodyRelease = 0.52f;
    p.envSpectralAttack = 0.08f;
    p.envSpectralDecay = 0.26f;
    p.envSpectralSustain = 0.72f;
    p.envSpectralRelease = 0.4f;

    // Filters
    p.filter1Cutoff = juce::jlimit (900.0f, 18000.0f, 9000.0f + 26000.0f * (c.brightness - 0.54f));
    p.filter1Resonance = v.filterResonance;
    p.filter1KeyTrack = lerp (0.42f, 0.3f, section);
    p.filterAirDamping = clamp01 (0.1f + 0.08f * section + 0.2f * (0.6f - c.air));
    // Larger sections and darker tones move the low focus up, within ±0.3.
    p.filterLowFocus = juce::jlimit (-0.3f, 0.3f, -0.2f + 0.36f * section + 0.1f * dark);
    p.filterHarmonicTracking = lerp (0.34f, 0.18f, section);

    // Effects: chorus, the entry's ensemble or dimension, delay, reverb, atmosphere.
    p.chorusMix = v.chorusMix;
    p.ensembleFxRate = 0.1f;
    p.ensembleFxDepth = 0.42f;
    p.ensembleFxSpread = 0.58f;
    p.ensembleFxMix = 0.18f;
    p.dimensionRate = 0.12f;
    p.dimensionDepth = 0.34f;
    p.dimensionSpread = 0.6f;
    p.dimensionTone = 0.58f;
    p.dimensionMix = 0.16f;

    if (p.ensembleFxEnabled)
    {
        p.ensembleFxAmount = v.fxAmount;
        p.ensembleFxMix = v.fxMix;
        // A wider field speeds the ensemble effect slightly, for example reach 0.333 gives about
        // 0.093.
        p.ensembleFxRate = 0.08f + 0.04f * reach;
    }

    // An entry with both switches set gives the same voicing amount and mix to both effects.
    if (p.dimensionEnabled)
    {
        p.dimensionAmount = v.fxAmount;
        p.dimensionMix = v.fxMix;
    }

    p.delayTime = 0.34f;
    p.delayFeedback = 0.18f;
    p.delayMix = 0.0f;

    if (p.delayEnabled)
    {
        // The delay time follows the release, for example release 1.36 gives 0.583.
        p.delayTime = 0.42f + 0.12f * c.release;
        p.delayFeedback = 0.32f;
        p.delayMix = 0.09f;
    }

    // Reach 0 gives the first entry's reverb (amount 0.34, size 0.38, damp 0.58, mix 0.11). Reach
    // 0.833 gives amount 0.84, with size and mix held at their upper limits of 0.96 and 0.34.
    p.reverbAmount = juce::jlimit (0.2f, 0.86f, 0.34f + 0.6f * reach);
    p.reverbSize = juce::jlimit (0.2f, 0.96f, 0.38f + 1.02f * reach);
    p.reverbDamp = juce::jlimit (0.3f, 0.7f, 0.58f - 0.24f * reach + 0.2f * dark);
    p.reverbMix = juce::jlimit (0.08f, 0.34f, 0.11f + 0.33f * reach);

    p.glassAmount = 0.0f;
    p.glassColor = 0.54f;
    p.glassMotion = 0.0f;
    p.glassMix = 0.0f;
    p.glowAmount = 0.0f;
    p.glowWarmth = 0.62f;
    p.glowBloom = 0.3f;
    p.glowMix = 0.0f;

    // The values above are the "off" ones. Only entries with the atmosphere switch get glass and
    // glow.
    if (p.atmosphereEnabled)
    {
        p.glassAmount = 0.3f;
        p.glassColor = 0.66f;
        p.glassMotion = 0.32f;
        p.glassMix = 0.12f;
        p.glowAmount = 0.24f;
        p.glowBloom = 0.42f;
        p.glowMix = 0.1f;
    }
}

// Settings of the modules that the entries' own routes use.
void setUpRouteSource (PresetData& p, int source)
{
    // LFO 1 and motion envelope 1 are only switched on, keeping whatever rate and shape the record
    // already holds. The other sources also get fixed slow settings.
    switch (source)
    {
        case lfo1:
            p.lfo1Enabled = true;
            break;

        case lfo3:
            p.lfo3Enabled = true;
            p.lfo3Rate = 0.05f;
            p.lfo3Depth = 0.14f;
            p.lfo3Smooth = 0.6f;
            break;

        case random1:
            p.rnd1Enabled = true;
            p.rnd1Rate = 0.045f;
            p.rnd1Depth = 0.16f;
            p.rnd1Smooth = 0.86f;
            break;

        case random2:
            p.rnd2Enabled = true;
            p.rnd2Rate = 0.04f;
            p.rnd2Depth = 0.14f;
            p.rnd2Smooth = 0.9f;
            break;

        case motionEnvelope1:
            p.modEnv1Enabled = true;
            break;

        case motionEnvelope2:
            p.modEnv2Enabled = true;
            p.modEnv2Attack = 2.2f;
            p.modEnv2Decay = 3.0f;
            p.modEnv2Sustain = 0.7f;
            p.modEnv2Release = 5.0f;
            break;

        default:
            break;
    }
}

// The entry's own routes go straight into slots 1 and 2, their modules on.
void addOwnRoutes (PresetData& p, const Character& c)
{
    // Route i goes to matrix slot index i, so the first route fills slot 0 and the second fills
    // slot 1.
    for (size_t i = 0; i < 2; ++i)
    {
        const auto& route = c.routes[i];
        if (route.target == nullptr)
            continue;

        // An unknown parameter id gives −1, and index 0 is Off. Either way the route is skipped,
        // leaving its slot and module untouched.
        const auto target = findMatrixTargetIndex (route.target);
        if (target < 1)
            continue;

        p.matrixEnabled[i] = true;
        p.matrixSource[i] = route.source;
        p.matrixTarget[i] = target;
        p.matrixAmount[i] = route.amount;
        // The module is switched on here even when applyCharacter already set it, so a route never
        // points at a disabled source.
        setUpRouteSource (p, route.source);
    }
}

// Writes the first entry field by field. Fields not written here, such as shapeGlass,
// gestureSwellDepth, chorusEnabled and reverbEnabled, keep the PresetData defaults.
void writeAureliumThread (PresetData& p)
{
    p.mainGesture = 0.0f;
    p.mainField = 0.1666667f;
    p.mainDynamics = 0.64f;
    p.mainDensity = 0.24f;
    p.mainSpread = 0.18f;
    p.mainTension = 0.5f;
    p.mainBrightness = 0.7f;
    p.mainAir = 0.5f;
    p.mainAttack = 0.24f;
    p.mainRelease = 0.62f;
    p.mainEnsembleCore = 0;
    p.ensembleSectionSize = 0.12f;
    p.ensembleLowSection = 0.16f;
    p.ensembleMidSection = 0.54f;
    p.ensembleHighSection = 0.96f;
    p.ensembleRegisterSpread = 0.2f;
    p.ensembleOctaveDistribution = 0.06f;
    p.ensembleTimingDivergence = 0.02f;
    p.ensembleBowVariation = 0.04f;
    p.ensembleToneVariation = 0.03f;
    p.ensemblePhaseDivergence = 0.54f;
    p.ensembleResonanceVariation = 0.03f;
    p.ensembleControlledDetune = 0.06f;
    p.ensembleSectionWidth = 0.12f;
    p.ensemblePlayerSpread = 0.12f;
    p.ensembleCenterWeight = 0.78f;
    p.ensembleStereoDepth = 0.1f;
    p.ensembleSeatRandomness = 0.02f;
    p.ensembleCohesion = 0.98f;
    p.ensembleLayer1Mix = 0.8f;
    p.ensembleLayer2Mix = 0.46f;
    p.ensembleLayer3Mix = 0.3f;
    p.ensembleSectionMotion = 0.08f;
    p.ensembleSectionWeight = 0.42f;
    p.gestureBowPressure = 0.3f;
    p.gestureBowSpeed = 0.38f;
    p.gestureContactPosition = 0.46f;
    p.gestureRosin = 0.32f;
    p.gestureFriction = 0.16f;
    p.gestureBowNoise = 0.04f;
    p.gestureAttackTransient = 0.12f;
    p.gestureBloomTime = 0.54f;
    p.gestureHarmonicExcitation = 0.48f;
    p.gestureEdge = 0.48f;
    p.gestureBodySend = 0.58f;
    p.gestureDamping = 0.54f;
    p.gestureRetrigger = 0.52f;
    p.gestureHumanize = 0.05f;
    p.gestureWeight = 0.54f;
    p.gestureWidth = 0.36f;
    p.gestureMotion = 0.22f;
    p.gestureVelocity = 0.62f;
    p.shapeFundamental = 0.46f;
    p.shapeEvenHarmonics = 0.6f;
    p.shapeOddHarmonics = 0.68f;
    p.shapeSpectralTilt = 0.64f;
    p.shapeInharmonicity = 0.01f;
    p.shapeHarmonicFocus = 0.66f;
    p.shapeLowBody = 0.26f;
    p.shapeMidBody = 0.58f;
    p.shapeHighBody = 0.9f;
    p.shapeBodyWeight = 0.44f;
    p.shapeCavity = 0.16f;
    p.shapeBodyDensity = 0.42f;
    p.shapeWood = 0.62f;
    p.shapeEdge = 0.62f;
    p.shapeAirLayer = 0.62f;
    p.shapeBreath = 0.02f;
    p.shapeDamping = 0.42f;
    p.shapeDrive = 0.02f;
    p.envAmpDecay = 0.02f;
    p.envAmpSustain = 0.98f;
    p.envAmpCurve = 0.48f;
    p.envAmpVelocity = 0.64f;
    p.envGestureAttack = 0.06f;
    p.envGestureDecay = 0.24f;
    p.envGestureSustain = 0.76f;
    p.envGestureRelease = 0.34f;
    p.envGestureVelocity = 0.56f;
    p.envBodyAttack = 0.16f;
    p.envBodyDecay = 0.36f;
    p.envBodySustain = 0.82f;
    p.envBodyRelease = 0.52f;
    p.envBodyVelocity = 0.42f;
    p.envSpectralAttack = 0.08f;
    p.envSpectralDecay = 0.26f;
    p.envSpectralSustain = 0.72f;
    p.envSpectralRelease = 0.4f;
    p.envSpectralVelocity = 0.48f;
    p.filter1Enabled = true;
    p.filter1Cutoff = 13200.0f;
    p.filter1Resonance = 0.08f;
    p.filter1Drive = 0.03f;
    p.filter1KeyTrack = 0.42f;
    p.filter1Velocity = 0.18f;
    p.filter2Resonance = 0.06f;
    p.filter2KeyTrack = 0.16f;
    p.filterEnvDecay = 0.55f;
    p.filterEnvSustain = 0.76f;
    p.filterEnvRelease = 1.8f;
    p.filterEnvVelocity = 0.24f;
    p.filterAirDamping = 0.1f;
    p.filterLowFocus = -0.2f;
    p.filterHarmonicTracking = 0.34f;
    p.lfo1Enabled = false;
    p.lfo2Enabled = false;
    p.lfo3Enabled = false;
    p.rnd1Enabled = false;
    p.rnd2Enabled = false;
    p.modEnv1Enabled = false;
    p.modEnv2Enabled = false;
    p.modEnv3Enabled = false;
    p.modEnv4Enabled = false;
    p.chorusAmount = 0.24f;
    p.chorusRate = 0.1f;
    p.chorusDepth = 0.22f;
    p.chorusMix = 0.07f;
    p.ensembleFxRate = 0.1f;
    p.ensembleFxDepth = 0.42f;
    p.ensembleFxSpread = 0.58f;
    p.ensembleFxMix = 0.18f;
    p.dimensionRate = 0.12f;
    p.dimensionDepth = 0.34f;
    p.dimensionSpread = 0.6f;
    p.dimensionTone = 0.58f;
    p.dimensionMix = 0.16f;
    p.delayTime = 0.34f;
    p.delayFeedback = 0.18f;
    p.delayMix = 0.0f;
    p.reverbType = 1;
    p.reverbAmount = 0.34f;
    p.reverbSize = 0.38f;
    p.reverbDamp = 0.58f;
    p.reverbMix = 0.11f;
    p.atmosphereEnabled = false;
    p.glassAmount = 0.0f;
    p.glassColor = 0.54f;
    p.glassMotion = 0.0f;
    p.glassMix = 0.0f;
    p.glowAmount = 0.0f;
    p.glowWarmth = 0.62f;
    p.glowBloom = 0.3f;
    p.glowMix = 0.0f;
    p.unisonVoices = 1;
    p.unisonSpread = 0.f;}

// Writes the last entry field by field. Fields not written here, such as ensembleCohesion,
// ensembleLayer3Mix, shapeSpectralTilt and shapeEdge, keep the PresetData defaults.
void writeVorlaneGrandMerva (PresetData& p)
{
    p.mainGesture = 1.0f;
    p.mainField = 0.5f;
    p.mainDynamics = 0.78f;
    p.mainDensity = 0.92f;
    p.mainSpread = 0.88f;
    p.mainTension = 0.64f;
    p.mainBrightness = 0.54f;
    p.mainAir = 0.38f;
    p.mainAttack = 0.13f;
    p.mainRelease = 0.66f;
    p.mainEnsembleCore = 6;
    p.ensembleSectionSize = 0.9f;
    p.ensembleLowSection = 0.74f;
    p.ensembleMidSection = 0.86f;
    p.ensembleHighSection = 0.7f;
    p.ensembleRegisterSpread = 0.58f;
    p.ensembleTimingDivergence = 0.14f;
    p.ensembleBowVariation = 0.17f;
    p.ensembleToneVariation = 0.15f;
    p.ensemblePhaseDivergence = 0.82f;
    p.ensembleResonanceVariation = 0.12f;
    p.ensembleControlledDetune = 0.32f;
    p.ensembleSectionWidth = 0.82f;
    p.ensemblePlayerSpread = 0.8f;
    p.ensembleCenterWeight = 0.08f;
    p.ensembleNearFarBalance = 0.54f;
    p.ensembleStereoDepth = 0.58f;
    p.ensembleSeatRandomness = 0.14f;
    p.ensembleLayer1Mix = 0.9f;
    p.ensembleLayer2Mix = 0.56f;
    p.ensembleSectionMotion = 0.24f;
    p.ensembleSectionWeight = 0.68f;
    p.gestureBowPressure = 0.48f;
    p.gestureBowSpeed = 0.56f;
    p.gestureContactPosition = 0.48f;
    p.gestureRosin = 0.52f;
    p.gestureFriction = 0.3f;
    p.gestureBowNoise = 0.12f;
    p.gestureAttackTransient = 0.44f;
    p.gestureBloomTime = 0.52f;
    p.gestureTremoloDepth = 0.58f;
    p.gestureHarmonicExcitation = 0.66f;
    p.gestureEdge = 0.64f;
    p.gestureBodySend = 0.58f;
    p.gestureDamping = 0.54f;
    p.gestureRetrigger = 0.52f;
    p.gestureHumanize = 0.04f;
    p.gestureWeight = 0.54f;
    p.gestureWidth = 0.36f;
    p.gestureMotion = 0.22f;
    p.gestureVelocity = 0.62f;
    p.shapeFundamental = 0.66f;
    p.shapeEvenHarmonics = 0.68f;
    p.shapeOddHarmonics = 0.52f;
    p.shapeInharmonicity = 0.01f;
    p.shapeHarmonicFocus = 0.58f;
    p.shapeLowBody = 0.76f;
    p.shapeMidBody = 0.86f;
    p.shapeHighBody = 0.68f;
    p.shapeBodyWeight = 0.72f;
    p.shapeCavity = 0.4f;
    p.shapeBodyDensity = 0.7f;
    p.shapeWood = 0.72f;
    p.shapeGlass = 0.16f;
    p.shapeMetal = 0.12f;
    p.shapeCrystal = 0.14f;
    p.shapeAirLayer = 0.42f;
    p.shapeShimmer = 0.18f;
    p.shapeBreath = 0.02f;
    p.shapeDamping = 0.56f;
    p.shapeDrive = 0.02f;
    p.envAmpDecay = 0.04f;
    p.envAmpSustain = 0.96f;
    p.envAmpCurve = 0.48f;
    p.envAmpVelocity = 0.64f;
    p.envGestureAttack = 0.06f;
    p.envGestureDecay = 0.24f;
    p.envGestureSustain = 0.76f;
    p.envGestureRelease = 0.34f;
    p.envGestureVelocity = 0.56f;
    p.envBodyAttack = 0.16f;
    p.envBodyDecay = 0.36f;
    p.envBodySustain = 0.82f;
    p.envBodyRelease = 0.52f;
    p.envBodyVelocity = 0.42f;
    p.envSpectralAttack = 0.08f;
    p.envSpectralDecay = 0.26f;
    p.envSpectralSustain = 0.72f;
    p.envSpectralRelease = 0.4f;
    p.envSpectralVelocity = 0.48f;
    p.filter1Enabled = true;
    p.filter1Cutoff = 9000.0f;
    p.filter1Resonance = 0.08f;
    p.filter1Drive = 0.03f;
    p.filter1KeyTrack = 0.3f;
    p.filter1Velocity = 0.18f;
    p.filter2Resonance = 0.06f;
    p.filter2KeyTrack = 0.16f;
    p.filterEnvDecay = 0.55f;
    p.filterEnvSustain = 0.76f;
    p.filterEnvRelease = 1.8f;
    p.filterEnvVelocity = 0.24f;
    p.filterAirDamping = 0.18f;
    p.filterLowFocus = 0.16f;
    p.filterHarmonicTracking = 0.18f;
    // Only the LFO 1 and random 1 settings are written here. The modules are switched on later by
    // addOwnRoutes, because this entry's routes use both, and setUpRouteSource then writes the
    // same random 1 values again.
    p.lfo1Rate = 0.06f;
    p.lfo1Depth = 0.14f;
    p.lfo1Smooth = 0.58f;
    p.lfo2Enabled = false;
    p.lfo3Enabled = false;
    p.rnd1Rate = 0.045f;
    p.rnd1Depth = 0.16f;
    p.rnd1Smooth = 0.86f;
    p.rnd2Enabled = false;
    p.modEnv1Enabled = false;
    p.modEnv2Enabled = false;
    p.modEnv3Enabled = false;
    p.modEnv4Enabled = false;
    p.chorusAmount = 0.24f;
    p.chorusRate = 0.1f;
    p.chorusDepth = 0.22f;
    p.chorusMix = 0.07f;
    p.ensembleFxEnabled = true;
    p.ensembleFxAmount = 0.28f;
    p.ensembleFxRate = 0.08f;
    p.ensembleFxDepth = 0.42f;
    p.ensembleFxMix = 0.14f;
    p.dimensionEnabled = true;
    p.dimensionAmount = 0.32f;
    p.dimensionRate = 0.12f;
    p.dimensionDepth = 0.34f;
    p.dimensionSpread = 0.6f;
    p.dimensionTone = 0.58f;
    p.dimensionMix = 0.14f;
    p.delayTime = 0.34f;
    p.delayFeedback = 0.18f;
    p.delayMix = 0.0f;
    p.reverbAmount = 0.54f;
    p.reverbSize = 0.72f;
    p.reverbDamp = 0.5f;
    p.reverbMix = 0.22f;
    p.atmosphereEnabled = false;
    p.glassAmount = 0.0f;
    p.glassColor = 0.54f;
    p.glassMotion = 0.0f;
    p.glassMix = 0.0f;
    p.glowAmount = 0.0f;
    p.glowWarmth = 0.62f;
    p.glowBloom = 0.3f;
    p.glowMix = 0.0f;
    p.unisonVoices = 1;
    p.unisonSpread = 0.f;}
} // namespace

// A new bank is built on each call, one preset per characters row, in table order.
std::vector<PresetData> makeFactoryPresetBank()
{
    std::vector<PresetData> bank;
    bank.reserve (std::size (characters));

    for (size_t i = 0; i < std::size (characters); ++i)
    {
        const auto& character = characters[i];
        PresetData preset;
        preset.name = character.name;
        preset.category = character.category;

        // The first and last rows are written out in full, which is why their voicing rows are
        // empty.
        if (i == 0)
        {
            writeAureliumThread (preset);
        }
        else if (i == std::size (characters) - 1)
        {
            writeVorlaneGrandMerva (preset);
        }
        else
        {
            applySharedSettings (preset);
            applyCharacter (preset, character);
            designEntry (preset, character, voicings[i]);
        }

        // Own routes come first and take slots 0 and 1, before the default performance-expression
        // routes are added.
        addOwnRoutes (preset, character);
        PresetParameterMapping::addDefaultPerformanceExpressionRoutes (preset);
        bank.push_back (preset);
    }

    return bank;
}

const juce::StringArray& getFactoryCategoryNames()
{
    // The same strings, in the order they first appear, as the category fields of the characters
    // table.
    static const juce::StringArray names { "Luminous Filaments", "Umbral Fibres", "Resonant Vessels", "Abyssal Merva",
                                           "Clustered Strands", "Grand Convergences", "Fractured Gestures",
                                           "Vorlane Realms" };
    return names;
}
