/*
 * Builds new preset records at random, either from scratch or by nudging an existing one.
 * createRandom copies the current record and runs the draw steps in a fixed order: main values,
 * ensemble, gesture, shape, voice envelopes, filters, module base settings, effects, modulation
 * recipe. Later steps read values set by earlier ones, such as mainBrightness and
 * ensembleTimingDivergence. evolve moves each real field named in two step tables by a small
 * additive or multiplicative amount within limits. All randomness flows through one Draws object
 * wrapping the caller's generator, so for a seeded generator the order and number of draws decide
 * the result.
 */
#include "PresetGenerator.h"

#include "../modulation/VorlaneModulationTargets.h"
#include "PresetFields.h"
#include "PresetParameterMapping.h"

namespace
{
using P = PresetData;

//==============================================================================
// Draws.
class Draws
{
public:
    // Holds a reference to the caller's generator: each draw advances it, and the generator must
    // outlive this object.
    explicit Draws (juce::Random& r) : random (r) {}

    // Uniform in [0, 1); every other draw is built from this or from the generator directly.
    float u() { return random.nextFloat(); }
    // Uniform in [low, high); e.g. range (0.2, 0.8) with u 0.5 gives 0.5.
    float range (float low, float high) { return low + (high - low) * u(); }
    // Uniform in [-scale, scale); u 0.25 with scale 0.4 gives -0.2.
    float bipolar (float scale) { return scale * (2.0f * u() - 1.0f); }
    // An integer from 0 to n - 1.
    int below (int n) { return random.nextInt (n); }
    bool coin() { return random.nextBool(); }

private:
    juce::Random& random;
};

float limit (float x, float low, float high)
{
    return juce::jlimit (low, high, x);
}

// Matrix source indices.
enum Source
{
    // Matrix source numbers 1 to 9; 0 stands for no source in the matrix arrays, which is why
    // moduleSetUp below has ten entries.
    lfo1 = 1, lfo2 = 2, lfo3 = 3, random1 = 4, random2 = 5,
    envelope1 = 6, envelope2 = 7, envelope3 = 8, envelope4 = 9
};

// The modules' fields, by module number.
constexpr bool P::*lfoEnabled[3] = { &P::lfo1Enabled, &P::lfo2Enabled, &P::lfo3Enabled };
// These tables are indexed by module number minus one, e.g. source lfo2 minus lfo1 gives index 1.
constexpr float P::*lfoRate[3] = { &P::lfo1Rate, &P::lfo2Rate, &P::lfo3Rate };
constexpr float P::*lfoDepth[3] = { &P::lfo1Depth, &P::lfo2Depth, &P::lfo3Depth };
constexpr float P::*lfoPhase[3] = { &P::lfo1Phase, &P::lfo2Phase, &P::lfo3Phase };
constexpr float P::*lfoSmooth[3] = { &P::lfo1Smooth, &P::lfo2Smooth, &P::lfo3Smooth };
constexpr float P::*lfoBend[3] = { &P::lfo1Bend, &P::lfo2Bend, &P::lfo3Bend };
constexpr float P::*lfoBias[3] = { &P::lfo1Bias, &P::lfo2Bias, &P::lfo3Bias };
constexpr int P::*lfoShape[3] = { &P::lfo1Shape, &P::lfo2Shape, &P::lfo3Shape };

constexpr bool P::*randomEnabled[2] = { &P::rnd1Enabled, &P::rnd2Enabled };
constexpr float P::*randomRate[2] = { &P::rnd1Rate, &P::rnd2Rate };
constexpr float P::*randomDepth[2] = { &P::rnd1Depth, &P::rnd2Depth };
constexpr float P::*randomSmooth[2] = { &P::rnd1Smooth, &P::rnd2Smooth };
constexpr float P::*randomBias[2] = { &P::rnd1Bias, &P::rnd2Bias };

constexpr bool P::*envelopeEnabled[4] = { &P::modEnv1Enabled, &P::modEnv2Enabled, &P::modEnv3Enabled, &P::modEnv4Enabled };
// Columns follow the order attack, decay, sustain, release, curve, velocity, the same order as
// envelopeBase and the envelope entries of recipeModules.
constexpr float P::*envelopeFields[4][6] = {
    { &P::modEnv1Attack, &P::modEnv1Decay, &P::modEnv1Sustain, &P::modEnv1Release, &P::modEnv1Curve, &P::modEnv1Velocity },
    { &P::modEnv2Attack, &P::modEnv2Decay, &P::modEnv2Sustain, &P::modEnv2Release, &P::modEnv2Curve, &P::modEnv2Velocity },
    { &P::modEnv3Attack, &P::modEnv3Decay, &P::modEnv3Sustain, &P::modEnv3Release, &P::modEnv3Curve, &P::modEnv3Velocity },
    { &P::modEnv4Attack, &P::modEnv4Decay, &P::modEnv4Sustain, &P::modEnv4Release, &P::modEnv4Curve, &P::modEnv4Velocity },
};

struct Range
{
    // Used as d.range (low, high), so high itself is never drawn.
    float low, high;
};

//==============================================================================
// Base settings of the modulation modules (a recipe replaces those it uses).
struct LfoBase
{
    // One row per LFO, drawn for every LFO before any recipe; a recipe then redraws rate, depth,
    // smooth, bend, bias and shape for the LFOs it uses.
    Range rate, depth, smooth, bend, bias;
};

constexpr LfoBase lfoBase[3] = {
    { { 0.025f, 0.245f }, { 0.02f, 0.12f }, { 0.0f, 0.35f }, { 0.35f, 0.65f }, { 0.4f, 0.6f } },
    { { 0.035f, 0.335f }, { 0.01f, 0.09f }, { 0.0f, 0.42f }, { 0.35f, 0.65f }, { 0.4f, 0.6f } },
    { { 0.015f, 0.175f }, { 0.01f, 0.08f }, { 0.12f, 0.6f }, { 0.38f, 0.62f }, { 0.42f, 0.58f } },
};

struct RandomBase
{
    Range rate, depth, smooth, bias;
};

// Rows for the two random sources; a recipe redraws all four settings of the sources it uses.
constexpr RandomBase randomBase[2] = {
    { { 0.03f, 0.33f }, { 0.015f, 0.115f }, { 0.35f, 0.8f }, { 0.38f, 0.62f } },
    { { 0.015f, 0.195f }, { 0.01f, 0.09f }, { 0.48f, 0.9f }, { 0.38f, 0.62f } },
};

// Attack, decay, sustain, release, curve, velocity of each motion envelope.
constexpr Range envelopeBase[4][6] = {
    { { 0.008f, 0.248f }, { 0.08f, 0.83f }, { 0.28f, 0.86f }, { 0.18f, 2.28f }, { 0.34f, 0.66f }, { 0.18f, 0.66f } },
    { { 0.18f, 1.58f }, { 0.4f, 3.0f }, { 0.38f, 0.9f }, { 0.8f, 6.0f }, { 0.3f, 0.7f }, { 0.08f, 0.42f } },
    { { 0.65f, 4.45f }, { 1.1f, 6.6f }, { 0.26f, 0.84f }, { 2.4f, 13.4f }, { 0.34f, 0.7f }, { 0.0f, 0.24f } },
    { { 2.0f, 9.0f }, { 2.8f, 11.8f }, { 0.42f, 0.88f }, { 6.0f, 28.0f }, { 0.36f, 0.66f }, { 0.0f, 0.16f } },
};

//==============================================================================
// The twelve modulation recipes: up to three routes each, and the settings
// of the modules they set up.
struct RecipeRoute
{
    // A Source value; it also indexes moduleSetUp in drawModulationRecipe.
    int source;
    // A target name, turned into a matrix index by findMatrixTargetIndex when the route is used.
    const char* target;
    // Drawn magnitude; some routes are negated in drawModulationRecipe.
    Range amount;
};

// clang-format off
constexpr RecipeRoute recipeRoutes[12][3] = {
    { { lfo1, "gestureBowPressure", { 0.22f, 0.34f } }, { lfo1, "gestureContactPosition", { 0.14f, 0.23f } }, { lfo3, "ensembleSectionMotion", { 0.12f, 0.2f } } },
    { { random1, "ensembleTimingDivergence", { 0.2f, 0.34f } }, { random1, "ensembleBowVariation", { 0.16f, 0.28f } }, { random2, "ensembleToneVariation", { 0.12f, 0.22f } } },
    { { lfo2, "shapeHarmonicFocus", { 0.2f, 0.34f } }, { lfo2, "shapeSpectralTilt", { 0.14f, 0.24f } }, { random2, "shapeAirLayer", { 0.11f, 0.19f } } },
    { { envelope2, "gestureBodySend", { 0.11f, 0.2f } }, { envelope2, "shapeBodyWeight", { 0.08f, 0.16f } }, { envelope2, "shapeCavity", { 0.06f, 0.12f } } },
    { { envelope3, "shapeHarmonicFocus", { 0.12f, 0.22f } }, { envelope3, "shapeSpectralTilt", { 0.08f, 0.16f } }, { envelope3, "shapeAirLayer", { 0.07f, 0.14f } } },
    { { lfo3, "ensembleNearFarBalance", { 0.18f, 0.28f } }, { lfo3, "ensembleStereoDepth", { 0.16f, 0.26f } }, { lfo3, "reverbMix", { 0.09f, 0.16f } } },
    { { random2, "shapeShimmer", { 0.14f, 0.25f } }, { random2, "shapeAirLayer", { 0.12f, 0.21f } }, { random2, "shapeFrost", { 0.08f, 0.15f } } },
    { { envelope4, "reverbMix", { 0.08f, 0.15f } }, { envelope4, "ensembleStereoDepth", { 0.08f, 0.16f } }, { envelope4, "reverbSize", { 0.06f, 0.12f } } },
    { { lfo1, "ensembleSectionMotion", { 0.18f, 0.3f } }, { lfo1, "gestureMotion", { 0.14f, 0.24f } }, { lfo1, "gesturePulseShape", { 0.1f, 0.18f } } },
    { { envelope1, "gestureAttackTransient", { 0.11f, 0.2f } }, { envelope1, "gestureHarmonicExcitation", { 0.08f, 0.16f } }, { envelope1, "gestureEdge", { 0.06f, 0.12f } } },
    { { random1, "ensembleResonanceVariation", { 0.16f, 0.28f } }, { random1, "ensembleSeatRandomness", { 0.12f, 0.22f } }, { lfo3, "ensembleSectionWidth", { 0.1f, 0.18f } } },
    { { lfo2, "shapeAirLayer", { 0.16f, 0.27f } }, { random2, "shapeBreath", { 0.08f, 0.14f } }, { random2, "shapeShimmer", { 0.08f, 0.15f } } },
};
// clang-format on

// Settings a recipe gives a module: rate, depth and smooth for LFOs and
// random sources (and the LFO's shape); attack, decay, sustain, release,
// curve and velocity for motion envelopes.
struct RecipeModule
{
    // Row of recipeRoutes this entry belongs to, 0 to 11.
    int recipe;
    int source;
    // LFO and random-source entries fill only the first three ranges; envelope entries use all
    // six.
    Range values[6];
    // Applied only to LFOs; lfo1 in recipe 8 is the only entry with a shape other than 0.
    int shape;
};

// clang-format off
constexpr RecipeModule recipeModules[] = {
    { 0, lfo1, { { 0.03f, 0.095f }, { 0.12f, 0.2f }, { 0.28f, 0.58f } }, 0 },
    { 0, lfo3, { { 0.012f, 0.038f }, { 0.09f, 0.15f }, { 0.6f, 0.84f } }, 0 },
    { 1, random1, { { 0.025f, 0.105f }, { 0.11f, 0.19f }, { 0.76f, 0.95f } }, 0 },
    { 1, random2, { { 0.018f, 0.07f }, { 0.08f, 0.15f }, { 0.84f, 0.98f } }, 0 },
    { 2, lfo2, { { 0.018f, 0.068f }, { 0.11f, 0.19f }, { 0.42f, 0.72f } }, 0 },
    { 2, random2, { { 0.018f, 0.075f }, { 0.08f, 0.14f }, { 0.84f, 0.98f } }, 0 },
    { 3, envelope2, { { 0.22f, 0.9f }, { 0.8f, 2.8f }, { 0.62f, 0.86f }, { 2.2f, 6.5f }, { 0.38f, 0.58f }, { 0.14f, 0.38f } }, 0 },
    { 4, envelope3, { { 1.0f, 4.2f }, { 2.0f, 6.2f }, { 0.44f, 0.76f }, { 5.0f, 13.5f }, { 0.42f, 0.62f }, { 0.04f, 0.2f } }, 0 },
    { 5, lfo3, { { 0.012f, 0.046f }, { 0.12f, 0.2f }, { 0.62f, 0.88f } }, 0 },
    { 6, random2, { { 0.014f, 0.065f }, { 0.1f, 0.17f }, { 0.87f, 0.98f } }, 0 },
    { 7, envelope4, { { 2.5f, 8.0f }, { 4.0f, 11.0f }, { 0.46f, 0.78f }, { 10.0f, 28.0f }, { 0.42f, 0.6f }, { 0.02f, 0.14f } }, 0 },
    { 8, lfo1, { { 0.28f, 0.82f }, { 0.08f, 0.15f }, { 0.1f, 0.3f } }, 1 },
    { 9, envelope1, { { 0.006f, 0.075f }, { 0.12f, 0.58f }, { 0.16f, 0.48f }, { 0.35f, 1.7f }, { 0.34f, 0.56f }, { 0.28f, 0.66f } }, 0 },
    { 10, random1, { { 0.02f, 0.085f }, { 0.09f, 0.16f }, { 0.8f, 0.96f } }, 0 },
    { 10, lfo3, { { 0.01f, 0.036f }, { 0.08f, 0.14f }, { 0.65f, 0.9f } }, 0 },
    { 11, lfo2, { { 0.016f, 0.06f }, { 0.09f, 0.16f }, { 0.48f, 0.76f } }, 0 },
    { 11, random2, { { 0.016f, 0.068f }, { 0.07f, 0.13f }, { 0.88f, 0.98f } }, 0 },
};
// clang-format on

//==============================================================================
// Creating a random preset, step by step.

void drawMainValues (P& p, Draws& d, int archetype)
{
    // Archetype 0 to 6 maps onto 0 to 1 in sixths, e.g. archetype 4 gives 0.667.
    p.mainGesture = (float) archetype / 6.0f;
    p.mainField = d.range (0.18f, 0.82f);
    p.mainDynamics = d.range (0.2f, 0.82f);
    p.mainDensity = d.range (0.18f, 0.86f);
    p.mainSpread = d.range (0.22f, 0.84f);
    p.mainTension = d.range (0.42f, 0.94f);
    p.mainBrightness = d.range (0.28f, 0.92f);
    p.mainAir = d.range (0.18f, 0.84f);
    p.mainAttack = d.range (0.06f, 0.54f);
    p.mainRelease = d.range (0.24f, 0.9f);
    p.mainEnsembleCore = d.below (7);
}

void drawEnsemble (P& p, Draws& d)
{
    // Needs mainDensity, so drawMainValues must run first; density 0.5 gives 0.52 to 0.64.
    p.ensembleSectionSize = limit (0.16f + 0.72f * p.mainDensity + 0.12f * d.u(), 0.2f, 0.95f);
    p.ensembleSectionWidth = limit (0.2f + 0.72f * p.mainSpread, 0.24f, 0.96f);
    p.ensembleOctaveDistribution = d.bipolar (0.28f);
    p.ensembleLowSection = d.range (0.34f, 0.8f);
    p.ensembleMidSection = d.range (0.48f, 0.92f);
    p.ensembleHighSection = d.range (0.24f, 0.76f);
    p.ensembleRegisterSpread = d.range (0.24f, 0.8f);
    p.ensembleTimingDivergence = d.range (0.06f, 0.4f);
    p.ensembleBowVariation = d.range (0.1f, 0.52f);
    p.ensembleToneVariation = d.range (0.08f, 0.44f);
    p.ensemblePhaseDivergence = d.range (0.24f, 0.78f);
    p.ensembleResonanceVariation = d.range (0.06f, 0.36f);
    p.ensembleControlledDetune = d.range (0.16f, 0.6f);
    p.ensemblePlayerSpread = d.range (0.34f, 0.88f);
    p.ensembleCenterWeight = d.range (0.42f, 0.72f);
    p.ensembleNearFarBalance = d.range (0.43f, 0.57f);
    p.ensembleStereoDepth = d.range (0.2f, 0.76f);
    p.ensembleSeatRandomness = d.range (0.0f, 0.16f);
    p.ensembleCohesion = d.range (0.5f, 0.9f);
    p.ensembleLayer1Mix = d.range (0.66f, 0.96f);
    p.ensembleLayer2Mix = d.range (0.26f, 0.74f);
    p.ensembleLayer3Mix = d.range (0.08f, 0.42f);
    p.ensembleSectionMotion = d.range (0.06f, 0.44f);
    p.ensembleSectionWeight = d.range (0.36f, 0.82f);
}

void drawGesture (P& p, Draws& d)
{
    // These main values, and ensembleTimingDivergence further down, must already be drawn, so this
    // runs after drawMainValues and drawEnsemble.
    const auto bright = p.mainBrightness, dyn = p.mainDynamics, tense = p.mainTension;

    // At brightness, dynamics and tension 1 the weighted sum is 0.9, giving 0.2 + 0.432 + up to
    // 0.08, so 0.632 to 0.712, inside the limit.
    p.gestureBowPressure = limit (0.2f + 0.48f * std::min (1.0f, 0.18f * bright + 0.38f * dyn + 0.34f * tense) + 0.08f * d.u(), 0.18f, 0.72f);
    p.gestureBowSpeed = limit (0.3f + 0.34f * dyn + 0.16f * d.u(), 0.22f, 0.82f);
    p.gestureContactPosition = limit (0.58f - 0.2f * tense + 0.18f * (d.u() - 0.5f), 0.22f, 0.78f);
    p.gestureRosin = limit (0.16f + 0.2f * tense + 0.1f * dyn + 0.08f * d.u(), 0.1f, 0.62f);
    // Reads the bow pressure set just above. Scrape, grain and retrigger below likewise read
    // friction, edge and attack transient, so the order of these lines matters.
    p.gestureFriction = limit (0.08f + 0.26f * p.gestureBowPressure + 0.1f * tense + 0.06f * d.u(), 0.06f, 0.5f);
    // The first draw picks the branch: 72 per cent of presets get 0 to 0.035, the rest 0.035 to
    // 0.1.
    p.gestureBowNoise = d.u() < 0.72f ? 0.035f * d.u() : 0.035f + 0.065f * d.u();
    p.gestureBowNoise = limit (p.gestureBowNoise, 0.0f, 0.1f);
    p.gestureAttackTransient = limit (0.22f + 0.34f * (1.0f - p.mainAttack) + 0.12f * d.u(), 0.16f, 0.76f);
    p.gestureBloomTime = limit (0.28f + 0.34f * p.mainAttack + 0.16f * p.mainRelease + 0.08f * d.u(), 0.2f, 0.82f);
    p.gestureSwellDepth = limit (0.12f * p.mainField + 0.26f * p.mainAttack + 0.08f * d.u(), 0.0f, 0.48f);
    p.gestureTremoloRate = limit (0.3f + 0.34f * tense + 0.12f * d.u(), 0.2f, 0.82f);
    p.gestureTremoloDepth = limit (0.26f + 0.28f * tense + 0.18f * dyn + 0.1f * d.u(), 0.18f, 0.82f);
    p.gesturePulseShape = limit (0.34f + 0.22f * tense + 0.2f * d.u(), 0.18f, 0.82f);
    p.gestureScrape = limit (0.12f * p.gestureFriction + 0.16f * tense + 0.05f * d.u(), 0.0f, 0.3f);
    p.gestureHarmonicExcitation = limit (0.34f + 0.34f * bright + 0.12f * p.mainAir + 0.08f * d.u(), 0.28f, 0.82f);
    p.gestureEdge = limit (0.3f + 0.3f * bright + 0.12f * tense + 0.1f * d.u(), 0.22f, 0.82f);
    p.gestureGrain = limit (0.06f * p.gestureEdge + 0.08f * tense + 0.05f * d.u(), 0.0f, 0.22f);
    p.gestureBodySend = limit (0.38f + 0.2f * p.mainDensity + 0.12f * p.mainRelease + 0.08f * d.u(), 0.28f, 0.82f);
    p.gestureDamping = limit (0.62f - 0.2f * bright + 0.1f * p.mainRelease + 0.08f * d.u(), 0.24f, 0.82f);
    p.gestureRetrigger = limit (0.38f + 0.22f * p.gestureAttackTransient + 0.1f * d.u(), 0.28f, 0.76f);
    p.gestureHumanize = limit (0.16f * p.ensembleTimingDivergence + 0.08f * d.u(), 0.0f, 0.24f);
    p.gestureWeight = limit (0.34f + 0.24f * p.mainDensity + 0.12f * dyn + 0.08f * d.u(), 0.28f, 0.78f);
    p.gestureWidth = limit (0.32f + 0.34f * p.mainSpread + 0.1f * d.u(), 0.28f, 0.82f);
    p.gestureMotion = limit (0.3f + 0.24f * p.mainField + 0.12f * tense + 0.1f * d.u(), 0.22f, 0.78f);
    p.gestureVelocity = limit (0.36f + 0.24f * dyn + 0.1f * d.u(), 0.28f, 0.78f);
}

void drawShape (P& p, Draws& d)
{
    // Combined brightness, capped at 1 and shared by the spectral values below.
    const auto b = std::min (1.0f, 0.72f * p.mainBrightness + 0.28f * p.mainAir);
    const auto tense = p.mainTension;

    p.shapeFundamental = limit (0.62f - 0.18f * b + 0.12f * d.u(), 0.34f, 0.82f);
    p.shapeEvenHarmonics = limit (0.34f + 0.34f * b + 0.14f * d.u(), 0.24f, 0.82f);
    p.shapeOddHarmonics = limit (0.32f + 0.3f * tense + 0.14f * d.u(), 0.22f, 0.8f);
    p.shapeSpectralTilt = limit (0.34f + 0.4f * b + 0.1f * d.u(), 0.2f, 0.82f);
    p.shapeInharmonicity = limit (0.15f * tense + 0.08f * d.u(), 0.0f, 0.28f);
    p.shapeHarmonicFocus = limit (0.34f + 0.2f * tense + 0.22f * d.u(), 0.18f, 0.84f);
    p.shapeLowBody = limit (0.66f - 0.24f * b + 0.12f * d.u(), 0.28f, 0.86f);
    p.shapeMidBody = limit (0.48f + 0.22f * p.mainDensity + 0.12f * d.u(), 0.32f, 0.88f);
    p.shapeHighBody = limit (0.3f + 0.4f * b + 0.1f * d.u(), 0.2f, 0.84f);
    p.shapeBodyWeight = limit (0.58f + 0.18f * p.mainDensity - 0.12f * p.mainAir + 0.1f * d.u(), 0.3f, 0.88f);
    p.shapeCavity = limit (0.06f + 0.24f * (1.0f - p.mainDensity) + 0.16f * d.u(), 0.0f, 0.55f);
    p.shapeBodyDensity = std::min (0.44f + 0.3f * p.mainDensity + 0.1f * d.u(), 0.86f);

    // One body material is prominent, the others are traces (4: all traces).
    const auto material = d.below (5);
    p.shapeWood = material == 0 ? d.range (0.28f, 0.54f) : d.range (0.0f, 0.1f);
    p.shapeGlass = material == 1 ? d.range (0.24f, 0.49f) : d.range (0.0f, 0.08f);
    p.shapeMetal = material == 2 ? d.range (0.2f, 0.42f) : d.range (0.0f, 0.07f);
    p.shapeCrystal = material == 3 ? d.range (0.22f, 0.46f) : d.range (0.0f, 0.07f);

    p.shapeGrain = limit (0.14f * tense + 0.12f * d.u(), 0.0f, 0.34f);
    p.shapeEdge = limit (0.34f + 0.34f * b + 0.12f * d.u(), 0.24f, 0.82f);
    p.shapeAirLayer = limit (0.34f + 0.42f * p.mainAir + 0.1f * d.u(), 0.24f, 0.84f);
    p.shapeShimmer = limit (0.22f * p.mainAir + 0.1f * d.u(), 0.0f, 0.42f);
    p.shapeBreath = limit (0.045f * p.mainAir + 0.035f * d.u(), 0.0f, 0.1f);
    p.shapeFrost = limit (0.18f * b + 0.08f * d.u(), 0.0f, 0.36f);
    p.shapeDamping = limit (0.62f - 0.2f * p.mainRelease + 0.12f * d.u(), 0.24f, 0.78f);
    p.shapeDrive = limit (0.12f * tense + 0.08f * d.u(), 0.0f, 0.3f);
}

void drawVoiceEnvelopes (P& p, Draws& d)
{
    // 40 per cent of presets get no amplitude decay.
    p.envAmpDecay = d.u() < 0.4f ? 0.0f : d.range (0.05f, 0.29f);
    p.envAmpSustain = d.range (0.74f, 0.99f);
    p.envAmpCurve = d.range (0.38f, 0.62f);
    p.envAmpVelocity = d.range (0.34f, 0.7f);

    p.envGestureAttack = d.range (0.02f, 0.26f);
    p.envGestureDecay = d.range (0.08f, 0.46f);
    p.envGestureSustain = d.range (0.52f, 0.92f);
    p.envGestureRelease = d.range (0.12f, 0.54f);
    // The bipolar draw spans ±0.34 and tension adds up to ±0.06, so tension 1 with the top draw
    // gives 0.4; the asymmetric limit applies only at the edges.
    p.envGestureAmount = limit (d.bipolar (0.34f) + 0.12f * (p.mainTension - 0.5f), -0.42f, 0.48f);
    p.envGestureVelocity = d.range (0.34f, 0.7f);

    p.envBodyAttack = d.range (0.08f, 0.42f);
    p.envBodyDecay = d.range (0.18f, 0.6f);
    p.envBodySustain = d.range (0.58f, 0.94f);
    p.envBodyRelease = d.range (0.24f, 0.72f);
    p.envBodyAmount = limit (d.bipolar (0.3f) + 0.1f * (p.mainDensity - 0.5f), -0.34f, 0.44f);
    p.envBodyVelocity = d.range (0.32f, 0.66f);

    p.envSpectralAttack = d.range (0.04f, 0.34f);
    p.envSpectralDecay = d.range (0.12f, 0.52f);
    p.envSpectralSustain = d.range (0.46f, 0.88f);
    p.envSpectralRelease = d.range (0.18f, 0.64f);
    p.envSpectralAmount = limit (d.bipolar (0.34f) + 0.1f * (p.mainBrightness - 0.5f), -0.46f, 0.46f);
    p.envSpectralVelocity = d.range (0.3f, 0.7f);
}

void drawFilters (P& p, Draws& d)
{
    // One draw sets both switches.
    const auto s = d.u();
    p.filter1Enabled = s >= 0.42f && s < 0.88f;
    p.filter2Enabled = s >= 0.7f;

    p.filterRouting = d.below (3);
    p.filter1Model = d.below (3);
    // The first draw picks the branch: 72 per cent get mode 0, the rest any of modes 0 to 3, 0
    // included.
    p.filter1Mode = d.u() < 0.72f ? 0 : d.below (4);
    p.filter1Slope = d.u() >= 0.72f ? 1 : 0;
    // Brightness 0 gives 900 to 2700 Hz; brightness 1 gives 15400 to 17200 Hz.
    p.filter1Cutoff = limit (900.0f + 14500.0f * std::pow (p.mainBrightness, 1.35f) + 1800.0f * d.u(), 180.0f, 18000.0f);
    p.filter1Resonance = d.range (0.04f, 0.38f);
    p.filter1Drive = d.range (0.0f, 0.18f);
    p.filter1KeyTrack = d.range (0.08f, 0.56f);
    p.filter1EnvAmount = d.bipolar (0.36f);
    p.filter1Velocity = d.range (0.1f, 0.52f);

    p.filter2Model = d.below (3);
    p.filter2Mode = d.u() < 0.76f ? 0 : d.below (4);
    p.filter2Slope = d.u() >= 0.78f ? 1 : 0;
    // Set relative to filter 1, 0.46 to 1.08 times its cutoff, e.g. 2000 Hz gives 920 to 2160 Hz.
    p.filter2Cutoff = limit (p.filter1Cutoff * (0.46f + 0.62f * d.u()), 120.0f, 17000.0f);
    p.filter2Resonance = d.range (0.02f, 0.32f);
    p.filter2Drive = d.range (0.0f, 0.16f);
    p.filter2KeyTrack = d.range (0.04f, 0.46f);
    p.filter2EnvAmount = d.bipolar (0.32f);

    p.filterBalance = d.range (0.22f, 0.78f);
    p.filterEnvAttack = d.range (0.01f, 1.41f);
    p.filterEnvDecay = d.range (0.08f, 3.28f);
    p.filterEnvSustain = d.range (0.34f, 0.92f);
    p.filterEnvRelease = d.range (0.25f, 7.75f);
    p.filterEnvCurve = d.range (0.32f, 0.68f);
    p.filterEnvVelocity = d.range (0.1f, 0.58f);
    // A bipolar draw of ±7, unlike the 0 to 1 values around it; evolve moves it by up to 1.2
    // within ±24.
    p.filterFormantShift = d.bipolar (7.0f);
    p.filterAirDamping = d.range (0.0f, 0.38f);
    p.filterLowFocus = d.bipolar (0.34f);
    p.filterHarmonicTracking = d.bipolar (0.32f);
    p.filterStereo = d.range (0.0f, 0.18f);
    p.filterMotion = d.range (0.0f, 0.34f);
}

void drawModuleBaseSettings (P& p, Draws& d)
{
    // Every module gets base settings, even those a recipe will redraw, so the draw count here is
    // the same for every preset.
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& base = lfoBase[i];
        p.*lfoRate[i] = d.range (base.rate.low, base.rate.high);
        p.*lfoDepth[i] = d.range (base.depth.low, base.depth.high);
        p.*lfoPhase[i] = d.range (0.0f, 1.0f);
        p.*lfoSmooth[i] = d.range (base.smooth.low, base.smooth.high);
        p.*lfoBend[i] = d.range (base.bend.low, base.bend.high);
        p.*lfoBias[i] = d.range (base.bias.low, base.bias.high);
        p.*lfoShape[i] = d.below (4);
    }

    for (size_t i = 0; i < 2; ++i)
    {
        const auto& base = randomBase[i];
        p.*randomRate[i] = d.range (base.rate.low, base.rate.high);
        p.*randomDepth[i] = d.range (base.depth.low, base.depth.high);
        p.*randomSmooth[i] = d.range (base.smooth.low, base.smooth.high);
        p.*randomBias[i] = d.range (base.bias.low, base.bias.high);
    }

    for (size_t e = 0; e < 4; ++e)
        for (size_t k = 0; k < 6; ++k)
            p.*envelopeFields[e][k] = d.range (envelopeBase[e][k].low, envelopeBase[e][k].high);

    // Every module starts switched off and the matrix empty; the recipe and
    // the standard routes fill it.
    for (const auto field : lfoEnabled)
        p.*field = false;
    for (const auto field : randomEnabled)
        p.*field = false;
    for (const auto field : envelopeEnabled)
        p.*field = false;

    // The copied record's routes are cleared so the recipe fills slots from index 0.
    p.matrixEnabled.fill (false);
    p.matrixSource.fill (0);
    p.matrixTarget.fill (0);
    p.matrixAmount.fill (0.0f);
}

void drawEffects (P& p, Draws& d)
{
    // At most one modulation effect.
    const auto chosen = d.below (4);
    p.chorusEnabled = chosen == 1;
    p.ensembleFxEnabled = chosen == 2;
    p.dimensionEnabled = chosen == 3;
    // Amounts and mixes are zeroed so inactive effects contribute nothing; rates, depths and tones
    // are still drawn below for all three.
    p.chorusAmount = p.chorusMix = 0.0f;
    p.ensembleFxAmount = p.ensembleFxMix = 0.0f;
    p.dimensionAmount = p.dimensionMix = 0.0f;

    if (chosen == 1)
    {
        p.chorusAmount = d.range (0.18f, 0.58f);
        p.chorusMix = d.range (0.08f, 0.26f);
    }
    else if (chosen == 2)
    {
        p.ensembleFxAmount = d.range (0.18f, 0.6f);
        p.ensembleFxMix = d.range (0.08f, 0.28f);
    }
    else if (chosen == 3)
    {
        p.dimensionAmount = d.range (0.16f, 0.54f);
        p.dimensionMix = d.range (0.07f, 0.25f);
    }

    p.chorusRate = d.range (0.05f, 0.39f);
    p.chorusDepth = d.range (0.18f, 0.66f);
    p.ensembleFxRate = d.range (0.035f, 0.275f);
    p.ensembleFxDepth = d.range (0.24f, 0.7f);
    p.ensembleFxSpread = d.range (0.46f, 0.88f);
    p.dimensionRate = d.range (0.04f, 0.32f);
    p.dimensionDepth = d.range (0.18f, 0.6f);
    p.dimensionSpread = d.range (0.48f, 0.92f);
    p.dimensionTone = d.range (0.38f, 0.8f);

    // Chance grows with the field value, e.g. field 0.5 gives 28 per cent.
    p.delayEnabled = d.u() < 0.16f + 0.24f * p.mainField;
    p.delayType = d.below (6);
    p.delayTime = d.range (0.16f, 0.78f);
    p.delayFeedback = d.range (0.14f, 0.48f);
    // Draws only when enabled, so the number of later draws depends on this choice.
    p.delayMix = p.delayEnabled ? d.range (0.035f, 0.165f) : 0.0f;

    p.reverbEnabled = true;
    // 72 per cent get type 0 to 3, the rest 4 or 5.
    p.reverbType = d.u() < 0.72f ? d.below (4) : 4 + d.below (2);
    p.reverbAmount = limit (0.28f + 0.34f * p.mainField + 0.1f * d.u(), 0.22f, 0.72f);
    p.reverbSize = limit (0.38f + 0.42f * p.mainField + 0.12f * d.u(), 0.28f, 0.94f);
    p.reverbDamp = limit (0.62f - 0.28f * p.mainBrightness + 0.12f * d.u(), 0.2f, 0.82f);
    p.reverbMix = limit (0.1f + 0.2f * p.mainField + 0.06f * d.u(), 0.08f, 0.34f);

    // Chance is 0.18 plus 0.3 times air, e.g. air 0.6 gives 36 per cent; the four amounts and
    // mixes are drawn only when it is on.
    p.atmosphereEnabled = d.u() < 0.18f + 0.3f * p.mainAir;
    p.glassAmount = p.glassMix = p.glowAmount = p.glowMix = 0.0f;

    if (p.atmosphereEnabled)
    {
        p.glassAmount = d.range (0.0f, 0.34f);
        p.glassMix = d.range (0.0f, 0.14f);
        p.glowAmount = d.range (0.0f, 0.36f);
        p.glowMix = d.range (0.0f, 0.15f);
    }

    p.glassColor = d.range (0.38f, 0.82f);
    p.glassMotion = d.range (0.0f, 0.36f);
    p.glowWarmth = d.range (0.36f, 0.82f);
    p.glowBloom = d.range (0.2f, 0.64f);
}

// Draws the settings a recipe gives one of its modules and switches it on.
void setUpRecipeModule (P& p, Draws& d, int recipe, int source)
{
    for (const auto& module : recipeModules)
    {
        // Applies only the entry for this recipe and this source; the module's other settings keep
        // their base draws.
        if (module.recipe != recipe || module.source != source)
            continue;

        const auto* v = module.values;

        if (source >= lfo1 && source <= lfo3)
        {
            const auto i = (size_t) (source - lfo1);
            p.*lfoRate[i] = d.range (v[0].low, v[0].high);
            p.*lfoDepth[i] = d.range (v[1].low, v[1].high);
            p.*lfoSmooth[i] = d.range (v[2].low, v[2].high);
            p.*lfoShape[i] = module.shape;
            // The phase spans the full range, while bend and bias are narrowed around 0.5 compared
            // with lfoBase.
            p.*lfoPhase[i] = d.range (0.0f, 1.0f);
            p.*lfoBend[i] = d.range (0.43f, 0.57f);
            p.*lfoBias[i] = d.range (0.47f, 0.53f);
        }
        else if (source == random1 || source == random2)
        {
            const auto i = (size_t) (source - random1);
            p.*randomRate[i] = d.range (v[0].low, v[0].high);
            p.*randomDepth[i] = d.range (v[1].low, v[1].high);
            p.*randomSmooth[i] = d.range (v[2].low, v[2].high);
            p.*randomBias[i] = d.range (0.46f, 0.54f);
        }
        else
        {
            // Sources 6 to 9 map to envelopes 0 to 3.
            const auto e = (size_t) (source - envelope1);
            for (size_t k = 0; k < 6; ++k)
                p.*envelopeFields[e][k] = d.range (v[k].low, v[k].high);
        }
    }

    // The module is switched on even if no entry matched above.
    if (source >= lfo1 && source <= lfo3)
        p.*lfoEnabled[source - lfo1] = true;
    else if (source == random1 || source == random2)
        p.*randomEnabled[source - random1] = true;
    else
        p.*envelopeEnabled[source - envelope1] = true;
}

void drawModulationRecipe (P& p, Draws& d, int archetype)
{
    // v below 0.25 leaves the preset without a recipe; 0.25 to 0.7 gives one route, 0.7 to 0.95
    // two and 0.95 or more three.
    const auto v = d.u();
    if (v < 0.25f)
        return;

    const auto routeCount = v < 0.7f ? 1 : (v < 0.95f ? 2 : 3);

    int recipe;
    // Each d.u() is drawn only when the test before it holds, because && short-circuits, so the
    // number of draws varies with archetype and main values.
    if ((archetype == 2 || archetype == 3 || archetype == 5) && d.u() < 0.42f)
        recipe = 8;
    else if (p.mainAttack < 0.2f && d.u() < 0.3f)
        recipe = 9;
    else if (p.mainField > 0.58f && d.u() < 0.38f)
        recipe = d.coin() ? 5 : 7;
    else if (p.mainAir > 0.6f && d.u() < 0.34f)
        recipe = d.coin() ? 6 : 11;
    else
        recipe = d.below (12);

    // Indexed by source number, so a module used by several routes of a recipe, such as envelope1
    // in recipe 9, is set up once.
    bool moduleSetUp[10] {};
    // Next free matrix slot; at most three are filled.
    size_t entry = 0;

    for (int r = 0; r < routeCount; ++r)
    {
        const auto& route = recipeRoutes[recipe][r];

        // Some routes depend on the sound they join.
        auto target = route.target;
        // Recipe 7 sends its second route to the dimension spread when that effect is on, and
        // recipe 8 sends its third route to tremolo depth for archetype 3.
        if (recipe == 7 && r == 1 && p.dimensionEnabled)
            target = "dimensionSpread";
        if (recipe == 8 && r == 2 && archetype == 3)
            target = "gestureTremoloDepth";

        auto amount = d.range (route.amount.low, route.amount.high);
        // These routes run in the opposite direction; recipe 0 route 1 is always negated, the
        // other two only above the brightness limits shown.
        if ((recipe == 0 && r == 1) || (recipe == 2 && r == 1 && p.mainBrightness > 0.58f)
            || (recipe == 4 && r == 1 && p.mainBrightness > 0.62f))
            amount = -amount;

        const auto targetIndex = findMatrixTargetIndex (target);
        // A target that does not resolve skips the route after its amount is drawn, without using
        // a slot or setting up its module.
        if (targetIndex < 1)
            continue;

        if (! moduleSetUp[route.source])
        {
            setUpRecipeModule (p, d, recipe, route.source);
            moduleSetUp[route.source] = true;
        }

        p.matrixEnabled[entry] = true;
        p.matrixSource[entry] = route.source;
        p.matrixTarget[entry] = targetIndex;
        // The recipe ranges already lie within ±1; the clamp only bounds the value.
        p.matrixAmount[entry] = limit (amount, -1.0f, 1.0f);
        ++entry;
    }
}

//==============================================================================
// Evolving: every continuous value takes a small step inside its limits.
struct Step
{
    // Record name, looked up with findPresetField at each evolve.
    const char* field;
    // Half-width of an additive step, or the exponent k of a multiplicative one.
    float size;
    // Bounds the result is clamped to; 0 to 1 unless an entry gives others.
    float low = 0.0f, high = 1.0f;
};

// clang-format off
constexpr Step additiveSteps[] = {
    { "mainGesture", 0.1f }, { "mainField", 0.1f }, { "mainDynamics", 0.08f }, { "mainDensity", 0.1f },
    { "mainSpread", 0.08f }, { "mainTension", 0.08f }, { "mainBrightness", 0.1f }, { "mainAir", 0.08f },
    { "mainAttack", 0.06f }, { "mainRelease", 0.08f, 0.0f, 1.5f },

    { "ensembleSectionSize", 0.07f }, { "ensembleLowSection", 0.06f }, { "ensembleMidSection", 0.06f },
    { "ensembleHighSection", 0.06f }, { "ensembleRegisterSpread", 0.06f }, { "ensembleOctaveDistribution", 0.08f, -1.0f, 1.0f },
    { "ensembleTimingDivergence", 0.05f }, { "ensembleBowVariation", 0.05f }, { "ensembleToneVariation", 0.05f },
    { "ensemblePhaseDivergence", 0.06f }, { "ensembleResonanceVariation", 0.04f }, { "ensembleControlledDetune", 0.05f },
    { "ensembleSectionWidth", 0.06f }, { "ensemblePlayerSpread", 0.06f }, { "ensembleCenterWeight", 0.05f },
    { "ensembleNearFarBalance", 0.04f }, { "ensembleStereoDepth", 0.05f }, { "ensembleSeatRandomness", 0.04f },
    { "ensembleCohesion", 0.05f }, { "ensembleLayer1Mix", 0.04f }, { "ensembleLayer2Mix", 0.05f },
    { "ensembleLayer3Mix", 0.04f }, { "ensembleSectionMotion", 0.05f }, { "ensembleSectionWeight", 0.05f },

    { "gestureBowPressure", 0.045f }, { "gestureBowSpeed", 0.045f }, { "gestureContactPosition", 0.045f },
    { "gestureRosin", 0.045f }, { "gestureFriction", 0.045f }, { "gestureBowNoise", 0.015f, 0.0f, 0.14f },
    { "gestureAttackTransient", 0.045f }, { "gestureBloomTime", 0.045f }, { "gestureSwellDepth", 0.035f },
    { "gestureTremoloRate", 0.045f }, { "gestureTremoloDepth", 0.045f }, { "gesturePulseShape", 0.045f },
    { "gestureScrape", 0.035f }, { "gestureHarmonicExcitation", 0.045f }, { "gestureEdge", 0.045f },
    { "gestureGrain", 0.035f }, { "gestureBodySend", 0.045f }, { "gestureDamping", 0.045f },
    { "gestureRetrigger", 0.045f }, { "gestureHumanize", 0.035f }, { "gestureWeight", 0.045f },
    { "gestureWidth", 0.045f }, { "gestureMotion", 0.045f }, { "gestureVelocity", 0.045f },

    { "shapeFundamental", 0.045f }, { "shapeEvenHarmonics", 0.05f }, { "shapeOddHarmonics", 0.05f },
    { "shapeSpectralTilt", 0.045f }, { "shapeInharmonicity", 0.025f }, { "shapeHarmonicFocus", 0.05f },
    { "shapeLowBody", 0.045f }, { "shapeMidBody", 0.045f }, { "shapeHighBody", 0.045f },
    { "shapeBodyWeight", 0.04f }, { "shapeCavity", 0.035f }, { "shapeBodyDensity", 0.04f },
    { "shapeWood", 0.03f }, { "shapeGlass", 0.03f }, { "shapeMetal", 0.028f }, { "shapeCrystal", 0.028f },
    { "shapeGrain", 0.025f }, { "shapeEdge", 0.04f }, { "shapeAirLayer", 0.04f }, { "shapeShimmer", 0.025f },
    { "shapeBreath", 0.012f, 0.0f, 0.14f }, { "shapeFrost", 0.022f }, { "shapeDamping", 0.04f }, { "shapeDrive", 0.022f },

    { "envAmpDecay", 0.035f }, { "envAmpSustain", 0.035f }, { "envAmpCurve", 0.03f }, { "envAmpVelocity", 0.03f },
    { "envGestureAttack", 0.03f }, { "envGestureDecay", 0.035f }, { "envGestureSustain", 0.035f },
    { "envGestureRelease", 0.035f, 0.0f, 1.5f }, { "envGestureAmount", 0.045f, -1.0f, 1.0f }, { "envGestureVelocity", 0.03f },
    { "envBodyAttack", 0.03f }, { "envBodyDecay", 0.035f }, { "envBodySustain", 0.035f },
    { "envBodyRelease", 0.035f, 0.0f, 1.5f }, { "envBodyAmount", 0.045f, -1.0f, 1.0f }, { "envBodyVelocity", 0.03f },
    { "envSpectralAttack", 0.03f }, { "envSpectralDecay", 0.035f }, { "envSpectralSustain", 0.035f },
    { "envSpectralRelease", 0.035f, 0.0f, 1.5f }, { "envSpectralAmount", 0.045f, -1.0f, 1.0f }, { "envSpectralVelocity", 0.03f },

    { "filter1Resonance", 0.035f }, { "filter2Resonance", 0.035f }, { "filter1Drive", 0.025f }, { "filter2Drive", 0.025f },
    { "filter1KeyTrack", 0.035f }, { "filter2KeyTrack", 0.035f }, { "filter1EnvAmount", 0.045f, -1.0f, 1.0f },
    { "filter2EnvAmount", 0.045f, -1.0f, 1.0f }, { "filter1Velocity", 0.03f }, { "filterBalance", 0.035f },
    { "filterEnvSustain", 0.035f }, { "filterEnvCurve", 0.03f }, { "filterEnvVelocity", 0.03f },
    { "filterFormantShift", 1.2f, -24.0f, 24.0f }, { "filterAirDamping", 0.03f }, { "filterLowFocus", 0.045f, -1.0f, 1.0f },
    { "filterHarmonicTracking", 0.045f, -1.0f, 1.0f }, { "filterStereo", 0.035f }, { "filterMotion", 0.035f },

    { "lfo1Rate", 0.03f, 0.001f, 20.0f }, { "lfo1Depth", 0.025f, 0.0f, 0.18f }, { "lfo1Phase", 0.08f }, { "lfo1Smooth", 0.08f },
    { "lfo1Bend", 0.06f }, { "lfo1Bias", 0.05f },
    { "lfo2Rate", 0.04f, 0.001f, 20.0f }, { "lfo2Depth", 0.025f, 0.0f, 0.16f }, { "lfo2Phase", 0.08f }, { "lfo2Smooth", 0.08f },
    { "lfo2Bend", 0.06f }, { "lfo2Bias", 0.05f },
    { "lfo3Rate", 0.025f, 0.001f, 20.0f }, { "lfo3Depth", 0.02f, 0.0f, 0.14f }, { "lfo3Phase", 0.08f }, { "lfo3Smooth", 0.08f },
    { "lfo3Bend", 0.06f }, { "lfo3Bias", 0.05f },

    { "rnd1Rate", 0.06f, 0.001f, 1.0f }, { "rnd1Depth", 0.03f, 0.0f, 0.18f }, { "rnd1Smooth", 0.1f }, { "rnd1Bias", 0.06f, 0.2f, 0.8f },
    { "rnd2Rate", 0.05f, 0.001f, 1.0f }, { "rnd2Depth", 0.025f, 0.0f, 0.16f }, { "rnd2Smooth", 0.1f }, { "rnd2Bias", 0.06f, 0.2f, 0.8f },

    { "modEnv1Attack", 0.03f, 0.001f, 30.0f }, { "modEnv1Decay", 0.04f, 0.001f, 30.0f }, { "modEnv1Sustain", 0.035f },
    { "modEnv1Release", 0.05f, 0.001f, 45.0f }, { "modEnv1Curve", 0.03f }, { "modEnv1Velocity", 0.025f },
    { "modEnv2Attack", 0.035f, 0.001f, 30.0f }, { "modEnv2Decay", 0.05f, 0.001f, 30.0f }, { "modEnv2Sustain", 0.035f },
    { "modEnv2Release", 0.065f, 0.001f, 45.0f }, { "modEnv2Curve", 0.03f }, { "modEnv2Velocity", 0.025f },
    { "modEnv3Attack", 0.05f, 0.001f, 30.0f }, { "modEnv3Decay", 0.06f, 0.001f, 30.0f }, { "modEnv3Sustain", 0.035f },
    { "modEnv3Release", 0.08f, 0.001f, 45.0f }, { "modEnv3Curve", 0.03f }, { "modEnv3Velocity", 0.025f },
    { "modEnv4Attack", 0.07f, 0.001f, 30.0f }, { "modEnv4Decay", 0.08f, 0.001f, 30.0f }, { "modEnv4Sustain", 0.035f },
    { "modEnv4Release", 0.1f, 0.001f, 45.0f }, { "modEnv4Curve", 0.03f }, { "modEnv4Velocity", 0.025f },

    { "chorusAmount", 0.035f }, { "chorusRate", 0.025f, 0.01f, 1.2f }, { "chorusDepth", 0.035f }, { "chorusMix", 0.025f, 0.0f, 0.34f },
    { "ensembleFxAmount", 0.035f }, { "ensembleFxRate", 0.02f, 0.01f, 1.2f }, { "ensembleFxDepth", 0.035f },
    { "ensembleFxSpread", 0.035f }, { "ensembleFxMix", 0.025f, 0.0f, 0.34f },
    { "dimensionAmount", 0.035f }, { "dimensionRate", 0.02f, 0.01f, 1.2f }, { "dimensionDepth", 0.035f },
    { "dimensionSpread", 0.035f }, { "dimensionTone", 0.035f }, { "dimensionMix", 0.022f, 0.0f, 0.32f },
    { "delayTime", 0.04f, 0.02f, 1.2f }, { "delayFeedback", 0.03f, 0.0f, 0.7f }, { "delayMix", 0.018f, 0.0f, 0.24f },
    { "reverbAmount", 0.035f }, { "reverbSize", 0.035f }, { "reverbDamp", 0.035f }, { "reverbMix", 0.024f, 0.0f, 0.42f },
    { "glassAmount", 0.025f }, { "glassColor", 0.03f }, { "glassMotion", 0.025f }, { "glassMix", 0.015f, 0.0f, 0.22f },
    { "glowAmount", 0.025f }, { "glowWarmth", 0.03f }, { "glowBloom", 0.03f }, { "glowMix", 0.015f, 0.0f, 0.24f },
};

// Times and cutoffs move by a factor, 2^(k·(2u − 1)).
constexpr Step multiplicativeSteps[] = {
    { "filter1Cutoff", 0.16f, 20.0f, 20000.0f }, { "filter2Cutoff", 0.16f, 20.0f, 20000.0f },
    { "filterEnvAttack", 0.14f, 0.001f, 10.0f }, { "filterEnvDecay", 0.14f, 0.001f, 20.0f },
    { "filterEnvRelease", 0.16f, 0.001f, 45.0f },
};
// clang-format on
} // namespace

//==============================================================================
PresetData PresetGenerator::createRandom (const PresetData& current, juce::Random& random)
{
    // Every draw below advances the caller's generator.
    Draws d (random);
    // Fields that no draw step sets keep the current record's values.
    auto p = current;
    p.name = "Inspired Vorlane";
    p.category = "User";

    // Archetype: probabilities 34, 34, 8, 5, 9, 4 and 6 per cent.
    const auto a = d.u();
    // e.g. a = 0.8 falls in [0.76, 0.81) and gives archetype 3.
    const auto archetype = a < 0.34f ? 0 : a < 0.68f ? 1 : a < 0.76f ? 2 : a < 0.81f ? 3 : a < 0.9f ? 4 : a < 0.94f ? 5 : 6;

    drawMainValues (p, d, archetype);
    drawEnsemble (p, d);
    drawGesture (p, d);
    drawShape (p, d);
    drawVoiceEnvelopes (p, d);
    drawFilters (p, d);
    drawModuleBaseSettings (p, d);
    drawEffects (p, d);
    drawModulationRecipe (p, d, archetype);
    // Runs last, on the record the recipe has filled.
    PresetParameterMapping::addDefaultPerformanceExpressionRoutes (p);
    return p;
}

PresetData PresetGenerator::evolve (const PresetData& current, juce::Random& random)
{
    Draws d (random);
    auto p = current;
    p.name = "Evolved Vorlane";
    p.category = "User";

    for (const auto& step : additiveSteps)
    {
        const auto* field = findPresetField (step.field);
        // Drawn before the field check, so each table entry uses exactly one draw even if its name
        // does not resolve or the field is not real.
        const auto offset = d.bipolar (step.size);
        if (field != nullptr && field->type == PresetField::Type::real)
            p.*field->real = limit (p.*field->real + offset, step.low, step.high);
    }

    for (const auto& step : multiplicativeSteps)
    {
        const auto* field = findPresetField (step.field);
        // With k 0.16 the factor lies between about 0.895 and 1.117, so a 1000 Hz cutoff moves to
        // about 895 to 1117 Hz.
        const auto factor = std::exp2 (d.bipolar (step.size));
        if (field != nullptr && field->type == PresetField::Type::real)
            p.*field->real = limit (p.*field->real * factor, step.low, step.high);
    }

    return p;
}

juce::Random PresetGenerator::makeSeededGenerator (juce::int64 seed)
{
    // Shifts, xors and multiplications spread the seed's bits, so consecutive seeds give
    // generators in very different states, while the same seed always gives the same generator.
    auto z = (juce::uint64) seed + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return juce::Random ((juce::int64) (z ^ (z >> 31)));
}
