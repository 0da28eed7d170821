/*
 * A plain value bundle that each effect's setUp reads once per block; the ensemble and glass-glow
 * stages clamp the fields they read before using them as glide targets, so out-of-range values
 * there are limited rather than rejected.
 */
#pragma once

// Every effect switch, type and setting for one audio block, as plain values
// in the parameters' own ranges. Defaults are the parameters' defaults.
struct DovikFxParameters
{
    bool chorusEnabled = true;
    float chorusAmount = 0.64f;
    float chorusRate = 0.16f;
    float chorusDepth = 0.44f;
    float chorusMix = 0.26f;

    bool ensembleEnabled = false;
    float ensembleAmount = 0.0f;
    // Clamped to 0.01..1.2 and read as LFO cycles per second.
    float ensembleRate = 0.11f;
    float ensembleDepth = 0.58f;
    float ensembleSpread = 0.72f;
    // With the default amount of 0, the wet target is 0.34 × 0.28 ≈ 0.095; it is capped at 0.68.
    float ensembleMix = 0.34f;

    bool dimensionEnabled = false;
    float dimensionAmount = 0.0f;
    float dimensionRate = 0.18f;
    float dimensionDepth = 0.44f;
    float dimensionSpread = 0.72f;
    float dimensionTone = 0.62f;
    float dimensionMix = 0.26f;

    bool delayEnabled = false;
    int delayType = 0;
    float delayTime = 0.46f;
    float delayFeedback = 0.28f;
    float delayMix = 0.12f;

    bool reverbEnabled = true;
    int reverbType = 2;
    float reverbAmount = 0.68f;
    float reverbSize = 0.78f;
    float reverbDamp = 0.48f;
    float reverbMix = 0.32f;

    bool sparkleGlowEnabled = true;
    float sparkleAmount = 0.22f;
    float sparkleColor = 0.62f;
    float sparkleMotion = 0.28f;
    float sparkleMix = 0.24f;
    float glowAmount = 0.28f;
    float glowWarmth = 0.6f;
    float glowBloom = 0.38f;
    float glowMix = 0.24f;

    int performanceMode = 1;
};
