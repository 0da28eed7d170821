/*
 * Carries the per-block control state into each VorlaneVoice, whose updateForBlock turns it into
 * indices, gains, envelope coefficients and a pan layout. The values are raw: the voice clamps
 * most of them as it reads them, but several fields, such as the section levels and the spread
 * macro, are used unclamped.
 */
#pragma once

// Every engine setting for one audio block, as plain values. The processor
// fills it once per block (reading each parameter once) and every sub-block
// and voice of that block reads the same record. The member defaults are the
// parameters' defaults, with the macro fields at their neutral mid values.
struct VorlaneEngineParameters
{
    // Macros
    float mainGesture = 0.0f;
    // The voice reads this unclamped, rounds it, limits it to 0..6 and uses it as an index into
    // its core tables; the default 3 selects a core of 8 players.
    float mainEnsembleCore = 3.0f;
    // Scaled from 0..1 to a field index 0..6 (0.5 gives 3), which picks the detune, pan spread and
    // motion depth.
    float mainField = 0.0f;
    float macroDynamics = 0.5f;
    float macroDensity = 0.5f;
    float macroSpread = 0.5f;
    float macroTension = 0.5f;
    float macroBrightness = 0.5f;
    float macroAir = 0.5f;
    float macroAttack = 0.5f;
    // The voice accepts up to 1.5. Values above 1 lengthen the release toward 30 seconds and reach
    // it at 1.5.
    float macroRelease = 0.75f;

    // Ensemble
    float ensembleSectionSize = 0.66f;
    // The three section defaults equal the voice's reference weights, so at defaults the section
    // term of the register gain is exactly 1.
    float ensembleLowSection = 0.55f;
    float ensembleMidSection = 0.72f;
    float ensembleHighSection = 0.48f;
    float ensembleRegisterSpread = 0.45f;
    // Bipolar. Negative values add a sub-octave row, up to 0.42 at -1; positive values add an
    // upper-octave row, up to 0.34 at +1.
    float ensembleOctaveDistribution = 0.0f;
    float ensembleTimingDivergence = 0.0f;
    float ensembleBowVariation = 0.0f;
    float ensembleToneVariation = 0.0f;
    float ensemblePhaseDivergence = 1.0f;
    float ensembleResonanceVariation = 0.0f;
    // Added to 0.66 as a detune factor, so the default 0.34 gives a factor of 1.
    float ensembleControlledDetune = 0.34f;
    float ensembleSectionWidth = 0.72f;
    float ensemblePlayerSpread = 0.66f;
    // At 0 the pan spread keeps its full width; at 1 it narrows to 0.18 of that width.
    float ensembleCenterWeight = 0.0f;
    // At 0.5, with stereo depth at 0.42, every player's near/far weight is exactly 1.
    float ensembleNearFarBalance = 0.5f;
    float ensembleStereoDepth = 0.42f;
    float ensembleSeatRandomness = 0.0f;
    float ensembleCohesion = 0.72f;
    // The voice divides each layer mix by its default, so the defaults give layer gains of 1.
    float ensembleLayer1Mix = 0.82f;
    float ensembleLayer2Mix = 0.48f;
    float ensembleLayer3Mix = 0.22f;
    float ensembleSectionMotion = 0.22f;
    float ensembleSectionWeight = 0.58f;

    // Gesture
    float gestureBowPressure = 0.34f;
    float gestureBowSpeed = 0.5f;
    float gestureContactPosition = 0.5f;
    float gestureRosin = 0.35f;
    float gestureFriction = 0.2f;
    float gestureBowNoise = 0.0f;
    float gestureAttackTransient = 0.35f;
    float gestureBloomTime = 0.45f;
    float gestureSwellDepth = 0.0f;
    float gestureTremoloRate = 0.5f;
    float gestureTremoloDepth = 0.5f;
    float gesturePulseShape = 0.5f;
    float gestureScrape = 0.0f;
    float gestureHarmonicExcitation = 0.5f;
    float gestureEdge = 0.5f;
    float gestureGrain = 0.0f;
    float gestureBodySend = 0.5f;
    float gestureDamping = 0.5f;
    float gestureRetrigger = 0.5f;
    float gestureHumanize = 0.0f;
    float gestureWeight = 0.5f;
    float gestureWidth = 0.5f;
    float gestureMotion = 0.5f;
    float gestureVelocity = 0.5f;

    // Shape
    float shapeFundamental = 0.5f;
    float shapeEvenHarmonics = 0.5f;
    float shapeOddHarmonics = 0.5f;
    float shapeSpectralTilt = 0.5f;
    float shapeInharmonicity = 0.0f;
    float shapeHarmonicFocus = 0.5f;
    float shapeLowBody = 0.5f;
    float shapeMidBody = 0.5f;
    float shapeHighBody = 0.5f;
    float shapeBodyWeight = 0.5f;
    float shapeCavity = 0.0f;
    float shapeBodyDensity = 0.5f;
    float shapeWood = 0.0f;
    float shapeGlass = 0.0f;
    float shapeMetal = 0.0f;
    float shapeCrystal = 0.0f;
    float shapeGrain = 0.0f;
    float shapeEdge = 0.5f;
    float shapeAirLayer = 0.5f;
    float shapeShimmer = 0.0f;
    float shapeBreath = 0.0f;
    float shapeFrost = 0.0f;
    float shapeDamping = 0.5f;
    float shapeDrive = 0.0f;

    // Envelopes
    float envAmpDecay = 0.0f;
    float envAmpSustain = 1.0f;
    float envAmpCurve = 0.5f;
    float envAmpVelocity = 0.5f;
    float envGestureAttack = 0.08f;
    float envGestureDecay = 0.22f;
    float envGestureSustain = 0.72f;
    float envGestureRelease = 0.3f;
    // Bipolar -1..1. A magnitude under 1e-5 leaves the gesture modulator inactive, so the default
    // adds no envelope modulation.
    float envGestureAmount = 0.0f;
    float envGestureVelocity = 0.5f;
    float envBodyAttack = 0.18f;
    float envBodyDecay = 0.38f;
    float envBodySustain = 0.78f;
    float envBodyRelease = 0.58f;
    float envBodyAmount = 0.0f;
    float envBodyVelocity = 0.5f;
    float envSpectralAttack = 0.1f;
    float envSpectralDecay = 0.3f;
    float envSpectralSustain = 0.68f;
    float envSpectralRelease = 0.42f;
    float envSpectralAmount = 0.0f;
    float envSpectralVelocity = 0.5f;

    // Filters
    bool filter1Enabled = false;
    bool filter2Enabled = false;
    int filterRouting = 0;
    int filter1Model = 0;
    int filter1Mode = 0;
    int filter1Slope = 0;
    float filter1Cutoff = 10000.0f;
    float filter1Resonance = 0.12f;
    float filter1Drive = 0.05f;
    float filter1KeyTrack = 0.25f;
    float filter1EnvAmount = 0.0f;
    float filter1Velocity = 0.2f;
    int filter2Model = 0;
    int filter2Mode = 0;
    int filter2Slope = 0;
    float filter2Cutoff = 6500.0f;
    float filter2Resonance = 0.08f;
    float filter2Drive = 0.0f;
    float filter2KeyTrack = 0.15f;
    float filter2EnvAmount = 0.0f;
    float filterBalance = 0.35f;
    // Filter envelope times are in seconds. The voice clamps them to at least 0.001 and to at most
    // 10, 20 and 45 for attack, decay and release.
    float filterEnvAttack = 0.05f;
    float filterEnvDecay = 0.6f;
    float filterEnvSustain = 0.72f;
    float filterEnvRelease = 2.0f;
    float filterEnvCurve = 0.5f;
    float filterEnvVelocity = 0.25f;
    float filterFormantShift = 0.0f;
    float filterAirDamping = 0.0f;
    float filterLowFocus = 0.0f;
    float filterHarmonicTracking = 0.0f;
    float filterStereo = 0.0f;
    float filterMotion = 0.0f;

    // Output
    float outputGain = 1.0f;  // linear
    // Caps the player count at 8, 6, 4 or 2 for modes 0..3.
    int performanceMode = 1;  // 0 "Full" .. 3 "Ultra Saver"
};
