/*
 * Maps each preset setting to a pair of names and a pointer to the PresetData member that holds
 * it, so other code can read, write and look up settings by name instead of naming members. Three
 * constant tables group the rows into sound, effect and core settings in the same member order as
 * PresetData. Each row carries two strings, a type tag and three member pointers, of which the tag
 * picks one. get and set convert every kind of field to and from float, and the list getters and
 * findPresetField expose the tables. matrixSlotParameterId builds the names of the
 * modulation-matrix settings, which have no rows.
 */
#include "PresetFields.h"

#include "../engine/VorlaneDspMath.h"

#include <iterator>

namespace
{
// clang-format off
constexpr PresetField soundFields[] = {
    { "mainGesture", "mainGesture", PresetField::Type::real, &PresetData::mainGesture, nullptr, nullptr },
    { "mainField", "mainField", PresetField::Type::real, &PresetData::mainField, nullptr, nullptr },
    { "mainDynamics", "mainDynamics", PresetField::Type::real, &PresetData::mainDynamics, nullptr, nullptr },
    { "mainDensity", "mainDensity", PresetField::Type::real, &PresetData::mainDensity, nullptr, nullptr },
    { "mainSpread", "mainSpread", PresetField::Type::real, &PresetData::mainSpread, nullptr, nullptr },
    { "mainTension", "mainTension", PresetField::Type::real, &PresetData::mainTension, nullptr, nullptr },
    { "mainBrightness", "mainBrightness", PresetField::Type::real, &PresetData::mainBrightness, nullptr, nullptr },
    { "mainAir", "mainAir", PresetField::Type::real, &PresetData::mainAir, nullptr, nullptr },
    { "mainAttack", "mainAttack", PresetField::Type::real, &PresetData::mainAttack, nullptr, nullptr },
    { "mainRelease", "mainRelease", PresetField::Type::real, &PresetData::mainRelease, nullptr, nullptr },
    { "mainEnsembleCore", "mainEnsembleCore", PresetField::Type::whole, nullptr, &PresetData::mainEnsembleCore, nullptr },
    { "ensembleSectionSize", "ensembleSectionSize", PresetField::Type::real, &PresetData::ensembleSectionSize, nullptr, nullptr },
    { "ensembleLowSection", "ensembleLowSection", PresetField::Type::real, &PresetData::ensembleLowSection, nullptr, nullptr },
    { "ensembleMidSection", "ensembleMidSection", PresetField::Type::real, &PresetData::ensembleMidSection, nullptr, nullptr },
    { "ensembleHighSection", "ensembleHighSection", PresetField::Type::real, &PresetData::ensembleHighSection, nullptr, nullptr },
    { "ensembleRegisterSpread", "ensembleRegisterSpread", PresetField::Type::real, &PresetData::ensembleRegisterSpread, nullptr, nullptr },
    { "ensembleOctaveDistribution", "ensembleOctaveDistribution", PresetField::Type::real, &PresetData::ensembleOctaveDistribution, nullptr, nullptr },
    { "ensembleTimingDivergence", "ensembleTimingDivergence", PresetField::Type::real, &PresetData::ensembleTimingDivergence, nullptr, nullptr },
    { "ensembleBowVariation", "ensembleBowVariation", PresetField::Type::real, &PresetData::ensembleBowVariation, nullptr, nullptr },
    { "ensembleToneVariation", "ensembleToneVariation", PresetField::Type::real, &PresetData::ensembleToneVariation, nullptr, nullptr },
    { "ensemblePhaseDivergence", "ensemblePhaseDivergence", PresetField::Type::real, &PresetData::ensemblePhaseDivergence, nullptr, nullptr },
    { "ensembleResonanceVariation", "ensembleResonanceVariation", PresetField::Type::real, &PresetData::ensembleResonanceVariation, nullptr, nullptr },
    { "ensembleControlledDetune", "ensembleControlledDetune", PresetField::Type::real, &PresetData::ensembleControlledDetune, nullptr, nullptr },
    { "ensembleSectionWidth", "ensembleSectionWidth", PresetField::Type::real, &PresetData::ensembleSectionWidth, nullptr, nullptr },
    { "ensemblePlayerSpread", "ensemblePlayerSpread", PresetField::Type::real, &PresetData::ensemblePlayerSpread, nullptr, nullptr },
    { "ensembleCenterWeight", "ensembleCenterWeight", PresetField::Type::real, &PresetData::ensembleCenterWeight, nullptr, nullptr },
    { "ensembleNearFarBalance", "ensembleNearFarBalance", PresetField::Type::real, &PresetData::ensembleNearFarBalance, nullptr, nullptr },
    { "ensembleStereoDepth", "ensembleStereoDepth", PresetField::Type::real, &PresetData::ensembleStereoDepth, nullptr, nullptr },
    { "ensembleSeatRandomness", "ensembleSeatRandomness", PresetField::Type::real, &PresetData::ensembleSeatRandomness, nullptr, nullptr },
    { "ensembleCohesion", "ensembleCohesion", PresetField::Type::real, &PresetData::ensembleCohesion, nullptr, nullptr },
    { "ensembleLayer1Mix", "ensembleLayer1Mix", PresetField::Type::real, &PresetData::ensembleLayer1Mix, nullptr, nullptr },
    { "ensembleLayer2Mix", "ensembleLayer2Mix", PresetField::Type::real, &PresetData::ensembleLayer2Mix, nullptr, nullptr },
    { "ensembleLayer3Mix", "ensembleLayer3Mix", PresetField::Type::real, &PresetData::ensembleLayer3Mix, nullptr, nullptr },
    { "ensembleSectionMotion", "ensembleSectionMotion", PresetField::Type::real, &PresetData::ensembleSectionMotion, nullptr, nullptr },
    { "ensembleSectionWeight", "ensembleSectionWeight", PresetField::Type::real, &PresetData::ensembleSectionWeight, nullptr, nullptr },
    { "gestureBowPressure", "gestureBowPressure", PresetField::Type::real, &PresetData::gestureBowPressure, nullptr, nullptr },
    { "gestureBowSpeed", "gestureBowSpeed", PresetField::Type::real, &PresetData::gestureBowSpeed, nullptr, nullptr },
    { "gestureContactPosition", "gestureContactPosition", PresetField::Type::real, &PresetData::gestureContactPosition, nullptr, nullptr },
    { "gestureRosin", "gestureRosin", PresetField::Type::real, &PresetData::gestureRosin, nullptr, nullptr },
    { "gestureFriction", "gestureFriction", PresetField::Type::real, &PresetData::gestureFriction, nullptr, nullptr },
    { "gestureBowNoise", "gestureBowNoise", PresetField::Type::real, &PresetData::gestureBowNoise, nullptr, nullptr },
    { "gestureAttackTransient", "gestureAttackTransient", PresetField::Type::real, &PresetData::gestureAttackTransient, nullptr, nullptr },
    { "gestureBloomTime", "gestureBloomTime", PresetField::Type::real, &PresetData::gestureBloomTime, nullptr, nullptr },
    { "gestureSwellDepth", "gestureSwellDepth", PresetField::Type::real, &PresetData::gestureSwellDepth, nullptr, nullptr },
    { "gestureTremoloRate", "gestureTremoloRate", PresetField::Type::real, &PresetData::gestureTremoloRate, nullptr, nullptr },
    { "gestureTremoloDepth", "gestureTremoloDepth", PresetField::Type::real, &PresetData::gestureTremoloDepth, nullptr, nullptr },
    { "gesturePulseShape", "gesturePulseShape", PresetField::Type::real, &PresetData::gesturePulseShape, nullptr, nullptr },
    { "gestureScrape", "gestureScrape", PresetField::Type::real, &PresetData::gestureScrape, nullptr, nullptr },
    { "gestureHarmonicExcitation", "gestureHarmonicExcitation", PresetField::Type::real, &PresetData::gestureHarmonicExcitation, nullptr, nullptr },
    { "gestureEdge", "gestureEdge", PresetField::Type::real, &PresetData::gestureEdge, nullptr, nullptr },
    { "gestureGrain", "gestureGrain", PresetField::Type::real, &PresetData::gestureGrain, nullptr, nullptr },
    { "gestureBodySend", "gestureBodySend", PresetField::Type::real, &PresetData::gestureBodySend, nullptr, nullptr },
    { "gestureDamping", "gestureDamping", PresetField::Type::real, &PresetData::gestureDamping, nullptr, nullptr },
    { "gestureRetrigger", "gestureRetrigger", PresetField::Type::real, &PresetData::gestureRetrigger, nullptr, nullptr },
    { "gestureHumanize", "gestureHumanize", PresetField::Type::real, &PresetData::gestureHumanize, nullptr, nullptr },
    { "gestureWeight", "gestureWeight", PresetField::Type::real, &PresetData::gestureWeight, nullptr, nullptr },
    { "gestureWidth", "gestureWidth", PresetField::Type::real, &PresetData::gestureWidth, nullptr, nullptr },
    { "gestureMotion", "gestureMotion", PresetField::Type::real, &PresetData::gestureMotion, nullptr, nullptr },
    { "gestureVelocity", "gestureVelocity", PresetField::Type::real, &PresetData::gestureVelocity, nullptr, nullptr },
    { "shapeFundamental", "shapeFundamental", PresetField::Type::real, &PresetData::shapeFundamental, nullptr, nullptr },
    { "shapeEvenHarmonics", "shapeEvenHarmonics", PresetField::Type::real, &PresetData::shapeEvenHarmonics, nullptr, nullptr },
    { "shapeOddHarmonics", "shapeOddHarmonics", PresetField::Type::real, &PresetData::shapeOddHarmonics, nullptr, nullptr },
    { "shapeSpectralTilt", "shapeSpectralTilt", PresetField::Type::real, &PresetData::shapeSpectralTilt, nullptr, nullptr },
    { "shapeInharmonicity", "shapeInharmonicity", PresetField::Type::real, &PresetData::shapeInharmonicity, nullptr, nullptr },
    { "shapeHarmonicFocus", "shapeHarmonicFocus", PresetField::Type::real, &PresetData::shapeHarmonicFocus, nullptr, nullptr },
    { "shapeLowBody", "shapeLowBody", PresetField::Type::real, &PresetData::shapeLowBody, nullptr, nullptr },
    { "shapeMidBody", "shapeMidBody", PresetField::Type::real, &PresetData::shapeMidBody, nullptr, nullptr },
    { "shapeHighBody", "shapeHighBody", PresetField::Type::real, &PresetData::shapeHighBody, nullptr, nullptr },
    { "shapeBodyWeight", "shapeBodyWeight", PresetField::Type::real, &PresetData::shapeBodyWeight, nullptr, nullptr },
    { "shapeCavity", "shapeCavity", PresetField::Type::real, &PresetData::shapeCavity, nullptr, nullptr },
    { "shapeBodyDensity", "shapeBodyDensity", PresetField::Type::real, &PresetData::shapeBodyDensity, nullptr, nullptr },
    { "shapeWood", "shapeWood", PresetField::Type::real, &PresetData::shapeWood, nullptr, nullptr },
    { "shapeGlass", "shapeGlass", PresetField::Type::real, &PresetData::shapeGlass, nullptr, nullptr },
    { "shapeMetal", "shapeMetal", PresetField::Type::real, &PresetData::shapeMetal, nullptr, nullptr },
    { "shapeCrystal", "shapeCrystal", PresetField::Type::real, &PresetData::shapeCrystal, nullptr, nullptr },
    { "shapeGrain", "shapeGrain", PresetField::Type::real, &PresetData::shapeGrain, nullptr, nullptr },
    { "shapeEdge", "shapeEdge", PresetField::Type::real, &PresetData::shapeEdge, nullptr, nullptr },
    { "shapeAirLayer", "shapeAirLayer", PresetField::Type::real, &PresetData::shapeAirLayer, nullptr, nullptr },
    { "shapeShimmer", "shapeShimmer", PresetField::Type::real, &PresetData::shapeShimmer, nullptr, nullptr },
    { "shapeBreath", "shapeBreath", PresetField::Type::real, &PresetData::shapeBreath, nullptr, nullptr },
    { "shapeFrost", "shapeFrost", PresetField::Type::real, &PresetData::shapeFrost, nullptr, nullptr },
    { "shapeDamping", "shapeDamping", PresetField::Type::real, &PresetData::shapeDamping, nullptr, nullptr },
    { "shapeDrive", "shapeDrive", PresetField::Type::real, &PresetData::shapeDrive, nullptr, nullptr },
    { "envAmpDecay", "envAmpDecay", PresetField::Type::real, &PresetData::envAmpDecay, nullptr, nullptr },
    { "envAmpSustain", "envAmpSustain", PresetField::Type::real, &PresetData::envAmpSustain, nullptr, nullptr },
    { "envAmpCurve", "envAmpCurve", PresetField::Type::real, &PresetData::envAmpCurve, nullptr, nullptr },
    { "envAmpVelocity", "envAmpVelocity", PresetField::Type::real, &PresetData::envAmpVelocity, nullptr, nullptr },
    { "envGestureAttack", "envGestureAttack", PresetField::Type::real, &PresetData::envGestureAttack, nullptr, nullptr },
    { "envGestureDecay", "envGestureDecay", PresetField::Type::real, &PresetData::envGestureDecay, nullptr, nullptr },
    { "envGestureSustain", "envGestureSustain", PresetField::Type::real, &PresetData::envGestureSustain, nullptr, nullptr },
    { "envGestureRelease", "envGestureRelease", PresetField::Type::real, &PresetData::envGestureRelease, nullptr, nullptr },
    { "envGestureAmount", "envGestureAmount", PresetField::Type::real, &PresetData::envGestureAmount, nullptr, nullptr },
    { "envGestureVelocity", "envGestureVelocity", PresetField::Type::real, &PresetData::envGestureVelocity, nullptr, nullptr },
    { "envBodyAttack", "envBodyAttack", PresetField::Type::real, &PresetData::envBodyAttack, nullptr, nullptr },
    { "envBodyDecay", "envBodyDecay", PresetField::Type::real, &PresetData::envBodyDecay, nullptr, nullptr },
    { "envBodySustain", "envBodySustain", PresetField::Type::real, &PresetData::envBodySustain, nullptr, nullptr },
    { "envBodyRelease", "envBodyRelease", PresetField::Type::real, &PresetData::envBodyRelease, nullptr, nullptr },
    { "envBodyAmount", "envBodyAmount", PresetField::Type::real, &PresetData::envBodyAmount, nullptr, nullptr },
    { "envBodyVelocity", "envBodyVelocity", PresetField::Type::real, &PresetData::envBodyVelocity, nullptr, nullptr },
    { "envSpectralAttack", "envSpectralAttack", PresetField::Type::real, &PresetData::envSpectralAttack, nullptr, nullptr },
    { "envSpectralDecay", "envSpectralDecay", PresetField::Type::real, &PresetData::envSpectralDecay, nullptr, nullptr },
    { "envSpectralSustain", "envSpectralSustain", PresetField::Type::real, &PresetData::envSpectralSustain, nullptr, nullptr },
    { "envSpectralRelease", "envSpectralRelease", PresetField::Type::real, &PresetData::envSpectralRelease, nullptr, nullptr },
    { "envSpectralAmount", "envSpectralAmount", PresetField::Type::real, &PresetData::envSpectralAmount, nullptr, nullptr },
    { "envSpectralVelocity", "envSpectralVelocity", PresetField::Type::real, &PresetData::envSpectralVelocity, nullptr, nullptr },
    { "filter1Enabled", "filter1Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::filter1Enabled },
    { "filter2Enabled", "filter2Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::filter2Enabled },
    { "filterRouting", "filterRouting", PresetField::Type::whole, nullptr, &PresetData::filterRouting, nullptr },
    { "filter1Model", "filter1Model", PresetField::Type::whole, nullptr, &PresetData::filter1Model, nullptr },
    { "filter1Mode", "filter1Mode", PresetField::Type::whole, nullptr, &PresetData::filter1Mode, nullptr },
    { "filter1Slope", "filter1Slope", PresetField::Type::whole, nullptr, &PresetData::filter1Slope, nullptr },
    { "filter1Cutoff", "filter1Cutoff", PresetField::Type::real, &PresetData::filter1Cutoff, nullptr, nullptr },
    { "filter1Resonance", "filter1Resonance", PresetField::Type::real, &PresetData::filter1Resonance, nullptr, nullptr },
    { "filter1Drive", "filter1Drive", PresetField::Type::real, &PresetData::filter1Drive, nullptr, nullptr },
    { "filter1KeyTrack", "filter1KeyTrack", PresetField::Type::real, &PresetData::filter1KeyTrack, nullptr, nullptr },
    { "filter1EnvAmount", "filter1EnvAmount", PresetField::Type::real, &PresetData::filter1EnvAmount, nullptr, nullptr },
    { "filter1Velocity", "filter1Velocity", PresetField::Type::real, &PresetData::filter1Velocity, nullptr, nullptr },
    { "filter2Model", "filter2Model", PresetField::Type::whole, nullptr, &PresetData::filter2Model, nullptr },
    { "filter2Mode", "filter2Mode", PresetField::Type::whole, nullptr, &PresetData::filter2Mode, nullptr },
    { "filter2Slope", "filter2Slope", PresetField::Type::whole, nullptr, &PresetData::filter2Slope, nullptr },
    { "filter2Cutoff", "filter2Cutoff", PresetField::Type::real, &PresetData::filter2Cutoff, nullptr, nullptr },
    { "filter2Resonance", "filter2Resonance", PresetField::Type::real, &PresetData::filter2Resonance, nullptr, nullptr },
    { "filter2Drive", "filter2Drive", PresetField::Type::real, &PresetData::filter2Drive, nullptr, nullptr },
    { "filter2KeyTrack", "filter2KeyTrack", PresetField::Type::real, &PresetData::filter2KeyTrack, nullptr, nullptr },
    { "filter2EnvAmount", "filter2EnvAmount", PresetField::Type::real, &PresetData::filter2EnvAmount, nullptr, nullptr },
    { "filterBalance", "filterBalance", PresetField::Type::real, &PresetData::filterBalance, nullptr, nullptr },
    { "filterEnvAttack", "filterEnvAttack", PresetField::Type::real, &PresetData::filterEnvAttack, nullptr, nullptr },
    { "filterEnvDecay", "filterEnvDecay", PresetField::Type::real, &PresetData::filterEnvDecay, nullptr, nullptr },
    { "filterEnvSustain", "filterEnvSustain", PresetField::Type::real, &PresetData::filterEnvSustain, nullptr, nullptr },
    { "filterEnvRelease", "filterEnvRelease", PresetField::Type::real, &PresetData::filterEnvRelease, nullptr, nullptr },
    { "filterEnvCurve", "filterEnvCurve", PresetField::Type::real, &PresetData::filterEnvCurve, nullptr, nullptr },
    { "filterEnvVelocity", "filterEnvVelocity", PresetField::Type::real, &PresetData::filterEnvVelocity, nullptr, nullptr },
    { "filterFormantShift", "filterFormantShift", PresetField::Type::real, &PresetData::filterFormantShift, nullptr, nullptr },
    { "filterAirDamping", "filterAirDamping", PresetField::Type::real, &PresetData::filterAirDamping, nullptr, nullptr },
    { "filterLowFocus", "filterLowFocus", PresetField::Type::real, &PresetData::filterLowFocus, nullptr, nullptr },
    { "filterHarmonicTracking", "filterHarmonicTracking", PresetField::Type::real, &PresetData::filterHarmonicTracking, nullptr, nullptr },
    { "filterStereo", "filterStereo", PresetField::Type::real, &PresetData::filterStereo, nullptr, nullptr },
    { "filterMotion", "filterMotion", PresetField::Type::real, &PresetData::filterMotion, nullptr, nullptr },
    { "lfo1Enabled", "lfo1Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::lfo1Enabled },
    { "lfo1Rate", "lfo1Rate", PresetField::Type::real, &PresetData::lfo1Rate, nullptr, nullptr },
    { "lfo1Depth", "lfo1Depth", PresetField::Type::real, &PresetData::lfo1Depth, nullptr, nullptr },
    { "lfo1Phase", "lfo1Phase", PresetField::Type::real, &PresetData::lfo1Phase, nullptr, nullptr },
    { "lfo1Smooth", "lfo1Smooth", PresetField::Type::real, &PresetData::lfo1Smooth, nullptr, nullptr },
    { "lfo1Bend", "lfo1Bend", PresetField::Type::real, &PresetData::lfo1Bend, nullptr, nullptr },
    { "lfo1Bias", "lfo1Bias", PresetField::Type::real, &PresetData::lfo1Bias, nullptr, nullptr },
    { "lfo1Shape", "lfo1Shape", PresetField::Type::whole, nullptr, &PresetData::lfo1Shape, nullptr },
    { "lfo2Enabled", "lfo2Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::lfo2Enabled },
    { "lfo2Rate", "lfo2Rate", PresetField::Type::real, &PresetData::lfo2Rate, nullptr, nullptr },
    { "lfo2Depth", "lfo2Depth", PresetField::Type::real, &PresetData::lfo2Depth, nullptr, nullptr },
    { "lfo2Phase", "lfo2Phase", PresetField::Type::real, &PresetData::lfo2Phase, nullptr, nullptr },
    { "lfo2Smooth", "lfo2Smooth", PresetField::Type::real, &PresetData::lfo2Smooth, nullptr, nullptr },
    { "lfo2Bend", "lfo2Bend", PresetField::Type::real, &PresetData::lfo2Bend, nullptr, nullptr },
    { "lfo2Bias", "lfo2Bias", PresetField::Type::real, &PresetData::lfo2Bias, nullptr, nullptr },
    { "lfo2Shape", "lfo2Shape", PresetField::Type::whole, nullptr, &PresetData::lfo2Shape, nullptr },
    { "lfo3Enabled", "lfo3Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::lfo3Enabled },
    { "lfo3Rate", "lfo3Rate", PresetField::Type::real, &PresetData::lfo3Rate, nullptr, nullptr },
    { "lfo3Depth", "lfo3Depth", PresetField::Type::real, &PresetData::lfo3Depth, nullptr, nullptr },
    { "lfo3Phase", "lfo3Phase", PresetField::Type::real, &PresetData::lfo3Phase, nullptr, nullptr },
    { "lfo3Smooth", "lfo3Smooth", PresetField::Type::real, &PresetData::lfo3Smooth, nullptr, nullptr },
    { "lfo3Bend", "lfo3Bend", PresetField::Type::real, &PresetData::lfo3Bend, nullptr, nullptr },
    { "lfo3Bias", "lfo3Bias", PresetField::Type::real, &PresetData::lfo3Bias, nullptr, nullptr },
    { "lfo3Shape", "lfo3Shape", PresetField::Type::whole, nullptr, &PresetData::lfo3Shape, nullptr },
    { "rnd1Enabled", "rnd1Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::rnd1Enabled },
    { "rnd1Rate", "rnd1Rate", PresetField::Type::real, &PresetData::rnd1Rate, nullptr, nullptr },
    { "rnd1Depth", "rnd1Depth", PresetField::Type::real, &PresetData::rnd1Depth, nullptr, nullptr },
    { "rnd1Smooth", "rnd1Smooth", PresetField::Type::real, &PresetData::rnd1Smooth, nullptr, nullptr },
    { "rnd1Bias", "rnd1Bias", PresetField::Type::real, &PresetData::rnd1Bias, nullptr, nullptr },
    { "rnd2Enabled", "rnd2Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::rnd2Enabled },
    { "rnd2Rate", "rnd2Rate", PresetField::Type::real, &PresetData::rnd2Rate, nullptr, nullptr },
    { "rnd2Depth", "rnd2Depth", PresetField::Type::real, &PresetData::rnd2Depth, nullptr, nullptr },
    { "rnd2Smooth", "rnd2Smooth", PresetField::Type::real, &PresetData::rnd2Smooth, nullptr, nullptr },
    { "rnd2Bias", "rnd2Bias", PresetField::Type::real, &PresetData::rnd2Bias, nullptr, nullptr },
    { "modEnv1Enabled", "modEnv1Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::modEnv1Enabled },
    { "modEnv1Attack", "modEnv1Attack", PresetField::Type::real, &PresetData::modEnv1Attack, nullptr, nullptr },
    { "modEnv1Decay", "modEnv1Decay", PresetField::Type::real, &PresetData::modEnv1Decay, nullptr, nullptr },
    { "modEnv1Sustain", "modEnv1Sustain", PresetField::Type::real, &PresetData::modEnv1Sustain, nullptr, nullptr },
    { "modEnv1Release", "modEnv1Release", PresetField::Type::real, &PresetData::modEnv1Release, nullptr, nullptr },
    { "modEnv1Curve", "modEnv1Curve", PresetField::Type::real, &PresetData::modEnv1Curve, nullptr, nullptr },
    { "modEnv1Velocity", "modEnv1Velocity", PresetField::Type::real, &PresetData::modEnv1Velocity, nullptr, nullptr },
    { "modEnv2Enabled", "modEnv2Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::modEnv2Enabled },
    { "modEnv2Attack", "modEnv2Attack", PresetField::Type::real, &PresetData::modEnv2Attack, nullptr, nullptr },
    { "modEnv2Decay", "modEnv2Decay", PresetField::Type::real, &PresetData::modEnv2Decay, nullptr, nullptr },
    { "modEnv2Sustain", "modEnv2Sustain", PresetField::Type::real, &PresetData::modEnv2Sustain, nullptr, nullptr },
    { "modEnv2Release", "modEnv2Release", PresetField::Type::real, &PresetData::modEnv2Release, nullptr, nullptr },
    { "modEnv2Curve", "modEnv2Curve", PresetField::Type::real, &PresetData::modEnv2Curve, nullptr, nullptr },
    { "modEnv2Velocity", "modEnv2Velocity", PresetField::Type::real, &PresetData::modEnv2Velocity, nullptr, nullptr },
    { "modEnv3Enabled", "modEnv3Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::modEnv3Enabled },
    { "modEnv3Attack", "modEnv3Attack", PresetField::Type::real, &PresetData::modEnv3Attack, nullptr, nullptr },
    { "modEnv3Decay", "modEnv3Decay", PresetField::Type::real, &PresetData::modEnv3Decay, nullptr, nullptr },
    { "modEnv3Sustain", "modEnv3Sustain", PresetField::Type::real, &PresetData::modEnv3Sustain, nullptr, nullptr },
    { "modEnv3Release", "modEnv3Release", PresetField::Type::real, &PresetData::modEnv3Release, nullptr, nullptr },
    { "modEnv3Curve", "modEnv3Curve", PresetField::Type::real, &PresetData::modEnv3Curve, nullptr, nullptr },
    { "modEnv3Velocity", "modEnv3Velocity", PresetField::Type::real, &PresetData::modEnv3Velocity, nullptr, nullptr },
    { "modEnv4Enabled", "modEnv4Enabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::modEnv4Enabled },
    { "modEnv4Attack", "modEnv4Attack", PresetField::Type::real, &PresetData::modEnv4Attack, nullptr, nullptr },
    { "modEnv4Decay", "modEnv4Decay", PresetField::Type::real, &PresetData::modEnv4Decay, nullptr, nullptr },
    { "modEnv4Sustain", "modEnv4Sustain", PresetField::Type::real, &PresetData::modEnv4Sustain, nullptr, nullptr },
    { "modEnv4Release", "modEnv4Release", PresetField::Type::real, &PresetData::modEnv4Release, nullptr, nullptr },
    { "modEnv4Curve", "modEnv4Curve", PresetField::Type::real, &PresetData::modEnv4Curve, nullptr, nullptr },
    { "modEnv4Velocity", "modEnv4Velocity", PresetField::Type::real, &PresetData::modEnv4Velocity, nullptr, nullptr },
};

// Effect rows are the only ones whose two strings can differ. Each block's switch is paired with a
// short name (chorusEnabled with chorus, reverbEnabled with reverb, atmosphereEnabled with
// sparkleGlowEnabled), the ensembleFx members drop the Fx, and the glass members take the sparkle
// prefix, while delayEnabled keeps one name in both. findPresetField compares against a single
// member of PresetField, so a caller passing the other string of a differing row gets nullptr.
// Adding an effect setting means adding its PresetData member and a row here with a type tag that
// matches the pointer filled.
constexpr PresetField effectFields[] = {
    { "chorusEnabled", "chorus", PresetField::Type::flag, nullptr, nullptr, &PresetData::chorusEnabled },
    { "chorusAmount", "chorusAmount", PresetField::Type::real, &PresetData::chorusAmount, nullptr, nullptr },
    { "chorusRate", "chorusRate", PresetField::Type::real, &PresetData::chorusRate, nullptr, nullptr },
    { "chorusDepth", "chorusDepth", PresetField::Type::real, &PresetData::chorusDepth, nullptr, nullptr },
    { "chorusMix", "chorusMix", PresetField::Type::real, &PresetData::chorusMix, nullptr, nullptr },
    { "ensembleFxEnabled", "ensemble", PresetField::Type::flag, nullptr, nullptr, &PresetData::ensembleFxEnabled },
    { "ensembleFxAmount", "ensembleAmount", PresetField::Type::real, &PresetData::ensembleFxAmount, nullptr, nullptr },
    { "ensembleFxRate", "ensembleRate", PresetField::Type::real, &PresetData::ensembleFxRate, nullptr, nullptr },
    { "ensembleFxDepth", "ensembleDepth", PresetField::Type::real, &PresetData::ensembleFxDepth, nullptr, nullptr },
    { "ensembleFxSpread", "ensembleSpread", PresetField::Type::real, &PresetData::ensembleFxSpread, nullptr, nullptr },
    { "ensembleFxMix", "ensembleMix", PresetField::Type::real, &PresetData::ensembleFxMix, nullptr, nullptr },
    { "dimensionEnabled", "dimension", PresetField::Type::flag, nullptr, nullptr, &PresetData::dimensionEnabled },
    { "dimensionAmount", "dimensionAmount", PresetField::Type::real, &PresetData::dimensionAmount, nullptr, nullptr },
    { "dimensionRate", "dimensionRate", PresetField::Type::real, &PresetData::dimensionRate, nullptr, nullptr },
    { "dimensionDepth", "dimensionDepth", PresetField::Type::real, &PresetData::dimensionDepth, nullptr, nullptr },
    { "dimensionSpread", "dimensionSpread", PresetField::Type::real, &PresetData::dimensionSpread, nullptr, nullptr },
    { "dimensionTone", "dimensionTone", PresetField::Type::real, &PresetData::dimensionTone, nullptr, nullptr },
    { "dimensionMix", "dimensionMix", PresetField::Type::real, &PresetData::dimensionMix, nullptr, nullptr },
    { "delayEnabled", "delayEnabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::delayEnabled },
    { "delayType", "delayType", PresetField::Type::whole, nullptr, &PresetData::delayType, nullptr },
    { "delayTime", "delayTime", PresetField::Type::real, &PresetData::delayTime, nullptr, nullptr },
    { "delayFeedback", "delayFeedback", PresetField::Type::real, &PresetData::delayFeedback, nullptr, nullptr },
    { "delayMix", "delayMix", PresetField::Type::real, &PresetData::delayMix, nullptr, nullptr },
    { "reverbEnabled", "reverb", PresetField::Type::flag, nullptr, nullptr, &PresetData::reverbEnabled },
    { "reverbType", "reverbType", PresetField::Type::whole, nullptr, &PresetData::reverbType, nullptr },
    { "reverbAmount", "reverbAmount", PresetField::Type::real, &PresetData::reverbAmount, nullptr, nullptr },
    { "reverbSize", "reverbSize", PresetField::Type::real, &PresetData::reverbSize, nullptr, nullptr },
    { "reverbDamp", "reverbDamp", PresetField::Type::real, &PresetData::reverbDamp, nullptr, nullptr },
    { "reverbMix", "reverbMix", PresetField::Type::real, &PresetData::reverbMix, nullptr, nullptr },
    { "atmosphereEnabled", "sparkleGlowEnabled", PresetField::Type::flag, nullptr, nullptr, &PresetData::atmosphereEnabled },
    { "glassAmount", "sparkleAmount", PresetField::Type::real, &PresetData::glassAmount, nullptr, nullptr },
    { "glassColor", "sparkleColor", PresetField::Type::real, &PresetData::glassColor, nullptr, nullptr },
    { "glassMotion", "sparkleMotion", PresetField::Type::real, &PresetData::glassMotion, nullptr, nullptr },
    { "glassMix", "sparkleMix", PresetField::Type::real, &PresetData::glassMix, nullptr, nullptr },
    { "glowAmount", "glowAmount", PresetField::Type::real, &PresetData::glowAmount, nullptr, nullptr },
    { "glowWarmth", "glowWarmth", PresetField::Type::real, &PresetData::glowWarmth, nullptr, nullptr },
    { "glowBloom", "glowBloom", PresetField::Type::real, &PresetData::glowBloom, nullptr, nullptr },
    { "glowMix", "glowMix", PresetField::Type::real, &PresetData::glowMix, nullptr, nullptr },
};

// Every core row repeats its member name in both strings. Whole and real rows sit side by side
// (unisonVoices whole, unisonSpread real), so the type tag of each row, not the table it sits in,
// decides how set converts a value. These rows are searched last by findPresetField, after the
// sound and effect tables.
constexpr PresetField coreFields[] = {
    { "waveType", "waveType", PresetField::Type::whole, nullptr, &PresetData::waveType, nullptr },
    { "osc2WaveType", "osc2WaveType", PresetField::Type::whole, nullptr, &PresetData::osc2WaveType, nullptr },
    { "osc1Coarse", "osc1Coarse", PresetField::Type::whole, nullptr, &PresetData::osc1Coarse, nullptr },
    { "osc2Coarse", "osc2Coarse", PresetField::Type::whole, nullptr, &PresetData::osc2Coarse, nullptr },
    { "oscMix", "oscMix", PresetField::Type::real, &PresetData::oscMix, nullptr, nullptr },
    { "output", "output", PresetField::Type::real, &PresetData::output, nullptr, nullptr },
    { "cutoff", "cutoff", PresetField::Type::real, &PresetData::cutoff, nullptr, nullptr },
    { "resonance", "resonance", PresetField::Type::real, &PresetData::resonance, nullptr, nullptr },
    { "filterDrive", "filterDrive", PresetField::Type::real, &PresetData::filterDrive, nullptr, nullptr },
    { "glideTime", "glideTime", PresetField::Type::real, &PresetData::glideTime, nullptr, nullptr },
    { "unisonVoices", "unisonVoices", PresetField::Type::whole, nullptr, &PresetData::unisonVoices, nullptr },
    { "unisonSpread", "unisonSpread", PresetField::Type::real, &PresetData::unisonSpread, nullptr, nullptr },
    { "engine1Mode", "engine1Mode", PresetField::Type::whole, nullptr, &PresetData::engine1Mode, nullptr },
    { "engine2Mode", "engine2Mode", PresetField::Type::whole, nullptr, &PresetData::engine2Mode, nullptr },
    { "engine3Mode", "engine3Mode", PresetField::Type::whole, nullptr, &PresetData::engine3Mode, nullptr },
};
// clang-format on
} // namespace

// Reads a field as a float whatever its stored type, following the one member pointer that the
// type tag selects. The row's tag and its filled pointer must agree, because the pointer for the
// tagged type is applied with .* without a null check. No range work is done: the result reflects
// the stored value exactly as set or the defaults left it, so a field written with an unclamped
// 20000.0f reads back as 20000.0f.
float PresetField::get (const PresetData& preset) const noexcept
{
    switch (type)
    {
        // Real fields come back unchanged, e.g. filter1Cutoff at its default gives 10000.0f.
        case Type::real: return preset.*real;
        // An int converts to float exactly up to 2^24 in magnitude; beyond that the nearest
        // representable float is returned, so 16777217 reads back as 16777216.
        case Type::whole: return (float) (preset.*whole);
        // Flags report exactly 1.0f or 0.0f, which set maps back to the same flag because 1.0 is
        // at least 0.5 and 0.0 is below it.
        case Type::flag: return (preset.*flag) ? 1.0f : 0.0f;
    }

    // Reached only when type holds a value outside the three enumerators, since each listed case
    // returns; it gives every path a return value.
    return 0.0f;
}

// Writes a float into the field chosen by the type tag, converting it to the stored type. The
// finiteness check runs before the switch so NaN or infinity never reaches the rounding or
// threshold step: a NaN compared with 0.5f is false, so without the check a NaN would switch a
// flag off, and a NaN would be handed to roundHalfEven for a whole field. set is noexcept and
// returns nothing, so a caller cannot tell whether a value was stored or skipped; reading it back
// with get shows which.
void PresetField::set (PresetData& preset, float value) const noexcept
{
    // A non-finite value (a host can send one) leaves the field as it is.
    if (! std::isfinite (value))
        return;

    // The switch has no default, so a type value outside the three enumerators leaves the field
    // untouched, just as get returns 0.0f in that case.
    switch (type)
    {
        // Stored as given with no clamping: writing 20000.0f to filter1Cutoff keeps 20000.0f, so
        // range limits belong to the caller.
        case Type::real: preset.*real = value; break;
        // Conversion goes through vorlane::roundHalfEven from VorlaneDspMath.h rather than a plain
        // cast, so the int stored is that function's result for the float, not the float truncated
        // towards zero as a cast would give.
        case Type::whole: preset.*whole = vorlane::roundHalfEven (value); break;
        // The threshold is 0.5: 0.49f stores false, 0.5f and 1.0f store true, and any negative
        // value stores false.
        case Type::flag: preset.*flag = value >= 0.5f; break;
    }
}

// Returns the sound table as a PresetFieldList built from its begin and end pointers. The table is
// a constexpr array with static storage in an unnamed namespace, so its rows exist for the whole
// program run and no other file can name it directly. Code that walks the list sees rows in table
// order, which follows the member order of PresetData.
PresetFieldList getPresetSoundFields() noexcept
{
    // std::begin and std::end on the array give its first and one-past-last element, so the list
    // covers every row without a hand-kept count; adding a row needs no other change here.
    return { std::begin (soundFields), std::end (soundFields) };
}

// Same shape as getPresetSoundFields, over the effect rows whose two strings can differ.
PresetFieldList getPresetEffectFields() noexcept
{
    return { std::begin (effectFields), std::end (effectFields) };
}

// Same shape again over the core rows; findPresetField calls all three getters on every lookup.
PresetFieldList getPresetCoreFields() noexcept
{
    return { std::begin (coreFields), std::end (coreFields) };
}

// Finds a row by name with a linear, case-sensitive juce::String comparison against each row's
// name member, searching sound rows, then effect rows, then core rows, and returning the first
// match. Any string that matches no row yields nullptr: an empty string, a differently cased name,
// a name built by matrixSlotParameterId, or a preset's name or category, none of which has a row.
// Cost grows with the total row count, so callers that look up often may keep the result.
const PresetField* findPresetField (const juce::String& name) noexcept
{
    // The braced list makes a std::initializer_list of the three PresetFieldList values, which
    // fixes the search order; if two tables ever held the same name, the row in the earlier table
    // would be returned.
    for (const auto& list : { getPresetSoundFields(), getPresetEffectFields(), getPresetCoreFields() })
        for (const auto& field : list)
            if (name == field.name)
                return &field;

    // No row matched; callers must check for nullptr before calling get or set through the result.
    return nullptr;
}

// Builds the identifier of one matrix setting by joining "matrix", the slot number in decimal and
// part, e.g. slot 3 with part "Amount" gives "matrix3Amount". Slots are 1-based, so the PresetData
// matrix entry at index 0 is named with slot 1 and the one at index 11 with slot 12. These names
// have no rows, so findPresetField returns nullptr for them and matrix settings need code of their
// own.
juce::String matrixSlotParameterId (int slot, const char* part)
{
    // No range check is made: slot 0, 13 or -1 all produce a string, and part is appended exactly
    // as passed, so its case and spelling must match the setting it names.
    return "matrix" + juce::String (slot) + part;
}
