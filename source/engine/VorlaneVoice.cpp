/*
 * Renders one note as an ensemble of up to maxPlayers detuned players, each a set of partial rows
 * that a PlayerBank sums, shaped by five envelopes, tremolo, swell, a band-passed noise layer, a
 * one-pole tone lowpass and the voice's filters. startNote resets the note state, and
 * updateForBlock must then run for every block before any rendering, since it turns the shared
 * parameter record into indices, gains, pan tables, envelope coefficients and the bank's rows. For
 * each chunk the caller runs beginChunk, which steps the amplitude envelope and returns how many
 * samples the note still lasts, then renderChunk, or its three stages renderChunkSource, the
 * filter lane and finishChunk, on that many samples. The stages pass data through the scratch rows
 * and the chunkLeft/chunkRight buffers. fellInaudible reports when a releasing voice has gone
 * silent, and clear returns it to idle.
 */
#include "VorlaneVoice.h"

#include "TuningTable.h"
#include "VorlaneDspMath.h"

#include <juce_core/juce_core.h>

using namespace vorlane;

namespace
{
// Character tables of the macro controls, indexed by gesture, field, core or
// performance mode.
constexpr int corePlayers[7] = { 1, 3, 5, 8, 6, 5, 7 };
// Largest player count for performance modes 0..3.
constexpr int performanceCaps[4] = { 8, 6, 4, 2 };
// Base attack time in seconds per gesture, which updateEnvelopes scales by the attack macro and
// bloom.
constexpr float gestureAttackSeconds[7] = { 0.18f, 0.085f, 0.025f, 0.04f, 0.45f, 0.004f, 0.065f };
// Release time multiplier per gesture.
constexpr float gestureReleaseScale[7] = { 1.25f, 1.05f, 0.8f, 0.82f, 1.4f, 0.62f, 1.0f };
// Per-gesture scale of the bow noise and bow partial amounts.
constexpr float gestureTextureProfile[7] = { 0.34f, 1.0f, 0.42f, 0.66f, 0.48f, 0.38f, 0.76f };
// Per-gesture tremolo depth before the tremolo-depth mapping; gestures 0 and 5 have no tremolo.
constexpr float gesturePulse[7] = { 0.0f, 0.025f, 0.48f, 0.72f, 0.08f, 0.0f, 0.28f };
// Per-field factor of both the detune scale and the pan spread.
constexpr float fieldSpread[7] = { 0.1f, 0.34f, 0.6f, 0.76f, 0.88f, 0.96f, 1.0f };
// Per-field pan motion depth; field 0 does not move.
constexpr float fieldMotion[7] = { 0.0f, 0.02f, 0.06f, 0.11f, 0.22f, 0.34f, 0.48f };

// Time constants of the gesture, body and spectral envelopes.
constexpr VoiceEnvelope::TimeScale gestureEnvelopeScale { 4.0f, 8.0f, 12.0f, 12.001f, 17.999f };
constexpr VoiceEnvelope::TimeScale bodyEnvelopeScale { 8.0f, 12.0f, 18.0f, 18.001f, 26.999f };
constexpr VoiceEnvelope::TimeScale spectralEnvelopeScale { 6.0f, 10.0f, 15.0f, 15.001f, 22.499f };

// Half-band hash h(x) = frac(sin(x)·43758.5469), in single precision.
float hash01 (float x) noexcept
{
    // Deterministic: the same argument always gives the same value, so a player's hashes depend
    // only on note, player index and start order.
    return frac (std::sin (x) * 43758.5469f);
}

// Returns 1 for every player at near/far 0.5 and stereo depth 0.42. Otherwise the player's hash
// tilts it: hashF 0 with near/far 1 gives 1 + 0.5·2·0.5·0.42 = 1.21, and the result is clamped to
// 0.54..1.46.
float nearFarWeight (float hashF, float nearFar, float stereoDepth) noexcept
{
    return clampTo (1.0f + (0.5f - hashF) * 2.0f * (nearFar - 0.5f) * 0.42f - 0.34f * hashF * (stereoDepth - 0.42f),
                    0.54f, 1.46f);
}

// Maps a 0..1 envelope level to a factor around 1: level 0 gives 1 − depth and level 1 gives 1 +
// depth (depth 0.76 spans 0.24..1.76), clamped to 0.12..1.88. An inactive modulator returns
// exactly 1, so callers that subtract 1 get a zero offset.
float envelopeModulation (const float level, const bool active, const float depth) noexcept
{
    if (! active)
        return 1.0f;

    const auto bipolar = 2.0f * clamp01 (level) - 1.0f;
    return clampTo (1.0f + bipolar * depth, 0.12f, 1.88f);
}

// Increments are at most 0.45 cycles, so one subtraction wraps.
double advancePhase (double phase, float increment) noexcept
{
    phase += (double) increment;
    // Keeps a phase that starts in [0,1) inside [0,1).
    return phase >= 1.0 ? phase - 1.0 : phase;
}

} // namespace

// For each player count n, holds the sums over players 0..n−1 of cos and sin of 2π·0.127·i, plus
// 1/n, so the mean sway of the first n players needs no per-player loop. Entry 0 stays zero; n = 1
// gives cosines 1, sines 0 and depthScale 1.
const std::array<VorlaneVoice::SwaySums, VorlaneVoice::maxPlayers + 1> VorlaneVoice::swaySums = []
{
    std::array<SwaySums, maxPlayers + 1> sums {};
    double cosines = 0.0, sines = 0.0;
    for (int n = 1; n <= maxPlayers; ++n)
    {
        const auto angle = 6.283185307179586 * 0.127 * (double) (n - 1);
        cosines += std::cos (angle);
        sines += std::sin (angle);
        sums[(size_t) n] = { (float) cosines, (float) sines, 1.0f / (float) n };
    }
    return sums;
}();

//==============================================================================
float VorlaneVoice::drawUniform (juce::Random& random) noexcept
{
    // The bits of nextInt are read as unsigned and scaled by 2^-32 into [0,1). The min catches
    // values near 2^32, which round to exactly 1.0 in float.
    const auto bits = (uint32_t) random.nextInt();
    return std::min ((float) bits * (1.0f / 4294967296.0f), 0.9999999f);
}

// Starts with no pan correction (offset 0, normalisers 1) for every player count.
VorlaneVoice::VorlaneVoice() noexcept
{
    centringOffset.fill (0.0f);
    leftNormaliser.fill (1.0f);
    rightNormaliser.fill (1.0f);
}

// Returns the voice to idle without touching the block values from updateForBlock. startNote
// resets the per-note state that is not reset here, such as the noise and tone filter memories and
// the pan tables.
void VorlaneVoice::clear() noexcept
{
    active = false;
    keyDown = false;
    setUpPending = false;
    note = -1;
    ampEnvelope.clear();
    gestureEnvelope.clear();
    bodyEnvelope.clear();
    spectralEnvelope.clear();
    filterEnvelope.clear();
    ampLevel = 0.0f;
    transientGain = 0.0f;
    samplesSinceStart = 0;
    samplesSinceRelease = 0;

    for (int c = 0; c < 2; ++c)
        lastOutput[c] = stealFadeValue[c] = 0.0f;

    stealFadeCount = 0;
    loudestOutputPerLevel = 0.0f;
    expression.reset();
    inaudible = false;
    filters.clear();
    // Makes the next updateForBlock snap the smoothed values to their targets instead of gliding
    // from the previous note's values.
    smoothingInitialised = false;
}

// Velocity is capped at 1 but not floored, and the order number is kept as startOrder, which seeds
// the per-player hashes. updateForBlock reads the note number, base frequency and velocity set
// here, so it must run after this call and before any rendering.
void VorlaneVoice::startNote (int noteNumber, int midiChannel, float noteVelocity, uint64_t order,
                              const VorlaneEngineParameters& record) noexcept
{
    active = true;
    keyDown = true;
    note = noteNumber;
    baseFrequency = TuningTable::standardFrequency (noteNumber);
    channel = midiChannel;
    velocity = std::min (noteVelocity, 1.0f);
    startOrder = order;
    ampEnvelope.start();
    ampLevel = 0.0f;
    // The attack transient starts at full level and decays per sample in renderChunkSource.
    transientGain = 1.0f;
    gestureEnvelope.start();
    bodyEnvelope.start();
    spectralEnvelope.start();
    filterEnvelope.start();
    samplesSinceStart = 0;
    samplesSinceRelease = 0;
    loudestOutputPerLevel = 0.0f;
    expression.reset();
    inaudible = false;
    // Clears the noise band-pass and tone lowpass memories so the previous note does not carry
    // into this one.
    noiseFast = noiseSlow = 0.0f;
    toneState[0] = toneState[1] = 0.0f;

    filters.startNote (record);
    smoothingInitialised = false;

    // Neutral pan tables until the next updatePanLayout fills them for this note's player count.
    centringOffset.fill (0.0f);
    leftNormaliser.fill (1.0f);
    rightNormaliser.fill (1.0f);
    players.startNote();

    // The DC blockers start empty and out of the path; renderChunkSource engages them once the
    // players' drive is on.
    for (auto& blocker : playerDriveDc)
        blocker.reset();
    playerDriveDcEngaged = false;
}

void VorlaneVoice::beginRelease() noexcept
{
    // An idle envelope keeps its release count; any other state restarts the count of release
    // samples from 0.
    if (ampEnvelope.state != VoiceEnvelope::idle)
        samplesSinceRelease = 0;

    // All five envelopes enter release together.
    ampEnvelope.beginRelease();

    gestureEnvelope.beginRelease();
    bodyEnvelope.beginRelease();
    spectralEnvelope.beginRelease();
    filterEnvelope.beginRelease();
}

void VorlaneVoice::computePlayerHashes() noexcept
{
    // Taking the start order mod 997 gives repeated notes on the same key different hashes: order
    // 1000 adds 3·0.037 = 0.111 to every player's seed.
    const auto n = (float) (startOrder % 997u);

    for (int k = 0; k < maxPlayers; ++k)
    {
        const auto base = (float) (note + 1) * 12.9898f + 78.233f * (float) (k + 1) + n * 0.037f;
        // Five bipolar hashes (2h − 1) and one unipolar hash (h) per player; the offsets
        // 0.13..8.03 keep the six streams apart.
        players.hashA[k] = 2.0f * hash01 (base + 0.13f) - 1.0f;
        players.hashB[k] = 2.0f * hash01 (base + 1.71f) - 1.0f;
        players.hashC[k] = 2.0f * hash01 (base + 3.29f) - 1.0f;
        players.hashD[k] = 2.0f * hash01 (base + 4.87f) - 1.0f;
        players.hashE[k] = 2.0f * hash01 (base + 6.43f) - 1.0f;
        players.hashF[k] = hash01 (base + 8.03f);
    }
}

//==============================================================================
void VorlaneVoice::updateForBlock (const VorlaneEngineParameters& record, double sampleRate,
                                   float pitchBendSemitones) noexcept
{
    // The order of steps matters. The indices come first because the three update passes read
    // them, and updateEnsembleAndPartials sets playerCount and the per-player weights that
    // updatePanLayout uses. The smoothed values are snapped before buildPartialBanks decides from
    // them which rows to add, and the player bank takes the weights last.
    const auto sr = (float) sampleRate;
    sampleRateValue = sr;
    // The players fade over 5 ms, which at 48 kHz is 240 samples and a step of 1/240. The max
    // keeps the step at most 1 for very low rates.
    playerFadeStep = 1.0f / std::max (1.0f, 0.005f * sr);
    pitchBend = pitchBendSemitones;

    // Maps 0..1 onto seven gestures; 0.5 gives index 3.
    gestureIndex = clampTo (roundHalfEven (clamp01 (record.mainGesture) * 6.0f), 0, 6);
    fieldIndex = clampTo (roundHalfEven (clamp01 (record.mainField) * 6.0f), 0, 6);
    // The core parameter is read directly as an index, not as a 0..1 value.
    coreIndex = clampTo (roundHalfEven (record.mainEnsembleCore), 0, 6);

    updateEnsembleAndPartials (record, sr);
    updatePanLayout (record);
    updateEnvelopes (record, sampleRate);

    // One-pole coefficient with an 18 ms time constant: at 48 kHz that is 864 samples, so k ≈
    // 0.00116. The filters smooth with it too.
    smoothingCoefficient = 1.0f - std::exp (-1.0f / std::max (1.0f, 0.018f * sr));
    filters.updateForBlock (record, sr, note, velocity, smoothingCoefficient);

    // On the first block of a note, start at the targets so nothing glides in.
    if (! smoothingInitialised)
    {
        smoothed = smoothedTarget;
        smoothingInitialised = true;
    }

    buildPartialBanks();

    // The players' near/far weights, handed to the bank with the drive and timing values.
    float playerWeights[maxPlayers];
    for (int i = 0; i < maxPlayers; ++i)
        playerWeights[i] = partials[(size_t) i].weight;

    players.setBlockValues (driveGain, driveNormaliser, playerFadeStep, timingVariation, playerWeights);

    // The drive's DC is taken out while it drives; a drive switched off starts clean again.
    dcBlockerCoefficients = DcBlocker::Coefficients::forSampleRate (sampleRate);
}

// Reads gestureIndex, fieldIndex, coreIndex, note, velocity and baseFrequency, so it runs after
// startNote and after the index step of updateForBlock. Many gesture and shape mappings divide by
// their value at the parameter default, so a default setting contributes a factor of exactly 1.
// For example, bow pressure 0.34 gives (0.34·0.84 + 0.72)/1.0056 = 1.
void VorlaneVoice::updateEnsembleAndPartials (const VorlaneEngineParameters& r, float sr) noexcept
{
    const auto mode = clampTo (r.performanceMode, 0, 3);

    // Ensemble variations
    const auto cohesion = clamp01 (r.ensembleCohesion);
    const auto humanize = clamp01 (r.gestureHumanize);
    // Cohesion shrinks every variation by up to about half: timing divergence 0.5 with cohesion
    // 0.72 gives 0.5·(1 − 0.46·0.72) ≈ 0.33.
    timingVariation = clamp01 (r.ensembleTimingDivergence + 0.44f * humanize) * (1.0f - 0.46f * cohesion);
    bowVariation = clamp01 (r.ensembleBowVariation) * (1.0f - 0.42f * cohesion);
    const auto toneVariation = clamp01 (r.ensembleToneVariation) * (1.0f - 0.48f * cohesion);
    const auto resonanceVariation = clamp01 (r.ensembleResonanceVariation) * (1.0f - 0.44f * cohesion);
    const auto sectionMotion = clamp01 (r.ensembleSectionMotion);
    const auto sectionWeight = clamp01 (r.ensembleSectionWeight);
    const auto stereoDepth = clamp01 (r.ensembleStereoDepth);

    // Gesture values
    const auto bowPressure = (clamp01 (r.gestureBowPressure) * 0.84f + 0.72f) / 1.0056f;
    const auto bowSpeed = clamp01 (r.gestureBowSpeed);
    const auto contact = clamp01 (r.gestureContactPosition);
    const auto rosin = clamp01 (r.gestureRosin);
    const auto friction = clamp01 (r.gestureFriction);
    const auto bowNoise = clamp01 (r.gestureBowNoise);
    // The default attack transient 0.35 maps to (0.6475 + 0.35)/0.9975 = 1.
    const auto attackTransient = (clamp01 (r.gestureAttackTransient) * 1.85f + 0.35f) / 0.9975f;
    const auto tremoloRate = clamp01 (r.gestureTremoloRate) * 0.9f + 0.55f;
    const auto tremoloDepthMapped = clamp01 (r.gestureTremoloDepth) * 1.1f + 0.45f;
    const auto pulse = clamp01 (r.gesturePulseShape);
    const auto scrape = clamp01 (r.gestureScrape);
    const auto harmonicExcitation = clamp01 (r.gestureHarmonicExcitation) * 0.9f + 0.55f;
    const auto gestureEdge = clamp01 (r.gestureEdge);
    const auto gestureGrain = clamp01 (r.gestureGrain);
    const auto bodySend = clamp01 (r.gestureBodySend) * 0.84f + 0.58f;
    const auto gestureDamping = clamp01 (r.gestureDamping);
    const auto weight = clamp01 (r.gestureWeight) * 0.7f + 0.65f;
    const auto motion = clamp01 (r.gestureMotion) * 0.9f + 0.55f;
    // Both velocity controls combine here: amp velocity shifts the gesture velocity by 0.7 per
    // unit away from 0.5, and the defaults give 0.5.
    const auto velocitySensitivity = clamp01 ((r.envAmpVelocity - 0.5f) * 0.7f + r.gestureVelocity);

    retriggerAccent = clamp01 (r.gestureRetrigger) * 1.36f + 0.32f;
    // Pulse shape 0.5 gives a pure sine tremolo (blend 0, drive 1); at 0 or 1 the blend is 1 and
    // the drive 8.
    pulseBlend = 2.0f * std::abs (pulse - 0.5f);
    pulseDrive = 1.0f + 14.0f * std::abs (pulse - 0.5f);
    // Scales tanh(drive·t) back to ±1 at the sine's peaks.
    pulseNormaliser = 1.0f / std::tanh (pulseDrive);
    swellDepth = clamp01 (r.gestureSwellDepth);
    bowSpeedValue = bowSpeed;

    // Shape values
    fundamentalGain = (clamp01 (r.shapeFundamental) - 0.5f) * 1.1f + 1.0f;
    const auto even = (clamp01 (r.shapeEvenHarmonics) - 0.5f) * 1.25f + 1.0f;
    const auto odd = (clamp01 (r.shapeOddHarmonics) - 0.5f) * 1.35f + 1.0f;
    const auto tilt = (clamp01 (r.shapeSpectralTilt) - 0.5f) * 2.0f;
    const auto inharmonicity = clamp01 (r.shapeInharmonicity);
    const auto focus = clamp01 (r.shapeHarmonicFocus);
    const auto bodyDensity = (clamp01 (r.shapeBodyDensity) - 0.5f) * 0.64f + 1.0f;
    const auto edgeTarget = clamp01 (r.shapeEdge);
    const auto shimmer = clamp01 (r.shapeShimmer);
    const auto breath = clamp01 (r.shapeBreath);
    const auto frost = clamp01 (r.shapeFrost);
    const auto shapeDamping = clamp01 (r.shapeDamping);
    const auto drive = clamp01 (r.shapeDrive);
    inharmonicitySquared = inharmonicity * inharmonicity;
    bodyWeightValue = (clamp01 (r.shapeBodyWeight) - 0.5f) * 0.78f + 1.0f;
    cavityGain = clamp01 (r.shapeCavity);
    airLayerValue = clampTo ((clamp01 (r.shapeAirLayer) - 0.5f) * 1.7f + 1.0f, 0.15f, 1.95f);
    shimmerGain = shimmer;
    frostGain = frost;
    breathPower = std::pow (breath, 1.35f);
    // A drive gain of 0 marks the drive as off; drive 1 gives a gain of 5.2.
    driveGain = drive > 1.0e-6f ? 1.0f + 4.2f * drive : 0.0f;
    // Dividing by tanh(gain) keeps a full-scale input at full scale after the tanh.
    driveNormaliser = drive > 1.0e-6f ? 1.0f / std::tanh (driveGain) : 1.0f;

    smoothedTarget.wood = clamp01 (r.shapeWood);
    smoothedTarget.glass = clamp01 (r.shapeGlass);
    smoothedTarget.metal = clamp01 (r.shapeMetal);
    smoothedTarget.crystal = clamp01 (r.shapeCrystal);
    smoothedTarget.grain = clamp01 (r.shapeGrain);
    smoothedTarget.edge = edgeTarget;

    // Layer gains
    layer1 = clampTo (r.ensembleLayer1Mix / 0.82f, 0.0f, 2.0f);
    // Each layer mix is divided by its default, so default mixes give layer gains of 1.
    layer2 = clampTo (r.ensembleLayer2Mix / 0.48f, 0.0f, 2.25f);
    layer3 = clampTo (r.ensembleLayer3Mix / 0.22f, 0.0f, 3.0f);
    // Only one of the two octave gains is nonzero: distribution −1 gives a sub-octave gain of
    // 0.42, and +1 an upper-octave gain of 0.34.
    subOctaveGain = 0.42f * clamp01 (-r.ensembleOctaveDistribution);
    upperOctaveGain = 0.34f * clamp01 (r.ensembleOctaveDistribution);

    // Players
    const auto density = clamp01 ((r.ensembleSectionSize - 0.66f) * 0.65f + r.macroDensity);
    // Density scales the core's extra players: core 2 (5 players) at density 0.5 adds 2, giving 3
    // players. The performance cap then limits the total; core 3 at density 1 gives 8, which mode
    // 1 cuts to 6.
    const auto extraPlayers = roundHalfEven ((float) (corePlayers[coreIndex] - 1) * density);
    playerCount = extraPlayers < 0 ? 1 : std::min (extraPlayers + 1, performanceCaps[mode]);

    // Pitch and detune
    const auto fieldSpreadValue = fieldSpread[fieldIndex];
    // Pitch bend is in semitones: +12 doubles f0.
    const auto f0 = baseFrequency * std::exp2 (pitchBend / 12.0f);
    // Detune in cents per unit of seat detune. The register factor grows with distance from note
    // 60 and stops growing 36 semitones away; cohesion above 0.72 narrows the detune.
    detuneScale = (0.18f + 1.38f * r.macroSpread) * (0.82f + 0.45f * fieldSpreadValue)
                  * (1.0f + 0.75f * (r.ensembleRegisterSpread - 0.45f) * std::min (1.0f, std::abs ((float) (note - 60)) / 36.0f))
                  * (1.0f + 0.55f * (0.72f - cohesion)) * (r.ensembleControlledDetune + 0.66f);

    for (size_t i = 0; i < (size_t) maxPlayers; ++i)
        players.phaseIncrement[i] = clampTo (f0 * std::exp2 (players.seatDetune[i] * detuneScale / 1200.0f) / sr, 0.0f, 0.45f);

    // Motion and tremolo
    const auto sectionMotionScale = (0.65f + 1.59f * sectionMotion) / 0.9998f;
    // The defaults of section motion (0.22) and stereo depth (0.42) make their factors exactly 1;
    // field 0 gives no motion at all.
    motionDepth = (0.2f + 0.8f * r.macroSpread) * fieldMotion[fieldIndex] * sectionMotionScale
                  * (0.65f + 0.83f * stereoDepth) / 0.9986f * motion;
    // At default section motion, the pan motion runs from 0.035 Hz at field 0 to 0.145 Hz at field
    // 6.
    motionIncrement = (0.035f + 0.11f * (float) fieldIndex / 6.0f) * sectionMotionScale / sr;

    float tensionRate;
    // Gestures 2 and 3 get faster rate ranges than the rest. Gesture 3 at tension 0.5 runs at 8.2
    // Hz times the rate mapping, which is 1 at its default 0.5.
    if (gestureIndex == 2)
        tensionRate = 2.2f + 3.0f * r.macroTension;
    else if (gestureIndex == 3)
        tensionRate = 6.4f + 3.6f * r.macroTension;
    else
        tensionRate = 0.45f + 0.75f * r.macroTension;

    tremoloIncrement = tremoloRate * tensionRate / sr;
    // Capped at 0.98, so the tremolo gain 1 − tremolo never falls below 0.02.
    tremoloDepth = clampTo (gesturePulse[gestureIndex] * tremoloDepthMapped, 0.0f, 0.98f);

    // Partial gains
    const auto b = clamp01 (r.macroBrightness + expression.getBrightnessOffset());
    // Brightness includes the note's expression offset before clamping.
    const auto a = clamp01 (r.macroAir);
    const auto tension = clamp01 (r.macroTension);
    // Rosin 0.35 and friction 0.2, their defaults, give r0 = r1 = 1.
    const auto r0 = (0.88f + 0.34f * rosin) / 0.999f;
    const auto r1 = (0.9f + 0.3f * friction) / 0.96f;

    // Targets for the second and third partials, the same for every player. Each factor sits near
    // 1 around its default except the last brightness/tension/air term, which sets the level.
    smoothedTarget.secondPartial = bodyDensity * (1.0f + 0.28f * tilt + 0.7f * (focus - 0.5f)) * even
                                   * (0.88f + 0.12f * r0) * (0.82f + 0.36f * bowSpeed) * (0.55f + 0.45f * bowPressure)
                                   * bodySend * harmonicExcitation * (0.05f + 0.26f * b + 0.1f * tension)
                                   * (1.0f + 0.44f * (contact - 0.5f));
    smoothedTarget.thirdPartial = (1.0f - 0.72f * (shapeDamping - 0.5f)) * (1.0f + 0.48f * tilt - 0.48f * (focus - 0.5f))
                                  * odd * (0.84f + 0.1f * r0 + 0.06f * r1) * (0.84f + 0.16f * (0.82f + 0.36f * bowSpeed))
                                  * (0.45f + 0.55f * bowPressure) * (1.0f - 0.42f * (gestureDamping - 0.5f))
                                  * harmonicExcitation * (0.015f + 0.115f * a + 0.045f * b + 0.07f * tension)
                                  * (1.0f + 0.5f * (gestureEdge - 0.5f));

    // Zero at brightness 0 and 0.03 at brightness 1.
    brightnessPartialGain = std::pow (b, 1.35f) * (0.02f * b + 0.01f);
    // An air layer above 1 is boosted further: 1.5 gives 1.5·(1 + 0.9) = 2.85.
    const auto airLayerBoost = airLayerValue * (1.0f + 1.8f * std::max (0.0f, airLayerValue - 1.0f));
    airPartialGain = airLayerBoost * (0.026f * a + 0.008f) * std::pow (a, 1.45f);

    const auto texture = gestureTextureProfile[gestureIndex];
    // Bow noise 0 silences the noise but leaves the bow partial with its 0.0045 floor.
    const auto bowNoiseCurve = std::pow (bowNoise, 1.85f);
    bowNoiseAmount = bowPressure * 0.022f * texture * bowNoiseCurve * (0.7f + 0.45f * friction);
    const auto grip = clampTo (0.76f + 0.24f * rosin + 0.22f * friction, 0.55f, 1.35f);
    bowPartialAmount = bowPressure * texture * (0.046f * bowNoiseCurve + 0.0045f) * grip;
    bowPartialMix = bowVariation * 0.036f * bowPressure + bowPartialAmount;

    // Tone lowpass cutoff
    const auto x = b + 0.25f * (gestureEdge - 0.5f) + 0.2f * (contact - 0.5f) + 0.16f * (bowSpeed - 0.5f)
                   + 0.13f * (rosin - 0.35f) + 0.11f * (friction - 0.2f) - 0.22f * (gestureDamping - 0.5f)
                   + 0.18f * tilt + 0.17f * (edgeTarget - 0.5f) + 0.12f * frost - 0.3f * (shapeDamping - 0.5f);
    // Each term of x is 0 at its parameter's default, so there x equals the brightness: x = 0.5
    // gives 500 + 17500·0.5^1.6 ≈ 6270 Hz. Below 0 the cutoff stays at 500 Hz, and at or above 1
    // it is 18 kHz.
    toneCutoffHz = x < 0.0f ? 500.0f : 500.0f + 17500.0f * std::pow (std::min (x, 1.0f), 1.6f);
    // One-pole lowpass coefficient for that cutoff.
    smoothedTarget.toneCoefficient = 1.0f - std::exp (-twoPi * toneCutoffHz / sr);

    // Register gain
    const auto n = (float) note;
    // Crossfaded register weights. Low is 1 up to note 42 and 0 from 66; mid peaks at 60 and is 0
    // beyond ±30; high is 0 up to 54 and 1 from 84. Note 60 gives 0.25, 1 and 0.2.
    const auto lowW = clamp01 ((66.0f - n) / 24.0f);
    const auto midW = clamp01 (1.0f - std::abs (n - 60.0f) / 30.0f);
    const auto highW = clamp01 ((n - 54.0f) / 30.0f);
    const auto weightSum = std::max (0.001f, lowW + midW + highW);
    const auto body = (clamp01 (r.shapeLowBody) * lowW + clamp01 (r.shapeMidBody) * midW + clamp01 (r.shapeHighBody) * highW)
                          / weightSum + 0.5f;
    const auto section = (r.ensembleLowSection * lowW + r.ensembleMidSection * midW + r.ensembleHighSection * highW)
                             / weightSum + 0.4f;
    // The reference is the section term at the section defaults. So default section levels, with
    // body levels at 0.5 and body weight at its default, give a registerGain of 1.
    const auto reference = (0.55f * lowW + 0.72f * midW + 0.48f * highW) / weightSum + 0.4f;
    registerGain = clampTo (section / reference * body * bodyWeightValue, 0.32f, 2.1f);

    // Voice gain
    const auto velocityCurve = std::pow (velocity, 0.74f + 0.55f * (0.5f - velocitySensitivity));
    // The velocity exponent runs from about 0.47 at full sensitivity to about 1.02 at none (0.74
    // at 0.5), with a floor of 0.22 at velocity 0. The gain is divided by √playerCount, and 1.0384
    // is the section-weight factor at its default.
    voiceGain = (velocityCurve * 0.78f + 0.22f) / std::sqrt ((float) std::max (1, playerCount))
                * (0.88f + 0.035f * (float) coreIndex) * 0.19f * registerGain * (0.76f + 0.48f * sectionWeight) / 1.0384f
                * weight;

    // Per-sample constants of the player bank, noise layer and tremolo.
    const auto tensionSpread = tension * 0.018f;
    // Tension spreads the second and third partial ratios across the seats, while contact shifts
    // them all.
    const auto contactShift = (contact - 0.5f) * 0.052f;

    for (int i = 0; i < maxPlayers; ++i)
    {
        const auto index = (size_t) i;
        // Seat position runs −0.5..+0.5 over the sounding seats, and players beyond playerCount
        // lie further out. With one player the divisor is 1.
        const auto seatShift = ((float) i / (float) std::max (1, playerCount - 1) - 0.5f) * tensionSpread;
        const auto resonanceShift = players.hashD[index] * resonanceVariation * 0.068f;
        auto& p = partials[index];
        // Inharmonicity raises the ratios more for higher player indices.
        p.secondRatio = 2.0f + seatShift + resonanceShift + contactShift + (0.012f + 0.004f * (float) i) * inharmonicitySquared;
        p.thirdRatio = 3.0f + 1.7f * seatShift - 0.75f * resonanceShift + 1.7f * contactShift
                       + (0.031f + 0.006f * (float) i) * inharmonicitySquared;
        // The second row scales by toneVariation and the third by 2 − toneVariation, so the
        // players' tone varies while the two scales always sum to 2.
        p.toneVariation = 1.0f + toneVariation * players.hashC[index] * 0.3f;
        p.weight = nearFarWeight (players.hashF[index], clamp01 (r.ensembleNearFarBalance), stereoDepth);
    }

    woodTiltScale = 0.12f * (1.18f - 0.12f * tilt);
    scrapeAmount = scrape;
    scrapeGain = scrape * (0.026f + 0.064f * friction);
    scrapeRatioBase = 10.0f + 8.0f * gestureEdge;
    scrapeOffsetRate = 2.0f + 3.0f * bowSpeed;
    gestureGrainAmount = gestureGrain;
    gestureGrainGain = gestureGrain * (0.018f + 0.04f * gestureEdge);

    // Gestures 5 and 6 get a stronger attack transient.
    const auto transientGestureScale = gestureIndex == 5 ? 0.22f : (gestureIndex == 6 ? 0.1f : 0.035f);
    transientScale = transientGestureScale * attackTransient * (0.82f + 0.36f * gestureEdge);

    // Two one-pole lowpasses whose difference band-passes the noise; faster bow speeds raise both
    // corners.
    noiseFastCoefficient = 0.055f + 0.095f * bowSpeed;
    noiseSlowCoefficient = 0.006f + 0.012f * bowSpeed;
    bowNoiseScale = bowNoiseAmount * (0.92f + 0.16f * bowVariation);
    breathNoiseScale = airLayerValue * breathPower;

    // Per-sample decay factor of the attack transient. At default damping and attack its time
    // constant is 1.0·0.062 s, which is 2976 samples at 48 kHz.
    transientDecay = std::exp (-1.0f / std::max (1.0f, (0.82f + 0.36f * gestureDamping) * (0.012f + 0.1f * r.macroAttack) * sr));
}

void VorlaneVoice::updatePanLayout (const VorlaneEngineParameters& r) noexcept
{
    // Reads playerCount, fieldIndex and the per-player weights from updateEnsembleAndPartials, so
    // it runs after it.
    const auto cohesion = clamp01 (r.ensembleCohesion);
    const auto humanize = clamp01 (r.gestureHumanize);
    const auto width = clamp01 (r.gestureWidth) * 0.9f + 0.55f;

    // Center weight 0 gives 1 and 1 narrows it to 0.18; negative values widen it up to 1.45.
    const auto c = clampTo (1.0f - 0.82f * r.ensembleCenterWeight, 0.18f, 1.45f);
    const auto f = 0.28f + 0.9f * fieldSpread[fieldIndex];
    const auto w = (0.55f + 0.65f * r.ensembleSectionWidth) * (0.6f + 0.6f * r.ensemblePlayerSpread) / 1.0139281f * width;
    // Random scatter from humanize and seat randomness, reduced by cohesion.
    const auto s = clamp01 (0.34f * humanize + r.ensembleSeatRandomness) * (1.0f - 0.34f * cohesion);
    const auto spread = c * f * w;

    for (size_t i = 0; i < (size_t) maxPlayers; ++i)
        players.panTarget[i] = clamp01 ((players.seatPan[i] - 0.5f) * spread + 0.5f + players.hashE[i] * s * 0.22f);

    // Centring offset and left/right loudness normalisers for every count of
    // sounding players, so that a thinning release keeps its centre and level.
    for (int k = 1; k <= playerCount; ++k)
    {
        float weightSum = 0.0f, weightedPan = 0.0f;
        float weights[maxPlayers] {};

        for (int i = 0; i < k; ++i)
        {
            const auto index = (size_t) i;
            weights[i] = partials[index].weight * players.seatLevel[index];
            weightSum += weights[i];
            weightedPan += weights[i] * players.panTarget[index];
        }

        float offset;
        // A lone player is moved exactly to the centre. Otherwise the weighted mean pan of the
        // first k players is moved there, unless their weights sum to about zero.
        if (k == 1)
            offset = 0.5f - players.panTarget[0];
        else
            offset = weightSum <= 1.0e-5f ? 0.0f : 0.5f - weightedPan / weightSum;

        float energyLeft = 0.0f, energyRight = 0.0f;

        for (int i = 0; i < k; ++i)
        {
            const auto p = clamp01 (players.panTarget[(size_t) i] + offset);
            // Equal-power law: left² + right² = 1 for each player.
            const auto left = std::sin ((1.0f - p) * halfPi);
            const auto right = std::sin (p * halfPi);
            const auto w2 = weights[i] * weights[i];
            energyLeft += w2 * left * left;
            energyRight += w2 * right * right;
        }

        const auto energy = (energyLeft + energyRight) * 0.5f;
        const auto index = (size_t) k;
        centringOffset[index] = offset;
        // Each side is scaled so its energy matches the mean of both, within 0.8..1.25: energies
        // 0.6 and 0.4 give √(0.5/0.6) ≈ 0.91 and √(0.5/0.4) ≈ 1.12.
        leftNormaliser[index] = clampTo (std::sqrt (energy / std::max (1.0e-6f, energyLeft)), 0.8f, 1.25f);
        rightNormaliser[index] = clampTo (std::sqrt (energy / std::max (1.0e-6f, energyRight)), 0.8f, 1.25f);
    }
}

// Reads gestureIndex and velocity, so it runs after updateForBlock has set the index. The gesture,
// body and spectral envelopes take normalised times through motionCoefficients, while the filter
// envelope takes seconds.
void VorlaneVoice::updateEnvelopes (const VorlaneEngineParameters& r, double sampleRate) noexcept
{
    // Amplitude envelope
    const auto bloom = clamp01 (r.gestureBloomTime);
    // With attack macro 0.5, gesture 0 and the default bloom 0.45: (0.25·7.5 +
    // 0.22)·0.18·0.999/0.999 ≈ 0.377 s. The result is then held within 2 ms..4 s.
    const auto attackTime = (r.macroAttack * r.macroAttack * 7.5f + 0.22f) * gestureAttackSeconds[gestureIndex]
                            * (0.72f + 0.62f * bloom) / 0.999f;
    const auto attackSeconds = attackTime < 0.002f ? 0.002f : std::min (attackTime, 4.0f);
    ampEnvelope.coefficients.attackStep = VoiceEnvelope::stepFor (attackSeconds, sampleRate);

    const auto d = clamp01 (r.envAmpDecay);
    // A decay of 0 passes a decay time of 0; otherwise the time is quadratic in the parameter, up
    // to about 8 s.
    const auto decayTime = d > 1.0e-6f ? 8.0f * d * d + 0.001f : 0.0f;
    const auto ampSustain = clamp01 (r.envAmpSustain);
    ampEnvelope.coefficients.sustainLevel = ampSustain;
    ampEnvelope.coefficients.decayStep = VoiceEnvelope::decayStepFor (ampSustain, decayTime, sampleRate);

    // The same body send and damping mappings as in updateEnsembleAndPartials.
    const auto bodySend = clamp01 (r.gestureBodySend) * 0.84f + 0.58f;
    const auto gestureDamping = clamp01 (r.gestureDamping);
    auto bodyFactor = bodySend * (1.12f - 0.28f * gestureDamping) / 0.98f;
    // At the defaults, body send 0.5 and damping 0.5, the factor is 1; it is held to 0.55..1.65.
    bodyFactor = bodyFactor < 0.55f ? 0.55f : std::min (bodyFactor, 1.65f);

    const auto releaseMacro = clampTo (r.macroRelease, 0.0f, 1.5f);
    const auto shortRelease = std::min (releaseMacro, 1.0f);
    // At the default macro 0.75: 0.5625·7.6 + 0.08 ≈ 4.36 s, before the gesture scale and body
    // factor.
    auto releaseSeconds = clampTo ((shortRelease * shortRelease * 7.6f + 0.08f) * gestureReleaseScale[gestureIndex] * bodyFactor,
                                   0.035f, 12.0f);

    if (releaseMacro > 1.0f)
    {
        // Above 1 the release is pulled quadratically toward 30 s, reaching 30 s at 1.5.
        const auto over = 2.0f * (releaseMacro - 1.0f);
        releaseSeconds += over * over * (30.0f - releaseSeconds);
    }

    ampEnvelope.coefficients.releaseFactor = VoiceEnvelope::releaseFactorFor (releaseSeconds, sampleRate);
    ampCurve = clamp01 (r.envAmpCurve);
    ampCurveExponent = VoiceEnvelope::curveExponentFor (ampCurve);
    // The curve caches are reset since the curve may have changed.
    ampCurveCache = {};

    // Gesture, body and spectral envelopes and their modulation depths
    gestureEnvelope.coefficients = VoiceEnvelope::motionCoefficients (r.envGestureAttack, r.envGestureDecay, r.envGestureSustain,
                                                               r.envGestureRelease, gestureEnvelopeScale, sampleRate);
    bodyEnvelope.coefficients = VoiceEnvelope::motionCoefficients (r.envBodyAttack, r.envBodyDecay, r.envBodySustain,
                                                            r.envBodyRelease, bodyEnvelopeScale, sampleRate);
    spectralEnvelope.coefficients = VoiceEnvelope::motionCoefficients (r.envSpectralAttack, r.envSpectralDecay, r.envSpectralSustain,
                                                                r.envSpectralRelease, spectralEnvelopeScale, sampleRate);

    // The depth is the bipolar amount times a velocity factor and 0.76. At sensitivity 0.5
    // velocity has no effect; at sensitivity 1 the factor is 1.5 at velocity 1 and 0.5 at velocity
    // 0.
    auto modulatorFor = [this] (float amountField, float velocityField)
    {
        EnvelopeModulator m;
        const auto amount = clampTo (amountField, -1.0f, 1.0f);
        m.active = std::abs (amount) > 1.0e-5f;
        const auto sensitivity = clamp01 (velocityField);
        const auto v = clampTo (1.0f + 2.0f * (velocity - 0.5f) * (sensitivity - 0.5f), 0.35f, 1.65f);
        m.depth = amount * v * 0.76f;
        return m;
    };

    gestureModulator = modulatorFor (r.envGestureAmount, r.envGestureVelocity);
    bodyModulator = modulatorFor (r.envBodyAmount, r.envBodyVelocity);
    spectralModulator = modulatorFor (r.envSpectralAmount, r.envSpectralVelocity);

    // Filter envelope, in seconds
    const auto filterAttack = clampTo (r.filterEnvAttack, 0.001f, 10.0f);
    const auto filterDecay = clampTo (r.filterEnvDecay, 0.001f, 20.0f);
    const auto filterRelease = clampTo (r.filterEnvRelease, 0.001f, 45.0f);
    auto& fc = filterEnvelope.coefficients;
    const auto filterSustain = clamp01 (r.filterEnvSustain);
    fc.sustainLevel = filterSustain;
    fc.attackStep = VoiceEnvelope::stepFor (filterAttack, sampleRate);
    fc.decayStep = VoiceEnvelope::decayStepFor (filterSustain, filterDecay, sampleRate);
    fc.releaseFactor = VoiceEnvelope::releaseFactorFor (filterRelease, sampleRate);
    filterEnvelopeCurve = clamp01 (r.filterEnvCurve);
    filterEnvelopeCurveExponent = VoiceEnvelope::curveExponentFor (filterEnvelopeCurve);
    filterCurveCache = {};
}

//==============================================================================
int VorlaneVoice::beginChunk (int count) noexcept
{
    // Steps the amplitude envelope per sample and records its level and release flag in scratch.
    // When step() reports the end, it returns the number of samples written before that point and
    // sets endsInChunk, so the caller renders only that many; otherwise it returns count.
    endsInChunk = false;

    for (int s = 0; s < count; ++s)
    {
        ++samplesSinceStart;

        if (ampEnvelope.state == VoiceEnvelope::release)
            ++samplesSinceRelease;

        if (ampEnvelope.step())
        {
            endsInChunk = true;
            return s;
        }

        // The envelopes run in double; the sound reads their levels in float.
        scratch.envelope[s] = (float) ampEnvelope.level;
        scratch.released[s] = ampEnvelope.state == VoiceEnvelope::release;
    }

    return count;
}

void VorlaneVoice::renderChunk (const SineTable& sine, int count, const float* noiseWhite) noexcept
{
    // The stages must run in this order: the source fills the chunk buffers and the filter rows,
    // the filter lane then works on them, and the gain is applied after filtering.
    renderChunkSource (sine, count, noiseWhite);
    const auto lane = filterLane (count);
    VoiceFilterLanes::process (&lane, 1);
    finishChunk (count);
}

VoiceFilterLanes::Voice VorlaneVoice::filterLane (int count) noexcept
{
    // Hands the filters this voice's chunk buffers and the envelope and cutoff-offset rows that
    // renderChunkSource filled.
    return { &filters, chunkLeft, chunkRight, scratch.filterEnvelope, scratch.filterCutoffOffset, count };
}

// Applies tremolo, swell, the shaped amplitude level and the voice gain after the filters: tremolo
// 0.2, level 0.5, swell 0 and voice gain 0.1 give 0.8·0.5·0.1 = 0.04.
void VorlaneVoice::finishChunk (int count) noexcept
{
    const auto& c = scratch;
    for (int s = 0; s < count; ++s)
    {
        const auto gain = (1.0f - c.tremolo[s]) * chunkAmpLevel[s] * (1.0f + c.swell[s]) * voiceGain;
        chunkLeft[s] *= gain;
        chunkRight[s] *= gain;
    }
}

// Keeps the largest peak-to-level ratio seen while the level was above 1e-4 and uses it to predict
// the output at the chunk's last level. A voice counts as inaudible only in release, with no steal
// fade running, once a ratio is known and both the measured peak and the predicted output are
// below inaudibleLevel. count must be at least 1.
bool VorlaneVoice::fellInaudible (int count) noexcept
{
    float peak = 0.0f, loudestLevel = 0.0f;
    for (int s = 0; s < count; ++s)
    {
        peak = std::max (peak, std::max (std::abs (chunkLeft[s]), std::abs (chunkRight[s])));
        loudestLevel = std::max (loudestLevel, chunkAmpLevel[s]);
    }

    // Tremolo, swell, filters and the players' motion all pass through here
    // while the note is loud enough to measure them.
    if (loudestLevel > 1.0e-4f)
        loudestOutputPerLevel = std::max (loudestOutputPerLevel, peak / loudestLevel);

    return ampEnvelope.state == VoiceEnvelope::release && stealFadeCount == 0 && loudestOutputPerLevel > 0.0f
           && peak < inaudibleLevel && chunkAmpLevel[count - 1] * loudestOutputPerLevel < inaudibleLevel;
}

bool VorlaneVoice::envelopeModulatorMoves (const EnvelopeModulator& modulator, const VoiceEnvelope& envelope) noexcept
{
    // In sustain or idle the level holds still, so an active modulator does not move either.
    return modulator.active && envelope.state != VoiceEnvelope::sustain && envelope.state != VoiceEnvelope::idle;
}

bool VorlaneVoice::smoothedValuesSettled() const noexcept
{
    // A value has settled once one more step leaves it where it is; with its
    // target unchanged, every later step does too.
    const auto k = smoothingCoefficient;
    // An exact float comparison: a value within one rounding step of its target counts as settled.
    const auto settled = [k] (float value, float target) { return value + (target - value) * k == value; };
    return settled (smoothed.wood, smoothedTarget.wood) && settled (smoothed.glass, smoothedTarget.glass)
           && settled (smoothed.metal, smoothedTarget.metal) && settled (smoothed.crystal, smoothedTarget.crystal)
           && settled (smoothed.grain, smoothedTarget.grain) && settled (smoothed.edge, smoothedTarget.edge)
           && settled (smoothed.secondPartial, smoothedTarget.secondPartial)
           && settled (smoothed.thirdPartial, smoothedTarget.thirdPartial)
           && settled (smoothed.toneCoefficient, smoothedTarget.toneCoefficient);
}

float VorlaneVoice::transientRowGain (float transient, float gestureMod) const noexcept
{
    // The 1e-4 floor matches the level where transientGain stops decaying and where
    // buildPartialBanks drops the transient row.
    return transient > 1.0e-4f ? transient * transientScale * gestureMod : 0.0f;
}

void VorlaneVoice::renderChunkSource (const SineTable& sine, int count, const float* noiseWhite) noexcept
{
    // Three passes fill the scratch rows: envelopes, then row gains, then phases, pan and noise.
    // The player bank renders from them into chunkLeft/chunkRight, and a last pass adds the noise
    // and applies the DC blocker and tone lowpass. Must follow beginChunk, whose envelope and
    // release rows it reads.
    auto& c = scratch;

    // Pan motion moves each player by its sway less the sounding players'
    // mean sway: a player sounding alone does not move.
    const auto panMotionDepth = motionDepth > 1.0e-6f && ! players.soundsAlone (playerCount) ? motionDepth : 0.0f;

    // The rows' gains hold still through the chunk when no active envelope
    // modulator moves and the smoothed values have settled: worked out once.
    const auto steady = ! envelopeModulatorMoves (gestureModulator, gestureEnvelope)
                        && ! envelopeModulatorMoves (bodyModulator, bodyEnvelope)
                        && ! envelopeModulatorMoves (spectralModulator, spectralEnvelope) && smoothedValuesSettled();

    // The envelopes, sample by sample.
    for (int s = 0; s < count; ++s)
    {
        // The curve-shaped amplitude level, kept for finishChunk and fellInaudible.
        ampLevel = ampCurveCache.shape (c.envelope[s], ampCurve, ampCurveExponent);
        chunkAmpLevel[s] = ampLevel;

        gestureEnvelope.step();
        bodyEnvelope.step();
        spectralEnvelope.step();
        filterEnvelope.step();
        c.gestureLevel[s] = (float) gestureEnvelope.level;
        c.bodyLevel[s] = (float) bodyEnvelope.level;
        c.spectralLevel[s] = (float) spectralEnvelope.level;
        c.filterEnvelope[s] = filterCurveCache.shape (clamp01 ((float) filterEnvelope.level), filterEnvelopeCurve,
                                                      filterEnvelopeCurveExponent);

        // Read only while above 1e-4 and never raised again after the note-on,
        // so it stops there: decaying on, it would reach the denormal range,
        // slow to compute wherever denormals are not flushed.
        if (transientGain > 1.0e-4f)
            transientGain *= transientDecay;
        c.transientLevel[s] = transientGain;
    }

    // The rows' gains, the tone coefficient and the noise layer's scales.
    float gains[numPartialGains];
    for (int s = 0; s < count; ++s)
    {
        // In a steady chunk, the gains, modulation, breath scale and tone coefficient computed at
        // sample 0 were written for the whole chunk. Later samples refresh only the transient row,
        // whose modulation equals sample 0's.
        if (steady && s > 0)
        {
            // Only the attack transient moves.
            c.rowGains[transientRow * maxChunk + s] = transientRowGain (c.transientLevel[s], c.gestureModulation[0]);
            continue;
        }

        // The smoothed values move only when not steady; a steady chunk already has them settled.
        if (! steady)
        {
            const auto k = smoothingCoefficient;
            smoothed.wood += (smoothedTarget.wood - smoothed.wood) * k;
            smoothed.glass += (smoothedTarget.glass - smoothed.glass) * k;
            smoothed.metal += (smoothedTarget.metal - smoothed.metal) * k;
            smoothed.crystal += (smoothedTarget.crystal - smoothed.crystal) * k;
            smoothed.grain += (smoothedTarget.grain - smoothed.grain) * k;
            smoothed.edge += (smoothedTarget.edge - smoothed.edge) * k;
            smoothed.secondPartial += (smoothedTarget.secondPartial - smoothed.secondPartial) * k;
            smoothed.thirdPartial += (smoothedTarget.thirdPartial - smoothed.thirdPartial) * k;
            smoothed.toneCoefficient += (smoothedTarget.toneCoefficient - smoothed.toneCoefficient) * k;
        }

        // Envelope modulators
        const auto gestureMod = envelopeModulation (c.gestureLevel[s], gestureModulator.active, gestureModulator.depth);
        const auto bodyMod = envelopeModulation (c.bodyLevel[s], bodyModulator.active, bodyModulator.depth) - 1.0f;
        const auto spectralMod = envelopeModulation (c.spectralLevel[s], spectralModulator.active, spectralModulator.depth) - 1.0f;
        // Each use scales a modulator's offset by its own factor: a gesture factor of 1.4 gives pG
        // = 1.232, and sc2 carries 0.48 of the spectral offset.
        const auto pG = 1.0f + 0.58f * (gestureMod - 1.0f);
        const auto bA = 1.0f + 0.72f * bodyMod;
        const auto bB = 1.0f + 0.92f * bodyMod;
        const auto sc = 1.0f + 0.86f * spectralMod;
        const auto sc2 = 1.0f + 0.48f * (sc - 1.0f);

        const auto materialEnergy = smoothed.wood * smoothed.wood + smoothed.glass * smoothed.glass
                                    + smoothed.metal * smoothed.metal + smoothed.crystal * smoothed.crystal;
        // More material energy lowers the material rows' gains: all four materials at 1 give
        // 1/√2.52 ≈ 0.63.
        const auto layerNormaliser = materialEnergy > 1.0e-6f ? 1.0f / std::sqrt (1.0f + 0.38f * materialEnergy) : 1.0f;

        computePartialGains (gains, gestureMod, bA, bB, pG, sc, sc2, layerNormaliser);
        gains[transientRow] = transientRowGain (c.transientLevel[s], gestureMod);

        // A steady chunk fills the whole chunk from sample 0; otherwise one sample is filled.
        const auto rows = steady ? count : 1;
        for (int g = 0; g < numPartialGains; ++g)
            std::fill_n (c.rowGains + g * maxChunk + s, rows, gains[g]);

        std::fill_n (c.gestureModulation + s, rows, gestureMod);
        std::fill_n (c.breathScale + s, rows, breathNoiseScale * (0.045f + 0.105f * smoothed.edge) * sc);
        // The clamp keeps the one-pole coefficient within 1e-5..1 whatever the spectral offset.
        std::fill_n (c.toneCoefficient + s, rows, clampTo ((1.0f + 0.32f * spectralMod) * smoothed.toneCoefficient, 1.0e-5f, 1.0f));
    }

    // Phases, tremolo and swell, the sounding players and their pan, the noise.
    for (int s = 0; s < count; ++s)
    {
        const auto envelopeLevel = c.envelope[s];

        tremoloPhase = advancePhase (tremoloPhase, tremoloIncrement);
        const auto previousMotionPhase = motionPhase;
        motionPhase = advancePhase (motionPhase, motionIncrement);
        c.motionPhaseFloat[s] = (float) motionPhase;
        c.filterCutoffOffset[s] = filters.cutoffOffset (sine, motionPhase);
        // True on the sample where the motion phase wrapped past 1.
        c.motionWrapped[s] = motionPhase < previousMotionPhase;

        // Tremolo: a sine that becomes a rounded square as the pulse shape leaves 0.5.
        float tremolo = 0.0f;
        if (tremoloDepth > 0.0f)
        {
            const auto t = sine.lookup ((float) tremoloPhase);
            const auto shaped = tanhFast (pulseDrive * t) * pulseNormaliser;
            // At blend 0 this is (0.5 − 0.5·sin)·depth, swinging between 0 and the depth; toward
            // blend 1 the tanh-shaped square replaces the sine.
            tremolo = (0.5f - 0.5f * (t + (shaped - t) * pulseBlend)) * tremoloDepth;
        }

        c.tremolo[s] = tremolo;
        // The swell follows half a sine of the envelope level: 0 at levels 0 and 1, largest at
        // level 0.5, up to 0.35·depth.
        c.swell[s] = swellDepth > 0.0f ? sine.lookup (clamp01 (envelopeLevel) * 0.5f) * swellDepth * 0.35f : 0.0f;

        // Releasing voices thin out to 4, 2 and 1 players as they fade.
        auto n = playerCount;
        // The thresholds apply to the raw release level: below 0.14 at most 4 players sound, below
        // 0.04 at most 2, and below 0.01 one.
        if (c.released[s])
        {
            if (envelopeLevel < 0.01f)
                n = 1;
            else if (envelopeLevel < 0.04f)
                n = std::min (n, 2);
            else if (envelopeLevel < 0.14f)
                n = std::min (n, 4);
        }

        soundingPlayers = n;
        c.soundingPlayers[s] = n;
        // Zero below 1e-5 rather than a huge reciprocal.
        c.inverseEnvelope[s] = envelopeLevel > 1.0e-5f ? 1.0f / envelopeLevel : 0.0f;
        // The pan tables are chosen by the sounding count, which is why updatePanLayout fills
        // every count up to playerCount.
        c.panOffset[s] = centringOffset[(size_t) n];
        c.leftNormaliser[s] = leftNormaliser[(size_t) n];
        c.rightNormaliser[s] = rightNormaliser[(size_t) n];

        // The sounding players' mean sway keeps the ensemble's centre put:
        // Σ sin 2π(m + 0.127·i) = sin 2πm · Σ cos(2π·0.127·i) + cos 2πm · Σ sin(2π·0.127·i).
        float swayMean = 0.0f;
        // depthScale is 1/n, which turns the sum into the mean.
        if (panMotionDepth > 0.0f)
        {
            const auto m = c.motionPhaseFloat[s];
            const auto& sums = swaySums[(size_t) n];
            swayMean = (sine.lookup (m) * sums.cosines + sine.lookup (m + 0.25f) * sums.sines) * sums.depthScale
                       * panMotionDepth;
        }
        c.swayMean[s] = swayMean;

        // Noise layer: bow noise and breath, one band-passed white noise.
        float noiseSample = 0.0f;
        if (noiseWhite != nullptr)
        {
            // Maps the 0..1 white noise to −1..1.
            const auto white = 2.0f * noiseWhite[s] - 1.0f;
            noiseFast += (white - noiseFast) * noiseFastCoefficient;
            noiseSlow += (white - noiseSlow) * noiseSlowCoefficient;
            const auto band = noiseFast - noiseSlow;
            // Both noises keep a floor at low envelope levels: at level 0 the bow noise is at 0.28
            // and the breath at 0.25 of full scale.
            noiseSample = bowNoiseScale * band * (0.28f + 0.72f * envelopeLevel) * c.gestureModulation[s]
                    + c.breathScale[s] * band * (0.25f + 0.75f * envelopeLevel);
        }
        c.noise[s] = noiseSample;
    }

    // The players read eight samples at a time: the rest of the last eight are zeros.
    const auto padded = std::min (maxChunk, (count + PlayerBank::group - 1) / PlayerBank::group * PlayerBank::group);
    const auto tail = (size_t) (padded - count);
    for (int g = 0; g < numPartialGains; ++g)
        std::fill_n (c.rowGains + g * maxChunk + count, tail, 0.0f);

    for (auto* values : { c.motionPhaseFloat, c.envelope, c.inverseEnvelope, c.panOffset, c.swayMean })
        std::fill_n (values + count, tail, 0.0f);

    // Cleared through the padded length before the players render into them.
    std::fill_n (chunkLeft, padded, 0.0f);
    std::fill_n (chunkRight, padded, 0.0f);


    PlayerBank::ChunkInputs inputs;
    inputs.count = count;
    inputs.rowGains = c.rowGains;
    inputs.motionPhaseFloat = c.motionPhaseFloat;
    inputs.motionWrapped = c.motionWrapped;
    inputs.soundingPlayers = c.soundingPlayers;
    inputs.envelope = c.envelope;
    inputs.inverseEnvelope = c.inverseEnvelope;
    inputs.panOffset = c.panOffset;
    inputs.swayMean = c.swayMean;
    inputs.panMotionDepth = panMotionDepth;
    players.render (inputs, chunkLeft, chunkRight);

    // Once the players' drive has been on, their output passes a DC blocker
    // until the note ends (switching it out again would click).
    playerDriveDcEngaged = playerDriveDcEngaged || players.driveIsOn();

    // The players' DC blocker, the noise and the tone lowpass, sample by sample.
    for (int s = 0; s < count; ++s)
    {
        auto playersLeft = chunkLeft[s];
        auto playersRight = chunkRight[s];
        if (playerDriveDcEngaged)
        {
            playersLeft = playerDriveDc[0].process (playersLeft, dcBlockerCoefficients);
            playersRight = playerDriveDc[1].process (playersRight, dcBlockerCoefficients);
        }

        const auto noiseSample = c.noise[s];
        // Only the players take the pan normalisers; the noise goes to both channels equally.
        const auto sumLeft = playersLeft * c.leftNormaliser[s] + noiseSample;
        const auto sumRight = playersRight * c.rightNormaliser[s] + noiseSample;

        const auto kt = c.toneCoefficient[s];
        // One-pole lowpass per channel; its state carries across chunks and is cleared at
        // startNote.
        toneState[0] += (sumLeft - toneState[0]) * kt;
        toneState[1] += (sumRight - toneState[1]) * kt;

        chunkLeft[s] = toneState[0];
        chunkRight[s] = toneState[1];
    }
}

void VorlaneVoice::buildPartialBanks() noexcept
{
    // Runs after the smoothed values are snapped or carried over, since it reads them to decide
    // which rows to add, and after playerCount and the gains it checks are set. Rows whose gain
    // stays zero for the block are not added.
    const auto inh = inharmonicitySquared;

    // Rows whose gain can become audible during this block; a smoothed gain
    // only moves toward its target, so a row that is off now and whose target
    // is off stays off for the whole block.
    const auto smoothedRowOn = [] (float current, float target) { return current > 1.0e-5f || target > 1.0e-5f; };

    // Each row restarts with the fundamental's cycle (the rows below the
    // fundamental with every second cycle) and is centred on its mean over
    // that restart cycle. Each kind of row keeps its own slot, so that its
    // rotations carry on from block to block. `lane` fills one player's
    // ratio, offset, motion offset and scale.
    players.clearRows();
    // slot and gain differ only for the second air row, which has its own slot but shares airRow's
    // gain.
    const auto add = [this] (int slot, int gain, bool twoCycles, auto lane, bool afterDrive = false)
    {
        auto& row = players.addRow (slot, gain, twoCycles, afterDrive);
        for (int i = 0; i < maxPlayers; ++i)
            lane (i, (float) i, row.ratio[i], row.offset[i], row.motionOffset[i], row.scale[i]);
        players.prepareRow (row, playerCount, motionPhase, motionIncrement);
    };

    // A row with the same ratio and offsets for every player.
    const auto addShared = [&add] (int slot, int gain, float ratio, float offset, float motionOffset, float scale,
                                   bool twoCycles = false)
    {
        add (slot, gain, twoCycles, [=] (int, float, float& r, float& o, float& mo, float& sc) { r = ratio; o = offset; mo = motionOffset; sc = scale; });
    };

    // Fades a material partial out as it approaches 0.48 of the sample rate.
    const auto materialRow = [this, &add] (int gain, float baseRatio, float ratio, float offsetPerPlayer, float motionOffset)
    {
        add (gain, gain, false, [&] (int i, float fi, float& r, float& o, float& mo, float& sc)
        {
            r = ratio;
            o = offsetPerPlayer * fi;
            mo = motionOffset;
            // The scale is 1 while the partial, as a fraction of the sample rate, stays below
            // 0.38, and falls to 0 at 0.48: glass (4.01) at an increment of 0.1 lies at 0.401,
            // giving a scale of 0.79.
            sc = clamp01 ((0.48f - baseRatio * players.phaseIncrement[i]) / 0.1f);
        });
    };

    // The fundamental and the second and third partials are always added.
    addShared (fundamentalRow, fundamentalRow, 1.0f, 0.0f, 0.0f, 1.0f);
    add (secondRow, secondRow, false, [this] (int i, float, float& r, float& o, float& mo, float& sc)
         { r = partials[(size_t) i].secondRatio; o = mo = 0.0f; sc = partials[(size_t) i].toneVariation; });
    add (thirdRow, thirdRow, false, [this] (int i, float, float& r, float& o, float& mo, float& sc)
         { r = partials[(size_t) i].thirdRatio; o = mo = 0.0f; sc = 2.0f - partials[(size_t) i].toneVariation; });

    // The half ratio needs the two-cycle restart, as the cavity row's does.
    if (subOctaveGain > 1.0e-6f)
        addShared (subOctaveRow, subOctaveRow, 0.5f, 0.0f, 0.0f, 1.0f, true);

    if (upperOctaveGain > 1.0e-6f)
        add (upperOctaveRow, upperOctaveRow, false, [] (int, float fi, float& r, float& o, float& mo, float& sc)
             { r = 2.0f; o = 0.13f * fi; mo = 0.0f; sc = 1.0f; });

    if (cavityGain > 1.0e-6f)
        add (cavityRow, cavityRow, true, [inh] (int, float fi, float& r, float& o, float& mo, float& sc)
             { r = 0.5f + 0.006f * inh; o = 0.031f * fi; mo = 0.0f; sc = 1.0f; });

    if (smoothedRowOn (smoothed.wood, smoothedTarget.wood))
        materialRow (woodRow, 1.5f, 1.5f + 0.018f * inh, 0.0f, 0.08f);

    if (smoothedRowOn (smoothed.glass, smoothedTarget.glass))
        materialRow (glassRow, 4.01f, 4.01f + 0.085f * inh, 0.07f, 0.0f);

    if (smoothedRowOn (smoothed.metal, smoothedTarget.metal))
        materialRow (metalRow, 5.37f, 5.37f + 0.18f * inh, 0.0f, -0.13f);

    if (smoothedRowOn (smoothed.crystal, smoothedTarget.crystal))
        materialRow (crystalRow, 7.03f, 7.03f + 0.24f * inh, 0.0f, 0.21f);

    if (shimmerGain > 1.0e-5f)
        addShared (shimmerRow, shimmerRow, 9.02f + 3.0f * frostGain, 0.0f, 0.34f, 1.0f);

    if (frostGain > 1.0e-5f)
        addShared (frostRow, frostRow, 13.07f + 0.35f * inh, 0.0f, -0.19f, 1.0f);

    if (brightnessPartialGain > 1.0e-5f)
        addShared (brightnessRow, brightnessRow, 4.03f + 0.03f * inh, 0.0f, 0.11f, 1.0f);

    if (airPartialGain > 1.0e-5f)
    {
        // The two air rows share one gain, split 0.64/0.36.
        addShared (airRow, airRow, 7.97f + 0.075f * inh, 0.0f, 0.27f, 0.64f);
        addShared (airHighSlot, airRow, 11.09f + 0.125f * inh, 0.0f, -0.18f, 0.36f);
    }

    if (bowPartialMix > 1.0e-5f)
        add (bowRow, bowRow, false, [this] (int i, float fi, float& r, float& o, float& mo, float& sc)
        {
            const auto h = players.hashB[i];
            const auto magnitude = std::abs (h);
            // The hash picks a ratio of 6..8, and bow speed multiplies it by 0.75..1.25. The scale
            // keeps the hash's sign, so the players' bow partials differ in polarity.
            r = (2.0f * magnitude + 6.0f) * (0.75f + 0.5f * bowSpeedValue);
            o = 0.0f;
            mo = 0.7f + 0.2f * fi;
            sc = h * (0.62f + 0.38f * magnitude);
        });

    // Each player's scrape sits 1.5 ratio units above the previous one.
    if (scrapeAmount > 1.0e-5f)
        add (scrapeRow, scrapeRow, false, [this] (int, float fi, float& r, float& o, float& mo, float& sc)
             { r = scrapeRatioBase + 1.5f * fi; o = 0.0f; mo = scrapeOffsetRate; sc = 1.0f; });

    // The gesture grain and the shape grain share one row.
    if (gestureGrainAmount > 1.0e-5f || smoothedRowOn (smoothed.grain, smoothedTarget.grain))
        add (grainRow, grainRow, false, [this] (int i, float fi, float& r, float& o, float& mo, float& sc)
             { r = 17.0f + 13.0f * std::abs (players.hashC[i]); o = 0.0f; mo = -(1.3f + 0.4f * fi); sc = 1.0f; });

    // The attack transient, a fifth partial added after the drive while it lasts.
    if (transientGain > 1.0e-4f)
        add (transientRow, transientRow, false, [] (int, float fi, float& r, float& o, float& mo, float& sc)
             { r = 5.0f; o = 0.17f * fi; mo = 0.0f; sc = 1.0f; }, true);
}

void VorlaneVoice::computePartialGains (float* gains, float gestureMod, float bA, float bB, float pG, float sc, float sc2,
                                        float layerNormaliser) const noexcept
{
    // Indexed by row id. The material gains go to zero at the same 1e-5 level that
    // buildPartialBanks uses to drop their rows.
    const auto edge = smoothed.edge;
    auto gated = [] (float value, float gain) { return value > 1.0e-5f ? gain : 0.0f; };

    // Body modulation enters through bA on the fundamental and sub-octave and through bB on the
    // body rows; spectral modulation enters through sc and sc2 on the upper rows.
    gains[fundamentalRow] = layer1 * fundamentalGain * bA;
    gains[secondRow] = smoothed.secondPartial * layer2 * bB * pG * sc2;
    gains[thirdRow] = smoothed.thirdPartial * layer3 * bB * pG * sc;
    gains[subOctaveRow] = subOctaveGain * layer1 * bA;
    gains[upperOctaveRow] = upperOctaveGain * layer3 * sc;
    gains[cavityRow] = cavityGain * 0.105f * bodyWeightValue * bB;
    gains[woodRow] = gated (smoothed.wood, smoothed.wood * woodTiltScale * layerNormaliser * bB);
    gains[glassRow] = gated (smoothed.glass, smoothed.glass * 0.092f * airLayerValue * layerNormaliser * sc);
    gains[metalRow] = gated (smoothed.metal, smoothed.metal * 0.084f * (0.72f + 0.56f * edge) * layerNormaliser * sc);
    gains[crystalRow] = gated (smoothed.crystal,
                               smoothed.crystal * 0.074f * (0.7f + 0.3f * airLayerValue) * layerNormaliser * sc);
    gains[shimmerRow] = shimmerGain * 0.066f * airLayerValue * sc;
    gains[frostRow] = frostGain * 0.058f * (0.72f + 0.44f * edge) * sc;
    gains[brightnessRow] = brightnessPartialGain * (0.82f + 0.18f * edge) * sc;
    gains[airRow] = airPartialGain * (0.78f + 0.22f * shimmerGain) * sc;
    gains[bowRow] = bowPartialMix * gestureMod;
    gains[scrapeRow] = scrapeGain * gestureMod;
    gains[transientRow] = 0.0f;  // per sample: transientRowGain
    gains[grainRow] = (gestureGrainAmount > 1.0e-5f || smoothed.grain > 1.0e-5f)
                          ? gestureGrainGain * gestureMod + smoothed.grain * (0.014f + 0.036f * edge) * airLayerValue * sc
                          : 0.0f;
}
