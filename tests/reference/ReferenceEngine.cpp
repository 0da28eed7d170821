/*
 * Turns MIDI messages and a VorlaneEngineParameters record into stereo audio that is added into a
 * juce buffer. handleMidiMessage starts, releases or clears voices; noteOn picks a slot with
 * chooseVoice and seeds the voice's per-player random and hashed values. renderRange calls
 * updateForBlock once per block for each active voice, which derives its rates, gains, envelopes
 * and filter settings, then renders each active voice sample by sample through renderVoiceSample.
 * A voice sums a varying number of detuned players, each an additive set of partial rows from
 * partialRows and partialRow with spline corrections where a row's phase restarts, and adds a
 * noise layer, a one-pole tone filter and runFilterStage's two state-variable filters. The summed
 * voices are scaled by a power-based level normaliser and by the ramps that setSmoothedTargets
 * sets, then pass a twice-oversampled tanh; prepare sets the rate-dependent ramp lengths and
 * normaliser coefficients.
 */
#include "ReferenceEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float pi = 3.14159265f;
constexpr float twoPi = 6.28318531f;
constexpr double releaseEndExponent = 10.8197784; // −ln (2e-5): a release falls from 1 to its end level in R seconds
constexpr double twoPiDouble = 6.283185307179586;

// Indexed by the rounded ensemble core 0..6: the largest player count before density and the
// performance cap trim it.
constexpr int corePlayers[7] = { 1, 3, 5, 8, 6, 5, 7 };
// Indexed by performance mode 0..3: the most players a voice may sound (performanceCaps) and the
// most voices noteOn may use (performanceVoiceCaps).
constexpr int performanceCaps[4] = { 8, 6, 4, 2 };
constexpr int performanceVoiceCaps[4] = { 24, 20, 16, 12 };
// The gesture tables are indexed by the rounded gesture 0..6 and set attack time, release scale,
// bow texture and tremolo depth.
constexpr float gestureAttackSeconds[7] = { 0.18f, 0.085f, 0.025f, 0.04f, 0.45f, 0.004f, 0.065f };
constexpr float gestureReleaseScale[7] = { 1.25f, 1.05f, 0.8f, 0.82f, 1.4f, 0.62f, 1.0f };
constexpr float gestureTextureProfile[7] = { 0.34f, 1.0f, 0.42f, 0.66f, 0.48f, 0.38f, 0.76f };
constexpr float gesturePulse[7] = { 0.0f, 0.025f, 0.48f, 0.72f, 0.08f, 0.0f, 0.28f };
// Indexed by the rounded field 0..6: fieldSpread widens detune and pan, fieldMotion scales pan
// motion depth.
constexpr float fieldSpread[7] = { 0.1f, 0.34f, 0.6f, 0.76f, 0.88f, 0.96f, 1.0f };
constexpr float fieldMotion[7] = { 0.0f, 0.02f, 0.06f, 0.11f, 0.22f, 0.34f, 0.48f };

// A NaN passes through unchanged, since both comparisons are false for it.
float clampTo (float x, float low, float high) { return x < low ? low : (x > high ? high : x); }
float clamp01 (float x) { return clampTo (x, 0.0f, 1.0f); }
// Gives a value in [0, 1) for finite input, e.g. -0.25 gives 0.75; a tiny negative input can round
// to exactly 1.0f.
float frac (float x) { return x - std::floor (x); }
float square (float x) { return x * x; }

// Nearest integer, ties to even.
int nearest (float x) { return (int) std::nearbyint (x); }

// A repeatable pseudo-random value in [0, 1) from its argument; noteOn feeds it the note, player
// and start order, so the same inputs give the same per-player values on every run.
float hash (float x) { return frac (std::sin (x) * 43758.5469f); }

// The shape of the amplitude and filter envelope curves: linear at 0.5, power 2 at 0, power 0.5 at 1.
float shapeByCurve (float level, float curve)
{
    // The exact linear case skips pow and also skips the clamp, so a level above 1 passes through
    // unchanged here.
    if (std::abs (curve - 0.5f) < 1.0e-6f)
        return level;
    // The exponent is 2^((0.5 − curve) · 2): curve 0 gives power 2, so level 0.25 becomes 0.0625;
    // curve 1 gives power 0.5, so 0.25 becomes 0.5.
    return std::pow (clamp01 (level), std::exp2 ((0.5f - curve) * 2.0f));
}

// The envelopes keep their levels and steps in double precision: times are
// worked out in float, their conversion to per-sample steps uses the double
// sample rate, so that long envelopes do not drift with the rate.
double attackStepFor (float seconds, double rate) { return 1.0 / std::max (1.0, (double) seconds * rate); }

// Zero when sustain is at full level or the time is zero; advanceEnvelope then goes from attack
// straight to sustain. E.g. sustain 0.5 over 1 s at 48000 Hz falls by 0.5 / 48000 per sample.
double decayStepFor (float sustain, float seconds, double rate)
{
    return (sustain < 0.99999f && seconds > 0.0f) ? (1.0 - (double) sustain) / std::max (1.0, (double) seconds * rate)
                                                  : 0.0;
}

// A per-sample multiplier that brings 1 down to 2e-5, the level at which advanceEnvelope goes
// idle, in seconds · rate samples; 1 s at 44100 Hz gives about 0.999755.
double releaseFactorFor (float seconds, double rate)
{
    return std::exp (-releaseEndExponent / std::max (1.0, (double) seconds * rate));
}

// One motion envelope (gesture, body or spectral) from its record fields.
void setMotionEnvelope (float attackField, float decayField, float sustainField, float releaseField, float kA,
                        float kD, float kR, float base, float span, double rate, double& attackStep,
                        double& decayStep, double& sustainLevel, double& releaseFactor)
{
    // Each time grows with the square of its field; a field at or near zero gives no time, so
    // attack takes a single step of 1.
    const auto a = clamp01 (attackField);
    const auto attackTime = a > 1.0e-6f ? kA * square (a) + 0.001f : 0.0f;
    attackStep = attackTime > 0.0f ? attackStepFor (attackTime, rate) : 1.0;

    const auto d = clamp01 (decayField);
    const auto decayTime = d > 1.0e-6f ? kD * square (d) + 0.001f : 0.0f;
    const auto sustain = clamp01 (sustainField);
    sustainLevel = (double) sustain;
    decayStep = decayStepFor (sustain, decayTime, rate);

    // Release fields run to 1.5; above 1 a second curve starts at base and reaches base + span at
    // 1.5, e.g. 12.001 + 17.999 = 30 s for the gesture envelope, continuing kR · 1 + 0.001 at 1.
    const auto r = clampTo (releaseField, 0.0f, 1.5f);
    float releaseTime = 0.0f;
    if (r <= 1.0e-6f)
        releaseTime = 0.0f;
    else if (r <= 1.0f)
        releaseTime = kR * square (r) + 0.001f;
    else
        releaseTime = base + span * square (2.0f * (r - 1.0f));
    // A zero release gives factor 0, so the level drops below the idle threshold on the first
    // release sample.
    releaseFactor = releaseTime > 0.0f ? releaseFactorFor (releaseTime, rate) : 0.0;
}

// The factor by which an active motion envelope scales what it modulates (1 when inactive).
float envelopeModulation (float level, float amount, float velocity, float velocitySensitivity)
{
    // A negligible amount returns exactly 1, so the envelope leaves its target unchanged.
    if (std::abs (amount) <= 1.0e-5f)
        return 1.0f;
    const auto bipolar = 2.0f * clamp01 (level) - 1.0f;
    // Velocity scaling around 1: velocity 1 with sensitivity 1 gives 1 + 2 · 0.5 · 0.5 = 1.5,
    // sensitivity 0.5 gives 1 for any velocity.
    const auto v = clampTo (1.0f + 2.0f * (velocity - 0.5f) * (velocitySensitivity - 0.5f), 0.35f, 1.65f);
    // E.g. level 1, amount 1 and v 1 give 1 + 0.76 = 1.76; the result stays within 0.12..1.88.
    return clampTo (1.0f + bipolar * amount * v * 0.76f, 0.12f, 1.88f);
}

// The per-count weight of a player, without its seat level.
float playerWeight (float hashF, float nearFar, float stereoDepth)
{
    // With hashF 0.5 the near/far term vanishes and the weight is 1 − 0.17 · (stereoDepth − 0.42);
    // the result stays within 0.54..1.46.
    return clampTo (1.0f + (0.5f - hashF) * 2.0f * (nearFar - 0.5f) * 0.42f - 0.34f * hashF * (stereoDepth - 0.42f),
                    0.54f, 1.46f);
}
} // namespace

ReferenceEngine::ReferenceEngine()
{
    // The random seed differs each run, so player phases, seat detunes, levels and noise differ
    // between runs while the hashed values do not.
    random.setSeedRandomly();
    prepare (44100.0, 2);
    reset();
}

void ReferenceEngine::prepare (double newSampleRate, int newNumChannels) noexcept
{
    // Rates below 8000 Hz are raised to 8000 so per-sample coefficients stay bounded; the channel
    // count is held to 1 or 2.
    sampleRate = std::max (newSampleRate, 8000.0);
    numChannels = std::clamp (newNumChannels, 1, 2);
    // The output gain glides over 25 ms and the four tone ramps over 35 ms, e.g. floor(1102.5) =
    // 1102 and floor(1543.5) = 1543 samples at 44100 Hz.
    outputGain.length = (int) std::floor (0.025 * sampleRate);
    for (auto* ramp : { &brightness, &air, &dynamics, &tension })
        ramp->length = (int) std::floor (0.035 * sampleRate);
    const auto rate = (float) sampleRate;
    // One-pole coefficients for the level normaliser: a 4 ms time constant when the gain must
    // fall, 120 ms when it may rise again.
    normaliserFalling = 1.0f - std::exp (-1.0f / (0.004f * rate));
    normaliserRising = 1.0f - std::exp (-1.0f / (0.12f * rate));
}

void ReferenceEngine::reset() noexcept
{
    // Every voice slot is cleared, and the ramps are set at rest so no glide is under way: output
    // gain at 1, the tone ramps at 0.5.
    for (auto& voice : voices)
        clearVoice (voice);
    noteCounter = 0;
    pitchBend = 0.0f;
    levelNormaliser = 1.0f;
    masterSaturation[0] = masterSaturation[1] = {};
    setRampAtRest (outputGain, 1.0f);
    for (auto* ramp : { &brightness, &air, &dynamics, &tension })
        setRampAtRest (*ramp, 0.5f);
}

void ReferenceEngine::setSmoothedTargets (float newOutputGain, float newBrightness, float newAir, float newDynamics,
                                          float newTension) noexcept
{
    // Each ramp starts a new glide only if its target really changes; see setRampTarget.
    setRampTarget (outputGain, newOutputGain);
    setRampTarget (brightness, newBrightness);
    setRampTarget (air, newAir);
    setRampTarget (dynamics, newDynamics);
    setRampTarget (tension, newTension);
}

//==============================================================================
void ReferenceEngine::setRampAtRest (LinearRampValue& ramp, float value) noexcept
{
    ramp.current = value;
    ramp.target = value;
    ramp.samplesLeft = 0;
    ramp.step = 0.0f;
}

void ReferenceEngine::setRampTarget (LinearRampValue& ramp, float newTarget) noexcept
{
    // A target equal to the current one, or within float epsilon of it relative to the larger
    // magnitude, is ignored, so repeating a target each block does not restart a glide.
    const auto difference = std::abs (newTarget - ramp.target);
    if (newTarget == ramp.target
        || difference <= 1.1920929e-07f * std::max (std::abs (newTarget), std::abs (ramp.target)))
        return;

    ramp.target = newTarget;
    // A zero-length ramp jumps straight to its target.
    if (ramp.length <= 0)
    {
        ramp.current = newTarget;
        ramp.samplesLeft = 0;
        return;
    }
    // The step runs from where the ramp is now, so retargeting mid-glide takes a full length
    // again; e.g. 0.5 to 1 over 1543 samples steps about 0.000324.
    ramp.step = (ramp.target - ramp.current) / (float) ramp.length;
    ramp.samplesLeft = ramp.length;
}

void ReferenceEngine::advanceRamp (LinearRampValue& ramp) noexcept
{
    if (ramp.samplesLeft <= 0)
        return;
    --ramp.samplesLeft;
    // The last sample lands exactly on the target instead of on the sum of rounded steps.
    if (ramp.samplesLeft == 0)
        ramp.current = ramp.target;
    else
        ramp.current += ramp.step;
}

//==============================================================================
float ReferenceEngine::nextDraw() noexcept
{
    // The draw's bits are read as an unsigned 32-bit value and divided by 2^32, giving [0, 1) in
    // double.
    const auto bits = (uint32_t) random.nextInt();
    // The largest draws round up to 1.0f when narrowed, so the result is held just below 1.
    return std::min (0.9999999f, (float) ((double) bits / 4294967296.0));
}

float ReferenceEngine::sinT (float cycles) const noexcept
{
    // Reads one cycle per unit of input; a tiny negative input makes frac return 1.0f, so position
    // equals the table size and the clamp sends it to the last entry with a fraction of 1.
    const auto x = frac (cycles);
    const auto position = x * (float) SineTable::size;
    const auto index = std::clamp ((int) position, 0, SineTable::size - 1);
    return sineTable.interpolate (index, position - (float) index);
}

//==============================================================================
void ReferenceEngine::handleMidiMessage (const uint8_t* data, int numBytes,
                                         const VorlaneEngineParameters& record) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    // The channel is taken 1-based so that noteOn and noteOff match on the same numbering.
    const int status = data[0];
    const int type = status & 0xf0;
    const int channel = (status & 0x0f) + 1;
    const int data1 = numBytes > 1 ? data[1] : 0;
    const int data2 = numBytes > 2 ? data[2] : 0;

    // Messages shorter than three bytes are ignored entirely, so the two-byte defaults set above
    // never reach a handler.
    if (numBytes < 3)
        return;

    // A note-on with velocity 0 counts as a note-off.
    if (type == 0x90 && data2 > 0)
        noteOn (data1, channel, data2, record);
    else if (type == 0x80 || type == 0x90)
        noteOff (data1, channel);
    else if (type == 0xb0)
        handleController (data1, data2);
    else if (type == 0xe0)
        pitchBend = clampTo ((float) ((data2 * 128 + data1) - 8192) / 8192.0f * 2.0f, -2.0f, 2.0f);
}

// Only the first `cap` slots are considered: a free one first, otherwise the releasing voice with
// the lowest amplitude level, otherwise the one started earliest.
int ReferenceEngine::chooseVoice (int cap) const noexcept
{
    for (int i = 0; i < cap; ++i)
        if (! voices[(size_t) i].active)
            return i;

    int quietestReleasing = -1;
    for (int i = 0; i < cap; ++i)
    {
        const auto& voice = voices[(size_t) i];
        if (voice.ampEnvelope.state == envelopeRelease
            && (quietestReleasing < 0
                || voice.ampEnvelope.level < voices[(size_t) quietestReleasing].ampEnvelope.level))
            quietestReleasing = i;
    }
    if (quietestReleasing >= 0)
        return quietestReleasing;

    int oldest = 0;
    for (int i = 1; i < cap; ++i)
        if (voices[(size_t) i].startOrder < voices[(size_t) oldest].startOrder)
            oldest = i;
    return oldest;
}

void ReferenceEngine::noteOn (int note, int channel, int velocityByte, const VorlaneEngineParameters& record) noexcept
{
    const auto mode = std::clamp (record.performanceMode, 0, 3);
    // Mode 0..3 allows 24, 20, 16 or 12 voices, never more than numVoices.
    const auto cap = std::clamp (performanceVoiceCaps[mode], 1, numVoices);
    auto& voice = voices[(size_t) chooseVoice (cap)];

    ++noteCounter;

    // A stolen voice's last output is kept and renderRange adds it, fading linearly over 64
    // samples, so the cut does not click.
    if (voice.active)
    {
        voice.stealFadeValue[0] = voice.lastOutput[0];
        voice.stealFadeValue[1] = voice.lastOutput[1];
        voice.stealFadeCount = 64;
    }
    else
    {
        voice.stealFadeValue[0] = voice.stealFadeValue[1] = 0.0f;
        voice.stealFadeCount = 0;
    }

    // noteCounter rises on every note, so startOrder orders voices for stealing and varies the
    // hashes below.
    voice.startOrder = noteCounter;
    voice.active = true;
    voice.keyDown = true;
    voice.note = note;
    voice.channel = channel;
    // Velocity 127 gives exactly 1.
    voice.velocity = std::min (1.0f, (float) velocityByte / 127.0f);
    voice.ampLevel = 0.0f;
    voice.transientGain = 1.0f;
    // Every envelope restarts from zero in attack, so a stolen voice does not carry its old level
    // into the new note.
    for (auto* envelope : { &voice.ampEnvelope, &voice.gestureEnvelope, &voice.bodyEnvelope, &voice.spectralEnvelope,
                            &voice.filterEnvelope })
    {
        envelope->level = 0.0;
        envelope->state = envelopeAttack;
    }
    voice.samplesSinceStart = 0;
    voice.samplesSinceRelease = 0;
    voice.noiseFast = voice.noiseSlow = 0.0f;
    voice.toneState[0] = voice.toneState[1] = 0.0f;
    // The filter enables are set from the record while their gains start at 0, so enabled filters
    // fade in from the note's start.
    voice.enableTarget[0] = record.filter1Enabled ? 1.0f : 0.0f;
    voice.enableTarget[1] = record.filter2Enabled ? 1.0f : 0.0f;
    voice.enableGain[0] = voice.enableGain[1] = 0.0f;
    clearFilterStates (voice);
    // A key of −1 stops the next updateForBlock from clearing filter states, and an unset
    // smoothing flag makes it jump the smoothed values to their targets.
    voice.configurationKey = -1;
    voice.smoothingInitialised = false;

    // Two draws here and three per player below; their order fixes which draw lands where for a
    // given seed.
    voice.tremoloPhase = (double) nextDraw();
    voice.motionPhase = (double) nextDraw();
    voice.cycleParity.fill (0);
    voice.samplesSinceRestart.fill (1000000);
    voice.samplesSinceTwoCycleRestart.fill (1000000);
    voice.playerFade.fill (0.0f);
    voice.playerDriveDc[0] = voice.playerDriveDc[1] = {};
    voice.playerDriveDcEngaged = false;

    // The phase spread: 0 starts every player at phase 0.5, 1 scatters them uniformly. Divergence
    // 1 with cohesion 0.72 gives c = 1 and p = 1, so spread 1; cohesion 0 gives c = 1.08 and
    // divergence 0.5 gives p ≈ 0.566, so spread ≈ 0.611.
    const auto cohesion = clamp01 (record.ensembleCohesion);
    const auto c = clampTo (1.0f + (0.72f - cohesion) * 0.2f, 0.78f, 1.08f);
    const auto p = record.ensemblePhaseDivergence < 0.0f ? 0.0f
                                                         : std::pow (std::min (record.ensemblePhaseDivergence, 1.0f), 0.82f);
    const auto spreadAmount = clamp01 (c * p);

    for (int i = 0; i < maxPlayers; ++i)
    {
        const auto r1 = nextDraw();
        const auto r2 = nextDraw();
        const auto r3 = nextDraw();
        // Seat runs from −1 for player 0 in steps of 1/3.5; it sets a detune of seat · 9 cents
        // plus up to ±1.7 random cents, a pan of 0.5 ± 0.43 · seat and a level of 0.88..1.10.
        const auto seat = ((float) i - 3.5f) / 3.5f;
        voice.playerPhase[(size_t) i] = (double) frac ((1.0f - spreadAmount) * 0.5f + r1 * spreadAmount);
        voice.seatDetune[(size_t) i] = seat * 9.0f + (2.0f * r2 - 1.0f) * 1.7f;
        voice.seatPan[(size_t) i] = clamp01 (seat * 0.43f + 0.5f);
        voice.panTarget[(size_t) i] = voice.seatPan[(size_t) i];
        voice.seatLevel[(size_t) i] = 0.88f + r3 * 0.22f;
    }

    // The start order mod 997 enters the hash, so a repeated note gets fresh per-player values
    // that are still the same on every run; hashA..E lie in −1..1 and hashF in 0..1.
    const auto n = (float) (voice.startOrder % 997);
    for (int k = 0; k < maxPlayers; ++k)
    {
        const auto base = (float) (note + 1) * 12.9898f + 78.233f * (float) (k + 1) + n * 0.037f;
        voice.hashA[(size_t) k] = 2.0f * hash (base + 0.13f) - 1.0f;
        voice.hashB[(size_t) k] = 2.0f * hash (base + 1.71f) - 1.0f;
        voice.hashC[(size_t) k] = 2.0f * hash (base + 3.29f) - 1.0f;
        voice.hashD[(size_t) k] = 2.0f * hash (base + 4.87f) - 1.0f;
        voice.hashE[(size_t) k] = 2.0f * hash (base + 6.43f) - 1.0f;
        voice.hashF[(size_t) k] = hash (base + 8.03f);
    }

    // Neutral centring and normalisers until updateForBlock fills them for each player count.
    voice.centringOffset.fill (0.0f);
    voice.leftNormaliser.fill (1.0f);
    voice.rightNormaliser.fill (1.0f);

    // The note's first block values are read when it first sounds.
    voice.firstBlockPending = true;
}

// Releases every active voice on that note and channel, duplicates included.
void ReferenceEngine::noteOff (int note, int channel) noexcept
{
    for (auto& voice : voices)
    {
        if (voice.active && voice.note == note && voice.channel == channel)
        {
            voice.keyDown = false;
            releaseVoice (voice);
        }
    }
}

void ReferenceEngine::handleController (int controller, int value) noexcept
{
    // Controller 120 silences at once; 123 releases every active voice; 64 at or below 63 releases
    // active voices whose key is up.
    if (controller == 120)
    {
        for (auto& voice : voices)
            clearVoice (voice);
    }
    else if (controller == 123)
    {
        for (auto& voice : voices)
        {
            if (voice.active)
            {
                voice.keyDown = false;
                releaseVoice (voice);
            }
        }
    }
    else if (controller == 64 && value <= 63)
    {
        for (auto& voice : voices)
            if (voice.active && ! voice.keyDown)
                releaseVoice (voice);
    }
}

void ReferenceEngine::releaseVoice (Voice& voice) noexcept
{
    // An idle amplitude envelope means the voice is already silent, so nothing changes.
    if (voice.ampEnvelope.state == envelopeIdle)
        return;

    voice.ampEnvelope.state = envelopeRelease;
    voice.samplesSinceRelease = 0;
    // Envelopes that have already gone idle stay idle; the others release from their current
    // level.
    for (auto* envelope : { &voice.gestureEnvelope, &voice.bodyEnvelope, &voice.spectralEnvelope, &voice.filterEnvelope })
        if (envelope->state != envelopeIdle)
            envelope->state = envelopeRelease;
}

void ReferenceEngine::clearFilterStates (Voice& voice) noexcept
{
    // Resets both filters' two stages on both channels along with the low-focus and air one-poles,
    // which also turns off each stage's drive DC blocker until drive engages again.
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 2; ++c)
            voice.firstStage[f][c] = voice.secondStage[f][c] = FilterIntegrators {};
    voice.lowFocusState[0] = voice.lowFocusState[1] = 0.0f;
    voice.airState[0] = voice.airState[1] = 0.0f;
}

void ReferenceEngine::clearVoice (Voice& voice) noexcept
{
    voice.active = false;
    voice.keyDown = false;
    voice.firstBlockPending = false;
    // Note −1 keeps noteOff from matching a cleared voice.
    voice.note = -1;
    for (auto* envelope : { &voice.ampEnvelope, &voice.gestureEnvelope, &voice.bodyEnvelope, &voice.spectralEnvelope,
                            &voice.filterEnvelope })
    {
        envelope->level = 0.0;
        envelope->state = envelopeIdle;
    }
    voice.ampLevel = 0.0f;
    voice.transientGain = 0.0f;
    voice.samplesSinceStart = 0;
    voice.samplesSinceRelease = 0;
    voice.lastOutput[0] = voice.lastOutput[1] = 0.0f;
    voice.stealFadeValue[0] = voice.stealFadeValue[1] = 0.0f;
    voice.stealFadeCount = 0;
    clearFilterStates (voice);
    voice.configurationKey = -1;
    voice.smoothingInitialised = false;
}

bool ReferenceEngine::advanceEnvelope (Envelope& envelope) noexcept
{
    // Returns true only on the sample a release reaches idle; renderRange then clears the voice.
    // Sustain and idle hold their level.
    switch (envelope.state)
    {
        case envelopeAttack:
            // The level may overshoot 1 and is then held at 1; e.g. a step of 0.3 gives 0.3, 0.6,
            // 0.9 and then 1 on the fourth sample.
            envelope.level += envelope.attackStep;
            if (envelope.level >= 1.0)
            {
                envelope.level = 1.0;
                // Goes to decay only when there is something to decay to; otherwise straight to
                // sustain.
                envelope.state = (envelope.sustainLevel < 0.99999 && envelope.decayStep > 0.0) ? envelopeDecay
                                                                                                  : envelopeSustain;
            }
            break;
        case envelopeDecay:
            envelope.level -= envelope.decayStep;
            if (envelope.level <= envelope.sustainLevel)
            {
                envelope.level = envelope.sustainLevel;
                envelope.state = envelopeSustain;
            }
            break;
        case envelopeRelease:
            envelope.level *= envelope.releaseFactor;
            // The same 2e-5 end level that releaseFactorFor aims at, so release lasts about the
            // set time.
            if (envelope.level < 2.0e-5)
            {
                envelope.level = 0.0;
                envelope.state = envelopeIdle;
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

//==============================================================================
void ReferenceEngine::updateForBlock (Voice& voice, const VorlaneEngineParameters& r, double rate,
                                      float bend) const noexcept
{
    // Runs once per block for each active voice, before its samples; parameter changes therefore
    // reach the voice at block boundaries and are then smoothed per sample.
    const auto sr = (float) rate;
    voice.sampleRate = sr;
    voice.pitchBend = bend;

    // Rounds 0..1 onto seven steps with ties to even: 0.25 · 6 = 1.5 gives 2 while 0.75 · 6 = 4.5
    // gives 4.
    const auto gesture = std::clamp (nearest (clamp01 (r.mainGesture) * 6.0f), 0, 6);
    const auto field = std::clamp (nearest (clamp01 (r.mainField) * 6.0f), 0, 6);
    const auto core = (int) clampTo (std::nearbyint (r.mainEnsembleCore), 0.0f, 6.0f);
    const auto performanceMode = std::clamp (r.performanceMode, 0, 3);
    voice.gestureIndex = gesture;

    // 1. Ensemble variations
    const auto cohesion = clamp01 (r.ensembleCohesion);
    const auto humanize = clamp01 (r.gestureHumanize);
    // Cohesion scales every variation down, e.g. at cohesion 1 timing keeps 54 % of its amount.
    voice.timingVariation = clamp01 (r.ensembleTimingDivergence + 0.44f * humanize) * (1.0f - 0.46f * cohesion);
    voice.bowVariation = clamp01 (r.ensembleBowVariation) * (1.0f - 0.42f * cohesion);
    voice.toneVariation = clamp01 (r.ensembleToneVariation) * (1.0f - 0.48f * cohesion);
    voice.resonanceVariation = clamp01 (r.ensembleResonanceVariation) * (1.0f - 0.44f * cohesion);
    const auto sectionMotion = clamp01 (r.ensembleSectionMotion);
    const auto sectionWeight = clamp01 (r.ensembleSectionWeight);
    voice.nearFar = clamp01 (r.ensembleNearFarBalance);
    voice.stereoDepth = clamp01 (r.ensembleStereoDepth);

    // 2. Gesture values
    voice.bowPressure = (clamp01 (r.gestureBowPressure) * 0.84f + 0.72f) / 1.0056f;
    voice.bowSpeed = clamp01 (r.gestureBowSpeed);
    voice.contact = clamp01 (r.gestureContactPosition);
    const auto rosin = clamp01 (r.gestureRosin);
    voice.friction = clamp01 (r.gestureFriction);
    const auto bowNoise = clamp01 (r.gestureBowNoise);
    voice.attackTransient = (clamp01 (r.gestureAttackTransient) * 1.85f + 0.35f) / 0.9975f;
    const auto bloom = clamp01 (r.gestureBloomTime);
    voice.swellDepth = clamp01 (r.gestureSwellDepth);
    const auto tremoloRateShaped = clamp01 (r.gestureTremoloRate) * 0.9f + 0.55f;
    const auto tremoloDepthShaped = clamp01 (r.gestureTremoloDepth) * 1.1f + 0.45f;
    voice.pulse = clamp01 (r.gesturePulseShape);
    // Drive is 1 at pulse 0.5 and 8 at pulse 0 or 1; the normaliser makes tanh(drive · 1) ·
    // normaliser equal 1 at the sine's peak.
    voice.pulseDrive = 1.0f + 14.0f * std::abs (voice.pulse - 0.5f);
    voice.pulseNormaliser = 1.0f / std::tanh (voice.pulseDrive);
    voice.scrape = clamp01 (r.gestureScrape);
    const auto harmonicExcitation = clamp01 (r.gestureHarmonicExcitation) * 0.9f + 0.55f;
    voice.gestureEdge = clamp01 (r.gestureEdge);
    voice.gestureGrain = clamp01 (r.gestureGrain);
    const auto bodySend = clamp01 (r.gestureBodySend) * 0.84f + 0.58f;
    const auto gestureDamping = clamp01 (r.gestureDamping);
    voice.retriggerAccent = clamp01 (r.gestureRetrigger) * 1.36f + 0.32f;
    const auto weight = clamp01 (r.gestureWeight) * 0.7f + 0.65f;
    const auto width = clamp01 (r.gestureWidth) * 0.9f + 0.55f;
    const auto motion = clamp01 (r.gestureMotion) * 0.9f + 0.55f;
    const auto velocitySensitivity = clamp01 ((r.envAmpVelocity - 0.5f) * 0.7f + r.gestureVelocity);

    // 3. Shape values
    voice.fundamentalShape = (clamp01 (r.shapeFundamental) - 0.5f) * 1.1f + 1.0f;
    const auto even = (clamp01 (r.shapeEvenHarmonics) - 0.5f) * 1.25f + 1.0f;
    const auto odd = (clamp01 (r.shapeOddHarmonics) - 0.5f) * 1.35f + 1.0f;
    voice.tilt = (clamp01 (r.shapeSpectralTilt) - 0.5f) * 2.0f;
    voice.inharmonicity = clamp01 (r.shapeInharmonicity);
    const auto focus = clamp01 (r.shapeHarmonicFocus);
    const auto lowBody = clamp01 (r.shapeLowBody);
    const auto midBody = clamp01 (r.shapeMidBody);
    const auto highBody = clamp01 (r.shapeHighBody);
    voice.bodyWeight = (clamp01 (r.shapeBodyWeight) - 0.5f) * 0.78f + 1.0f;
    voice.cavity = clamp01 (r.shapeCavity);
    const auto bodyDensity = (clamp01 (r.shapeBodyDensity) - 0.5f) * 0.64f + 1.0f;
    voice.woodTarget = clamp01 (r.shapeWood);
    voice.glassTarget = clamp01 (r.shapeGlass);
    voice.metalTarget = clamp01 (r.shapeMetal);
    voice.crystalTarget = clamp01 (r.shapeCrystal);
    voice.shapeGrainTarget = clamp01 (r.shapeGrain);
    voice.shapeEdgeTarget = clamp01 (r.shapeEdge);
    voice.airLayer = clampTo ((clamp01 (r.shapeAirLayer) - 0.5f) * 1.7f + 1.0f, 0.15f, 1.95f);
    voice.shimmer = clamp01 (r.shapeShimmer);
    voice.breath = clamp01 (r.shapeBreath);
    voice.frost = clamp01 (r.shapeFrost);
    const auto shapeDamping = clamp01 (r.shapeDamping);
    voice.drive = clamp01 (r.shapeDrive);
    // Once drive has been on during a note, the DC blocker on the players' sum stays on until
    // noteOn resets the flag.
    voice.playerDriveDcEngaged = voice.playerDriveDcEngaged || voice.drive > 1.0e-6f;

    // 4. Layer gains
    voice.layer1 = clampTo (r.ensembleLayer1Mix / 0.82f, 0.0f, 2.0f);
    voice.layer2 = clampTo (r.ensembleLayer2Mix / 0.48f, 0.0f, 2.25f);
    voice.layer3 = clampTo (r.ensembleLayer3Mix / 0.22f, 0.0f, 3.0f);
    // A negative octave distribution feeds the sub octave and a positive one the upper octave, so
    // at most one of them is non-zero.
    voice.subOctave = 0.42f * clamp01 (-r.ensembleOctaveDistribution);
    voice.upperOctave = 0.34f * clamp01 (r.ensembleOctaveDistribution);

    // 5. Players
    const auto density = clamp01 ((r.ensembleSectionSize - 0.66f) * 0.65f + r.macroDensity);
    // E.g. core 3 allows 8 players; density 0.5 gives nearest(3.5) = 4 extra, so 5 players, then
    // capped by the performance mode (8, 6, 4 or 2).
    const auto extraPlayers = nearest ((float) (corePlayers[core] - 1) * density);
    voice.playerCount = extraPlayers < 0 ? 1 : std::min (extraPlayers + 1, performanceCaps[performanceMode]);

    // 6. Pitch and detune
    const auto note = voice.note;
    // Equal temperament around note 69 at 440 Hz, with the bend in semitones.
    const auto f0 = 440.0f * std::exp2 ((float) (note - 69) / 12.0f) * std::exp2 (bend / 12.0f);
    const auto detuneScale = (0.18f + 1.38f * r.macroSpread) * (0.82f + 0.45f * fieldSpread[field])
                             * (1.0f
                                + 0.75f * (r.ensembleRegisterSpread - 0.45f)
                                      * std::min (1.0f, (float) std::abs (note - 60) / 36.0f))
                             * (1.0f + 0.55f * (0.72f - cohesion)) * (r.ensembleControlledDetune + 0.66f);
    // Seat detune is in cents scaled by detuneScale; the increment is cycles per sample, at most
    // 0.45, e.g. 440 Hz at 44100 Hz gives about 0.009977.
    for (size_t i = 0; i < (size_t) maxPlayers; ++i)
        voice.phaseIncrement[i] = clampTo (f0 * std::exp2 (voice.seatDetune[i] * detuneScale / 1200.0f) / sr, 0.0f, 0.45f);

    // 7. Pan layout
    const auto centre = clampTo (1.0f - 0.82f * r.ensembleCenterWeight, 0.18f, 1.45f);
    const auto fieldWidth = 0.28f + 0.9f * fieldSpread[field];
    const auto sectionWidth = (0.55f + 0.65f * r.ensembleSectionWidth) * (0.6f + 0.6f * r.ensemblePlayerSpread)
                              / 1.0139281f * width;
    const auto seatScatter = clamp01 (0.34f * humanize + r.ensembleSeatRandomness) * (1.0f - 0.34f * cohesion);
    for (size_t i = 0; i < (size_t) maxPlayers; ++i)
        voice.panTarget[i] = clamp01 ((voice.seatPan[i] - 0.5f) * centre * fieldWidth * sectionWidth + 0.5f
                                      + voice.hashE[i] * seatScatter * 0.22f);

    // For each count k of sounding players: a pan offset that puts their weighted mean pan at 0.5,
    // and left and right gains that even out their energy; renderVoiceSample picks the entry for
    // its current count.
    for (int k = 1; k <= voice.playerCount; ++k)
    {
        float weights[maxPlayers] {};
        float weightSum = 0.0f, weightedPan = 0.0f;
        for (int i = 0; i < k; ++i)
        {
            weights[i] = playerWeight (voice.hashF[(size_t) i], voice.nearFar, voice.stereoDepth)
                         * voice.seatLevel[(size_t) i];
            weightSum += weights[i];
            weightedPan += weights[i] * voice.panTarget[(size_t) i];
        }

        float offset = 0.0f;
        // A single player is moved to the centre outright.
        if (k == 1)
            offset = 0.5f - voice.panTarget[0];
        else
            offset = weightSum <= 1.0e-5f ? 0.0f : 0.5f - weightedPan / weightSum;
        voice.centringOffset[(size_t) k] = offset;

        float energyLeft = 0.0f, energyRight = 0.0f;
        for (int i = 0; i < k; ++i)
        {
            const auto p = clamp01 (voice.panTarget[(size_t) i] + offset);
            const auto gainLeft = std::sin ((1.0f - p) * pi / 2.0f);
            const auto gainRight = std::sin (p * pi / 2.0f);
            energyLeft += square (weights[i]) * square (gainLeft);
            energyRight += square (weights[i]) * square (gainRight);
        }
        // With the sine pan law, equal left and right energy gives normalisers of 1; each is held
        // within 0.8..1.25.
        const auto energy = (energyLeft + energyRight) / 2.0f;
        voice.leftNormaliser[(size_t) k] = clampTo (std::sqrt (energy / std::max (1.0e-6f, energyLeft)), 0.8f, 1.25f);
        voice.rightNormaliser[(size_t) k] = clampTo (std::sqrt (energy / std::max (1.0e-6f, energyRight)), 0.8f, 1.25f);
    }

    // 8. Motion and tremolo rates
    voice.motionDepth = (0.2f + 0.8f * r.macroSpread) * fieldMotion[field] * (0.65f + 1.59f * sectionMotion) / 0.9998f
                        * (0.65f + 0.83f * voice.stereoDepth) / 0.9986f * motion;
    // The motion rate in Hz starts at 0.035 at field 0 before the section-motion factor.
    const auto motionRate = (0.035f + 0.11f * (float) field / 6.0f) * (0.65f + 1.59f * sectionMotion) / 0.9998f;
    voice.motionIncrement = motionRate / sr;
    // Gestures 2 and 3 get much faster tremolo scales than the others.
    float tremoloScale = 0.45f + 0.75f * r.macroTension;
    if (gesture == 2)
        tremoloScale = 2.2f + 3.0f * r.macroTension;
    else if (gesture == 3)
        tremoloScale = 6.4f + 3.6f * r.macroTension;
    const auto tremoloRate = tremoloRateShaped * tremoloScale;
    voice.tremoloIncrement = tremoloRate / sr;
    // The tremolo depth comes from the gesture's pulse entry, so gestures 0 and 5 have none; it
    // stays below 0.98.
    voice.tremoloDepth = clampTo (gesturePulse[gesture] * tremoloDepthShaped, 0.0f, 0.98f);

    // 9. Amplitude envelope
    const auto attackTime = (square (r.macroAttack) * 7.5f + 0.22f) * gestureAttackSeconds[gesture]
                            * (0.72f + 0.62f * bloom) / 0.999f;
    const auto attackSeconds = attackTime < 0.002f ? 0.002f : std::min (attackTime, 4.0f);
    voice.ampEnvelope.attackStep = attackStepFor (attackSeconds, rate);

    const auto ampDecay = clamp01 (r.envAmpDecay);
    const auto ampDecayTime = ampDecay > 1.0e-6f ? 8.0f * square (ampDecay) + 0.001f : 0.0f;
    const auto ampSustain = clamp01 (r.envAmpSustain);
    voice.ampEnvelope.sustainLevel = (double) ampSustain;
    voice.ampEnvelope.decayStep = decayStepFor (ampSustain, ampDecayTime, rate);

    // The release time is scaled by body send and damping, the factor held within 0.55..1.65.
    auto releaseFit = bodySend * (1.12f - 0.28f * gestureDamping) / 0.98f;
    releaseFit = releaseFit < 0.55f ? 0.55f : std::min (releaseFit, 1.65f);
    const auto release = clampTo (r.macroRelease, 0.0f, 1.5f);
    // Up to a release of 1 the time is held within 0.035..12 s.
    auto releaseSeconds = clampTo ((square (std::min (release, 1.0f)) * 7.6f + 0.08f) * gestureReleaseScale[gesture]
                                       * releaseFit,
                                   0.035f, 12.0f);
    // Above 1 the time moves toward 30 s, reaching it at 1.5; e.g. 1.25 adds a quarter of the
    // distance to 30 s.
    if (release > 1.0f)
        releaseSeconds += square (2.0f * (release - 1.0f)) * (30.0f - releaseSeconds);
    voice.ampEnvelope.releaseFactor = releaseFactorFor (releaseSeconds, rate);
    voice.ampCurve = clamp01 (r.envAmpCurve);
    // A per-sample decay for the onset transient, over about 10 ms at attack 0 and longer with the
    // attack macro and damping.
    voice.transientDecay = std::exp (
        -1.0f / std::max (1.0f, (0.82f + 0.36f * gestureDamping) * (0.012f + 0.1f * r.macroAttack) * sr));

    // 10. Motion envelopes and the filter envelope
    setMotionEnvelope (r.envGestureAttack, r.envGestureDecay, r.envGestureSustain, r.envGestureRelease, 4.0f, 8.0f,
                       12.0f, 12.001f, 17.999f, rate, voice.gestureEnvelope.attackStep, voice.gestureEnvelope.decayStep,
                       voice.gestureEnvelope.sustainLevel, voice.gestureEnvelope.releaseFactor);
    setMotionEnvelope (r.envBodyAttack, r.envBodyDecay, r.envBodySustain, r.envBodyRelease, 8.0f, 12.0f, 18.0f,
                       18.001f, 26.999f, rate, voice.bodyEnvelope.attackStep, voice.bodyEnvelope.decayStep,
                       voice.bodyEnvelope.sustainLevel, voice.bodyEnvelope.releaseFactor);
    setMotionEnvelope (r.envSpectralAttack, r.envSpectralDecay, r.envSpectralSustain, r.envSpectralRelease, 6.0f,
                       10.0f, 15.0f, 15.001f, 22.499f, rate, voice.spectralEnvelope.attackStep,
                       voice.spectralEnvelope.decayStep, voice.spectralEnvelope.sustainLevel,
                       voice.spectralEnvelope.releaseFactor);
    voice.gestureEnvAmount = clampTo (r.envGestureAmount, -1.0f, 1.0f);
    voice.bodyEnvAmount = clampTo (r.envBodyAmount, -1.0f, 1.0f);
    voice.spectralEnvAmount = clampTo (r.envSpectralAmount, -1.0f, 1.0f);
    voice.gestureEnvVelocity = clamp01 (r.envGestureVelocity);
    voice.bodyEnvVelocity = clamp01 (r.envBodyVelocity);
    voice.spectralEnvVelocity = clamp01 (r.envSpectralVelocity);

    // The filter envelope takes seconds straight from the record; with times held at 1 ms or more
    // its decay step needs no zero-time case.
    const auto filterAttack = clampTo (r.filterEnvAttack, 0.001f, 10.0f);
    const auto filterDecay = clampTo (r.filterEnvDecay, 0.001f, 20.0f);
    const auto filterRelease = clampTo (r.filterEnvRelease, 0.001f, 45.0f);
    auto& filterEnvelope = voice.filterEnvelope;
    const auto filterSustain = clamp01 (r.filterEnvSustain);
    filterEnvelope.sustainLevel = (double) filterSustain;
    filterEnvelope.attackStep = attackStepFor (filterAttack, rate);
    filterEnvelope.decayStep = filterSustain < 0.99999f ? (1.0 - (double) filterSustain)
                                                              / std::max (1.0, (double) filterDecay * rate)
                                                        : 0.0;
    filterEnvelope.releaseFactor = releaseFactorFor (filterRelease, rate);

    // 11. Partial gains
    const auto b = clamp01 (r.macroBrightness);
    const auto a = clamp01 (r.macroAir);
    const auto tensionAmount = clamp01 (r.macroTension);
    voice.tension = tensionAmount;
    const auto r0 = (0.88f + 0.34f * rosin) / 0.999f;
    const auto r1 = (0.9f + 0.3f * voice.friction) / 0.96f;
    // The second and third partial gains collect the shape, bow and macro settings into targets
    // that are smoothed per sample.
    voice.secondGainTarget = bodyDensity * (1.0f + 0.28f * voice.tilt + 0.7f * (focus - 0.5f)) * even
                             * (0.88f + 0.12f * r0) * (0.82f + 0.36f * voice.bowSpeed)
                             * (0.55f + 0.45f * voice.bowPressure) * bodySend * harmonicExcitation
                             * (0.05f + 0.26f * b + 0.1f * tensionAmount) * (1.0f + 0.44f * (voice.contact - 0.5f));
    voice.thirdGainTarget = (1.0f - 0.72f * (shapeDamping - 0.5f)) * (1.0f + 0.48f * voice.tilt - 0.48f * (focus - 0.5f))
                            * odd * (0.84f + 0.1f * r0 + 0.06f * r1)
                            * (0.84f + 0.16f * (0.82f + 0.36f * voice.bowSpeed)) * (0.45f + 0.55f * voice.bowPressure)
                            * (1.0f - 0.42f * (gestureDamping - 0.5f)) * harmonicExcitation
                            * (0.015f + 0.115f * a + 0.045f * b + 0.07f * tensionAmount)
                            * (1.0f + 0.5f * (voice.gestureEdge - 0.5f));
    voice.brightnessPartial = std::pow (b, 1.35f) * (0.02f * b + 0.01f);
    // An air layer above 1 is boosted further: 1.95 gives 1.95 · (1 + 1.8 · 0.95) ≈ 5.28.
    const auto airLayerBoosted = voice.airLayer * (1.0f + 1.8f * std::max (0.0f, voice.airLayer - 1.0f));
    voice.airPartial = airLayerBoosted * (0.026f * a + 0.008f) * std::pow (a, 1.45f);
    const auto texture = gestureTextureProfile[gesture];
    voice.bowNoiseAmount = voice.bowPressure * 0.022f * texture * std::pow (bowNoise, 1.85f)
                           * (0.7f + 0.45f * voice.friction);
    const auto grip = clampTo (0.76f + 0.24f * rosin + 0.22f * voice.friction, 0.55f, 1.35f);
    voice.bowPartialAmount = voice.bowPressure * texture * (0.046f * std::pow (bowNoise, 1.85f) + 0.0045f) * grip;

    // 12. Tone filter cutoff
    const auto x = b + 0.25f * (voice.gestureEdge - 0.5f) + 0.2f * (voice.contact - 0.5f)
                   + 0.16f * (voice.bowSpeed - 0.5f) + 0.13f * (rosin - 0.35f) + 0.11f * (voice.friction - 0.2f)
                   - 0.22f * (gestureDamping - 0.5f) + 0.18f * voice.tilt + 0.17f * (voice.shapeEdgeTarget - 0.5f)
                   + 0.12f * voice.frost - 0.3f * (shapeDamping - 0.5f);
    // x at or below 0 gives 500 Hz and at or above 1 gives 18000 Hz, with a power 1.6 curve
    // between.
    const auto toneCutoff = x < 0.0f ? 500.0f : 500.0f + 17500.0f * std::pow (std::min (x, 1.0f), 1.6f);
    // A one-pole coefficient: 18000 Hz at 44100 Hz gives 1 − e^(−2.565) ≈ 0.923.
    voice.toneCoefficientTarget = 1.0f - std::exp (-twoPi * toneCutoff / sr);

    // 13. Register gain
    const auto lowW = clamp01 ((float) (66 - note) / 24.0f);
    const auto midW = clamp01 (1.0f - (float) std::abs (note - 60) / 30.0f);
    const auto highW = clamp01 ((float) (note - 54) / 30.0f);
    const auto weightTotal = std::max (0.001f, lowW + midW + highW);
    const auto body = (lowBody * lowW + midBody * midW + highBody * highW) / weightTotal + 0.5f;
    const auto section = (r.ensembleLowSection * lowW + r.ensembleMidSection * midW + r.ensembleHighSection * highW)
                             / weightTotal
                         + 0.4f;
    // The reference keeps the default section levels near a gain of 1; at note 60 it is 0.9535 /
    // 1.45 + 0.4 ≈ 1.058.
    const auto reference = (0.55f * lowW + 0.72f * midW + 0.48f * highW) / weightTotal + 0.4f;
    const auto registerGain = clampTo (section / reference * body * voice.bodyWeight, 0.32f, 2.1f);

    // 14. Voice gain
    voice.voiceGain = (std::pow (voice.velocity, 0.74f + 0.55f * (0.5f - velocitySensitivity)) * 0.78f + 0.22f)
                      / std::sqrt ((float) std::max (1, voice.playerCount)) * (0.88f + 0.035f * (float) core) * 0.19f
                      * registerGain * (0.76f + 0.48f * sectionWeight) / 1.0384f * weight;

    // 15. Smoothing
    voice.smoothingCoefficient = 1.0f - std::exp (-1.0f / std::max (1.0f, 0.018f * sr));
    // On a note's first block the smoothed values jump to their targets instead of gliding from
    // the previous note's values.
    if (! voice.smoothingInitialised)
    {
        voice.wood = voice.woodTarget;
        voice.glass = voice.glassTarget;
        voice.metal = voice.metalTarget;
        voice.crystal = voice.crystalTarget;
        voice.shapeGrain = voice.shapeGrainTarget;
        voice.shapeEdge = voice.shapeEdgeTarget;
        voice.secondGain = voice.secondGainTarget;
        voice.thirdGain = voice.thirdGainTarget;
        voice.toneCoefficient = voice.toneCoefficientTarget;
        voice.smoothingInitialised = true;
    }

    // 16. Filter set-up
    voice.cutoffTarget[0] = clampTo (r.filter1Cutoff, 20.0f, 20000.0f);
    voice.cutoffTarget[1] = clampTo (r.filter2Cutoff, 20.0f, 20000.0f);
    voice.resonanceTarget[0] = clamp01 (r.filter1Resonance);
    voice.resonanceTarget[1] = clamp01 (r.filter2Resonance);
    voice.filterDriveTarget[0] = clamp01 (r.filter1Drive);
    voice.filterDriveTarget[1] = clamp01 (r.filter2Drive);
    voice.balanceTarget = clamp01 (r.filterBalance);
    voice.keyTrack[0] = clamp01 (r.filter1KeyTrack);
    voice.keyTrack[1] = clamp01 (r.filter2KeyTrack);
    voice.filterEnvAmount[0] = clampTo (r.filter1EnvAmount, -1.0f, 1.0f);
    voice.filterEnvAmount[1] = clampTo (r.filter2EnvAmount, -1.0f, 1.0f);
    voice.filterVelocityAmount = clamp01 (r.filter1Velocity);
    voice.filterEnvVelocity = clamp01 (r.filterEnvVelocity);
    voice.formantShift = clampTo (r.filterFormantShift, -24.0f, 24.0f);
    voice.airDamping = clamp01 (r.filterAirDamping);
    voice.lowFocus = clampTo (r.filterLowFocus, -1.0f, 1.0f);
    voice.harmonicTracking = clampTo (r.filterHarmonicTracking, -1.0f, 1.0f);
    voice.filterStereo = clamp01 (r.filterStereo);
    voice.filterMotion = clamp01 (r.filterMotion);
    voice.filterEnvCurve = clamp01 (r.filterEnvCurve);
    voice.routing = std::clamp (r.filterRouting, 0, 2);
    voice.filterModel[0] = std::clamp (r.filter1Model, 0, 2);
    voice.filterModel[1] = std::clamp (r.filter2Model, 0, 2);
    voice.filterMode[0] = std::clamp (r.filter1Mode, 0, 3);
    voice.filterMode[1] = std::clamp (r.filter2Mode, 0, 3);
    voice.filterSlope[0] = r.filter1Slope > 0 ? 1 : 0;
    voice.filterSlope[1] = r.filter2Slope > 0 ? 1 : 0;
    voice.enableTarget[0] = r.filter1Enabled ? 1.0f : 0.0f;
    voice.enableTarget[1] = r.filter2Enabled ? 1.0f : 0.0f;
    voice.filterSmoothingCoefficient = 1.0f - std::exp (-1.0f / std::max (1.0f, 0.018f * sr));

    // Packs routing and each filter's model, mode and slope into separate bit fields, so any
    // change of topology gives a new key.
    const auto key = voice.routing + 4 * voice.filterModel[0] + 16 * voice.filterMode[0] + 64 * voice.filterSlope[0]
                     + 128 * voice.filterModel[1] + 512 * voice.filterMode[1] + 2048 * voice.filterSlope[1];
    // A topology change after the first block clears the filter states and restarts the enable
    // fade from 0, so the new filters start from rest instead of from states built for another
    // layout.
    if (voice.configurationKey >= 0 && voice.configurationKey != key)
    {
        clearFilterStates (voice);
        voice.enableGain[0] = voice.enableGain[1] = 0.0f;
    }
    voice.configurationKey = key;
}

//==============================================================================
void ReferenceEngine::partialRows (const Voice& voice, int player, PartialRows& rows) noexcept
{
    const auto index = (size_t) player;
    const auto fi = (float) player;
    const auto inh = square (voice.inharmonicity);
    // Tension spreads the second and third ratios across players; a single player divides by 1 and
    // sits at −0.5 of the spread.
    const auto a = (fi / (float) std::max (1, voice.playerCount - 1) - 0.5f) * voice.tension * 0.018f;
    const auto b = voice.hashD[index] * voice.resonanceVariation * 0.068f;
    const auto c = (voice.contact - 0.5f) * 0.052f;
    const auto hashB = voice.hashB[index];

    // The offset of a row is offset + motionOffset · m, m the motion phase.
    const auto set = [&rows] (int row, float ratio, float offset, float motionOffset = 0.0f) {
        rows.ratio[row] = ratio;
        rows.offset[row] = offset;
        rows.motionOffset[row] = motionOffset;
    };

    set (rowFundamental, 1.0f, 0.0f);
    set (rowSecond, 2.0f + a + b + c + (0.012f + 0.004f * fi) * inh, 0.0f);
    set (rowThird, 3.0f + 1.7f * a - 0.75f * b + 1.7f * c + (0.031f + 0.006f * fi) * inh, 0.0f);
    set (rowSubOctave, 0.5f, 0.0f);
    set (rowUpperOctave, 2.0f, 0.13f * fi);
    set (rowCavity, 0.5f + 0.006f * inh, 0.031f * fi);
    set (rowWood, 1.5f + 0.018f * inh, 0.0f, 0.08f);
    set (rowGlass, 4.01f + 0.085f * inh, 0.07f * fi);
    set (rowMetal, 5.37f + 0.18f * inh, 0.0f, -0.13f);
    set (rowCrystal, 7.03f + 0.24f * inh, 0.0f, 0.21f);
    set (rowShimmer, 9.02f + 3.0f * voice.frost, 0.0f, 0.34f);
    set (rowFrost, 13.07f + 0.35f * inh, 0.0f, -0.19f);
    set (rowBrightness, 4.03f + 0.03f * inh, 0.0f, 0.11f);
    set (rowAirLow, 7.97f + 0.075f * inh, 0.0f, 0.27f);
    set (rowAirHigh, 11.09f + 0.125f * inh, 0.0f, -0.18f);
    // The bow, scrape and grain rows have non-integer ratios that depend on hashed and bow values,
    // so they restart with a jump at each cycle.
    set (rowBow, (2.0f * std::abs (hashB) + 6.0f) * (0.75f + 0.5f * voice.bowSpeed), 0.0f, (0.7f + 0.2f * fi));
    set (rowScrape, 10.0f + 8.0f * voice.gestureEdge + 1.5f * fi, 0.0f, (2.0f + 3.0f * voice.bowSpeed));
    set (rowGrain, 17.0f + 13.0f * std::abs (voice.hashC[index]), 0.0f, -(1.3f + 0.4f * fi));
    set (rowTransient, 5.0f, 0.17f * fi);
}

float ReferenceEngine::saturateOversampled (SaturationState& state, float input) noexcept
{
    // tanh at twice the rate: a halfband filter H(z) = (A0(z²) + z⁻¹ · A1(z²)) / 2 made of two
    // chains of allpass sections (a + z⁻¹) / (1 + a · z⁻¹), interpolating before and decimating
    // after. The interpolator's branches give the two samples of the doubled rate; the
    // decimator's odd branch reads the odd samples one step late.
    constexpr double coefficients[2][2] = { { 0.1256583844, 0.6750157438 }, { 0.4021809302, 0.8959353973 } };
    // Each section is the allpass y = a · (x − y1) + x1; the coefficients are narrowed to float
    // before use.
    const auto chain = [&] (Allpass (&sections)[2], int branch, double x) {
        for (int k = 0; k < 2; ++k)
        {
            const auto a = (double) (float) coefficients[branch][k];
            const auto y = a * (x - sections[k].y1) + sections[k].x1;
            sections[k].x1 = x;
            sections[k].y1 = y;
            x = y;
        }
        return x;
    };

    // Each interpolating branch gives one of the two samples at the doubled rate, and tanh runs on
    // both.
    const auto even = std::tanh (chain (state.upEven, 0, (double) input));
    const auto odd = std::tanh (chain (state.upOdd, 1, (double) input));
    // The decimator's odd branch reads the odd sample of the previous call, which is the one-step
    // delay of the halfband sum.
    const auto output = 0.5 * (chain (state.downEven, 0, even) + chain (state.downOdd, 1, state.previousOdd));
    state.previousOdd = odd;
    return (float) output;
}

float ReferenceEngine::blockDc (DcState& state, float input, double rate) noexcept
{
    // y[n] = (1 + R) / 2 · (x[n] − x[n − 1]) + R · y[n − 1], R = e^(−2π · 5 / rate).
    const auto pole = std::exp (-twoPiDouble * 5.0 / rate);
    // The pole is about 0.999288 at 44100 Hz; state is kept in double.
    state.output = 0.5 * (1.0 + pole) * ((double) input - state.input) + pole * state.output;
    state.input = (double) input;
    return (float) state.output;
}

// Gives one row's value with its mean removed and its phase restarts smoothed, faded near Nyquist.
float ReferenceEngine::partialRow (const PartialRows& rows, int row, double u, double m, float increment,
                                   float motionIncrement, const RestartTiming& restart) noexcept
{
    // sin(2πP), P = ratio · u + o, o = offset + motionOffset · m; the row restarts after `cycles`
    // cycles of u, where P falls back by span = ratio · cycles.
    const auto cycles = (double) restart.cycles;
    const auto ratio = (double) rows.ratio[row];
    const auto o = (double) rows.offset[row] + (double) rows.motionOffset[row] * m;
    const auto value = std::sin (twoPiDouble * (ratio * u + o));
    const auto span = ratio * cycles;
    const auto phaseStep = ratio * (double) increment + (double) rows.motionOffset[row] * (double) motionIncrement;

    // The restart's step in value and in slope per sample.
    const auto step = std::sin (twoPiDouble * o) - std::sin (twoPiDouble * (o + span));
    const auto kink = twoPiDouble * phaseStep * (std::cos (twoPiDouble * o) - std::cos (twoPiDouble * (o + span)));

    // The mean over one restart cycle; the BLAMP corrections below add a sixth of the kink per
    // restart (half the cubic B-spline's variance), which belongs to it too.
    const auto mean = (std::cos (twoPiDouble * o) - std::cos (twoPiDouble * (o + span))) / (twoPiDouble * span)
                      + kink / 6.0 * (double) increment / cycles;

    // The restart smoothed by the cubic B-spline B(x), less the plain jump, on the samples within
    // two samples of it: with C the integral of B from −2 and D the integral of C, a sample d
    // samples before the restart gets step · C(−d) + kink · D(−d), one d samples after it
    // −step · C(−d) + kink · D(−d).
    const auto integralOfB = [] (double x) {  // x in −2..0
        // B's integral runs from 0 at −2 through 1/24 at −1 to 0.5 at 0, so a sample right on the
        // restart gets half the step.
        if (x <= -1.0)
            return std::pow (2.0 + x, 4.0) / 24.0;
        return 1.0 / 24.0 + (4.0 * x - 2.0 * std::pow (x, 3.0) - 0.75 * std::pow (x, 4.0) + 2.75) / 6.0;
    };
    const auto integralOfC = [] (double x) {  // x in −2..0
        // C's integral is 1/120 at −1 from both pieces and 0.2333 at 0.
        if (x <= -1.0)
            return std::pow (2.0 + x, 5.0) / 120.0;
        return 1.0 / 120.0 + (8.0 * x * x - 2.0 * std::pow (x, 4.0) - 0.6 * std::pow (x, 5.0) + 12.0 * x + 5.4) / 24.0;
    };

    auto correction = 0.0;
    // A sample may lie both just after one restart and just before the next when the increment is
    // large, so both corrections can add.
    if (restart.ahead)
        correction += step * integralOfB (-restart.aheadDistance) + kink * integralOfC (-restart.aheadDistance);
    if (restart.behind)
        correction += -step * integralOfB (-restart.behindDistance) + kink * integralOfC (-restart.behindDistance);

    // Rows fade out as they near Nyquist.
    const auto nyquistFade = clamp01 ((0.5f - rows.ratio[row] * increment) / 0.04f);
    return (float) (value - mean + correction) * nyquistFade;
}

//==============================================================================
void ReferenceEngine::renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                   const VorlaneEngineParameters& record) noexcept
{
    if (numSamples <= 0)
        return;

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        // The block's record and pitch bend are read once here for each active voice before any
        // sample is made.
        updateForBlock (voice, record, sampleRate, pitchBend);
        // The retrigger accent scales the onset transient once, in the first block the note
        // renders.
        if (voice.firstBlockPending)
            voice.transientGain *= voice.retriggerAccent;
        voice.firstBlockPending = false;
    }

    auto* left = buffer.getWritePointer (0, startSample);
    // With one channel the right pointer stays null and the two sums are averaged into channel 0.
    auto* right = numChannels == 2 ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int s = 0; s < numSamples; ++s)
    {
        float sumLeft = 0.0f, sumRight = 0.0f, powerSum = 0.0f;

        for (auto& voice : voices)
        {
            if (! voice.active)
                continue;

            // The amplitude envelope is advanced before rendering; a voice whose release ends is
            // cleared and makes no sound on that sample.
            voice.samplesSinceStart += 1;
            if (voice.ampEnvelope.state == envelopeRelease)
                voice.samplesSinceRelease += 1;
            if (advanceEnvelope (voice.ampEnvelope))
            {
                clearVoice (voice);
                continue;
            }

            float voiceLeft = 0.0f, voiceRight = 0.0f;
            renderVoiceSample (voice, voiceLeft, voiceRight);

            // The stolen voice's output fades from 64/64 down to 1/64 over 64 samples.
            if (voice.stealFadeCount > 0)
            {
                voiceLeft += voice.stealFadeValue[0] * (float) voice.stealFadeCount / 64.0f;
                voiceRight += voice.stealFadeValue[1] * (float) voice.stealFadeCount / 64.0f;
                --voice.stealFadeCount;
            }

            voice.lastOutput[0] = voiceLeft;
            voice.lastOutput[1] = voiceRight;
            sumLeft += voiceLeft;
            sumRight += voiceRight;
            powerSum += voice.ampLevel * voice.ampLevel;
        }

        // A voice gone non-finite is dropped rather than passed on.
        if (! std::isfinite (sumLeft + sumRight + powerSum))
        {
            for (auto& voice : voices)
                if (voice.active && ! std::isfinite (voice.lastOutput[0] + voice.lastOutput[1] + voice.ampLevel))
                    clearVoice (voice);
            sumLeft = sumRight = powerSum = 0.0f;
        }

        // The level power sums squared amplitude levels; a total of 3 gives 1 / √(1 + 1.4) ≈
        // 0.645, below 1 it is 1.
        const auto normaliserTarget = powerSum > 1.0f ? 1.0f / std::sqrt (1.0f + 0.7f * (powerSum - 1.0f)) : 1.0f;
        const auto k = normaliserTarget < levelNormaliser ? normaliserFalling : normaliserRising;
        levelNormaliser += (normaliserTarget - levelNormaliser) * k;

        // The ramps move one step per sample, so a glide takes its length in samples however the
        // buffer is split.
        for (auto* ramp : { &outputGain, &brightness, &air, &dynamics, &tension })
            advanceRamp (*ramp);

        const auto master = levelNormaliser * (0.58f + 0.52f * dynamics.current)
                            * (0.9f + 0.07f * brightness.current + 0.05f * air.current - 0.025f * tension.current);
        // Both channels have their own saturation state; the output gain is applied after the
        // saturator.
        const auto outLeft = saturateOversampled (masterSaturation[0], 1.15f * master * sumLeft) * 1.2228615f
                             * outputGain.current;
        const auto outRight = saturateOversampled (masterSaturation[1], 1.15f * master * sumRight) * 1.2228615f
                              * outputGain.current;

        if (right != nullptr)
        {
            // Output is added into the buffer, so whatever it held before is mixed in.
            left[s] += outLeft;
            right[s] += outRight;
        }
        else
        {
            left[s] += (outLeft + outRight) * 0.5f;
        }
    }
}

void ReferenceEngine::renderVoiceSample (Voice& voice, float& left, float& right) noexcept
{
    // 2. Amplitude curve
    const auto ampEnvLevel = (float) voice.ampEnvelope.level;
    // The amplitude envelope has already been advanced by renderRange for this sample.
    voice.ampLevel = shapeByCurve (ampEnvLevel, voice.ampCurve);

    // 3. Motion and filter envelopes
    advanceEnvelope (voice.gestureEnvelope);
    advanceEnvelope (voice.bodyEnvelope);
    advanceEnvelope (voice.spectralEnvelope);
    advanceEnvelope (voice.filterEnvelope);
    const auto filterEnvelopeOutput = shapeByCurve (clamp01 ((float) voice.filterEnvelope.level), voice.filterEnvCurve);

    // 4. Envelope modulators
    const auto gestureMod = envelopeModulation ((float) voice.gestureEnvelope.level, voice.gestureEnvAmount, voice.velocity,
                                                voice.gestureEnvVelocity);
    // The body and spectral modulators are kept as offsets from 1, so an inactive envelope gives
    // 0.
    const auto bodyMod = envelopeModulation ((float) voice.bodyEnvelope.level, voice.bodyEnvAmount, voice.velocity,
                                             voice.bodyEnvVelocity)
                         - 1.0f;
    const auto spectralMod = envelopeModulation ((float) voice.spectralEnvelope.level, voice.spectralEnvAmount, voice.velocity,
                                                 voice.spectralEnvVelocity)
                             - 1.0f;
    const auto pG = 1.0f + 0.58f * (gestureMod - 1.0f);
    const auto bA = 1.0f + 0.72f * bodyMod;
    const auto bB = 1.0f + 0.92f * bodyMod;
    const auto sc = 1.0f + 0.86f * spectralMod;
    const auto sc2 = 1.0f + 0.48f * (sc - 1.0f);

    // 5. Transient decay
    voice.transientGain *= voice.transientDecay;

    // 6. Smoothed values
    const auto k = voice.smoothingCoefficient;
    voice.wood += (voice.woodTarget - voice.wood) * k;
    voice.glass += (voice.glassTarget - voice.glass) * k;
    voice.metal += (voice.metalTarget - voice.metal) * k;
    voice.crystal += (voice.crystalTarget - voice.crystal) * k;
    voice.shapeGrain += (voice.shapeGrainTarget - voice.shapeGrain) * k;
    voice.shapeEdge += (voice.shapeEdgeTarget - voice.shapeEdge) * k;
    voice.secondGain += (voice.secondGainTarget - voice.secondGain) * k;
    voice.thirdGain += (voice.thirdGainTarget - voice.thirdGain) * k;
    voice.toneCoefficient += (voice.toneCoefficientTarget - voice.toneCoefficient) * k;

    // 7. Phasors, accumulated in double precision
    voice.tremoloPhase += (double) voice.tremoloIncrement;
    if (voice.tremoloPhase >= 1.0)
        voice.tremoloPhase -= 1.0;
    voice.motionPhase += (double) voice.motionIncrement;
    if (voice.motionPhase >= 1.0)
        voice.motionPhase -= 1.0;
    const auto m = (float) voice.motionPhase;

    // 8. Tremolo
    const auto tremoloSine = sinT ((float) voice.tremoloPhase);
    // Pulse 0.5 gives a plain sine shape; toward 0 or 1 it blends into the tanh-squared one.
    const auto blend = 2.0f * std::abs (voice.pulse - 0.5f);
    const auto shaped = std::tanh (voice.pulseDrive * tremoloSine) * voice.pulseNormaliser;
    // The shape lies in 0..1 and trem removes up to tremoloDepth of the level.
    const auto tremoloShape = 0.5f - 0.5f * (tremoloSine + (shaped - tremoloSine) * blend);
    const auto trem = tremoloShape * voice.tremoloDepth;

    // 9. Swell
    const auto swell = sinT (clamp01 (ampEnvLevel) * 0.5f) * voice.swellDepth * 0.35f;

    // 10. Players sounding this sample, and the fades of players that have just stopped sounding
    int n = voice.playerCount;
    // Players thin out late in release: below level 0.14 at most 4, below 0.04 at most 2, below
    // 0.01 just one.
    if (voice.ampEnvelope.state == envelopeRelease)
    {
        if (ampEnvLevel < 0.01f)
            n = 1;
        else if (ampEnvLevel < 0.04f)
            n = std::min (n, 2);
        else if (ampEnvLevel < 0.14f)
            n = std::min (n, 4);
    }

    // A 5 ms fade, e.g. about 0.004535 per sample at 44100 Hz, so a dropped player fades over
    // about 221 samples.
    const auto fadeStep = 1.0f / std::max (1.0f, 0.005f * voice.sampleRate);
    for (int i = 0; i < maxPlayers; ++i)
    {
        auto& fade = voice.playerFade[(size_t) i];
        if (i < n)
            fade = 1.0f;
        else if (fade > 0.0f)
            fade = std::max (0.0f, fade - fadeStep);
    }

    // 11. Layer normaliser
    const auto materialEnergy = square (voice.wood) + square (voice.glass) + square (voice.metal) + square (voice.crystal);
    // All four materials at 1 give energy 4 and a normaliser of 1 / √2.52 ≈ 0.63.
    const auto layerNormaliser = materialEnergy > 1.0e-6f ? 1.0f / std::sqrt (1.0f + 0.38f * materialEnergy) : 1.0f;

    // 12. Pan motion: every rendered player moves, the centre stays that of the sounding ones
    float panMotion[maxPlayers] {};
    float panMotionMean = 0.0f;
    // The mean motion of the sounding players is subtracted below, so motion moves players about
    // without shifting their centre.
    if (voice.motionDepth > 1.0e-6f)
    {
        float total = 0.0f;
        for (int i = 0; i < maxPlayers; ++i)
        {
            panMotion[i] = sinT (m + 0.127f * (float) i) * voice.motionDepth;
            if (i < n)
                total += panMotion[i];
        }
        panMotionMean = total / (float) std::max (n, 1);
    }

    // 14, 15. The players
    float sumLeft = 0.0f, sumRight = 0.0f;

    for (int i = 0; i < maxPlayers; ++i)
    {
        const auto index = (size_t) i;
        const auto fadeGain = voice.playerFade[index];
        // A player neither sounding nor fading is skipped, so its phase and restart counters stop
        // until it sounds again.
        if (i >= n && fadeGain <= 0.0f)
            continue;

        const auto increment = voice.phaseIncrement[index];
        voice.playerPhase[index] += (double) increment;
        auto& sinceRestart = voice.samplesSinceRestart[index];
        auto& sinceTwoCycleRestart = voice.samplesSinceTwoCycleRestart[index];
        // The counters stop at one million to stay in range on long notes.
        sinceRestart = std::min (sinceRestart + 1, 1000000);
        sinceTwoCycleRestart = std::min (sinceTwoCycleRestart + 1, 1000000);
        if (voice.playerPhase[index] >= 1.0)
        {
            voice.playerPhase[index] -= 1.0;
            // The parity flips on each wrap; every second wrap is a restart for the rows that run
            // over two cycles.
            voice.cycleParity[index] ^= 1;
            sinceRestart = 0;
            if (voice.cycleParity[index] == 0)
                sinceTwoCycleRestart = 0;
        }
        const auto phi = voice.playerPhase[index];
        const auto twoCyclePhase = phi + (double) voice.cycleParity[index];

        // Where this sample lies beside the restarts of the rows, every cycle or every second
        // cycle (the rows below the fundamental): within two samples after one that happened on
        // this or the previous sample, within two samples before the next.
        RestartTiming everyCycle, everySecondCycle;
        // Behind holds on the wrap sample and the one after; ahead when the next wrap is under two
        // samples off, e.g. increment 0.01 at phase 0.985 is 1.5 samples away.
        everyCycle.cycles = 1;
        everyCycle.behind = sinceRestart <= 1;
        everyCycle.behindDistance = phi / (double) increment;
        everyCycle.aheadDistance = (1.0 - phi) / (double) increment;
        everyCycle.ahead = everyCycle.aheadDistance < 2.0;
        everySecondCycle.cycles = 2;
        everySecondCycle.behind = sinceTwoCycleRestart <= 1;
        everySecondCycle.behindDistance = phi / (double) increment;
        everySecondCycle.aheadDistance = (2.0 - twoCyclePhase) / (double) increment;
        everySecondCycle.ahead = everySecondCycle.aheadDistance < 2.0;

        PartialRows rows;
        partialRows (voice, i, rows);
        // Full level up to ratio · increment = 0.38 and none from 0.48.
        const auto antiAlias = [increment] (float ratio) { return clamp01 ((0.48f - ratio * increment) / 0.1f); };

        const auto partial = [&] (int row) {
            // The sub-octave and cavity rows have ratios near 0.5, so they run on the two-cycle
            // phase and restart every second cycle.
            const auto twoCycles = row == rowSubOctave || row == rowCavity;
            return partialRow (rows, row, twoCycles ? twoCyclePhase : phi, voice.motionPhase, increment,
                               voice.motionIncrement, twoCycles ? everySecondCycle : everyCycle);
        };

        // Tone variation moves the second and third partials in opposite directions, tv against 2
        // − tv.
        const auto tv = 1.0f + voice.toneVariation * voice.hashC[index] * 0.3f;
        float y = 0.0f;

        // 1 fundamental
        y += partial (rowFundamental) * (voice.layer1 * voice.fundamentalShape * bA);

        // 2 second
        y += partial (rowSecond) * (voice.secondGain * voice.layer2 * tv * bB * pG * sc2);

        // 3 third
        y += partial (rowThird) * (voice.thirdGain * voice.layer3 * (2.0f - tv) * bB * pG * sc);

        // 4 sub octave
        if (voice.subOctave > 1.0e-6f)
            y += partial (rowSubOctave) * (voice.subOctave * voice.layer1 * bA);

        // 5 upper octave
        if (voice.upperOctave > 1.0e-6f)
            y += partial (rowUpperOctave) * (voice.upperOctave * voice.layer3 * sc);

        // 6 cavity
        if (voice.cavity > 1.0e-6f)
            y += partial (rowCavity) * (voice.cavity * 0.105f * voice.bodyWeight * bB);

        // 7 wood
        if (voice.wood > 1.0e-5f)
            y += partial (rowWood)
                 * (voice.wood * 0.12f * (1.18f - 0.12f * voice.tilt) * antiAlias (1.5f) * layerNormaliser * bB);

        // 8 glass
        if (voice.glass > 1.0e-5f)
            y += partial (rowGlass)
                 * (voice.glass * 0.092f * voice.airLayer * antiAlias (4.01f) * layerNormaliser * sc);

        // 9 metal
        if (voice.metal > 1.0e-5f)
            y += partial (rowMetal)
                 * (voice.metal * 0.084f * (0.72f + 0.56f * voice.shapeEdge) * antiAlias (5.37f)
                    * layerNormaliser * sc);

        // 10 crystal
        if (voice.crystal > 1.0e-5f)
            y += partial (rowCrystal)
                 * (voice.crystal * 0.074f * (0.7f + 0.3f * voice.airLayer) * antiAlias (7.03f)
                    * layerNormaliser * sc);

        // 11 shimmer
        if (voice.shimmer > 1.0e-5f)
            y += partial (rowShimmer) * (voice.shimmer * 0.066f * voice.airLayer * sc);

        // 12 frost
        if (voice.frost > 1.0e-5f)
            y += partial (rowFrost) * (voice.frost * 0.058f * (0.72f + 0.44f * voice.shapeEdge) * sc);

        // 13 brightness
        if (voice.brightnessPartial > 1.0e-5f)
            y += partial (rowBrightness) * (voice.brightnessPartial * (0.82f + 0.18f * voice.shapeEdge) * sc);

        // 14 air
        if (voice.airPartial > 1.0e-5f)
            y += (0.64f * partial (rowAirLow) + 0.36f * partial (rowAirHigh))
                 * (voice.airPartial * (0.78f + 0.22f * voice.shimmer) * sc);

        // 15 bow
        const auto bowAmount = voice.bowVariation * 0.036f * voice.bowPressure + voice.bowPartialAmount;
        if (bowAmount > 1.0e-5f)
        {
            const auto hashB = voice.hashB[index];
            // hashB sets each player's bow polarity and weighting.
            y += partial (rowBow) * (bowAmount * hashB * (0.62f + 0.38f * std::abs (hashB)) * gestureMod);
        }

        // 16 scrape
        if (voice.scrape > 1.0e-5f)
            y += partial (rowScrape) * (voice.scrape * (0.026f + 0.064f * voice.friction) * gestureMod);

        // 17 grain
        if (voice.gestureGrain > 1.0e-5f || voice.shapeGrain > 1.0e-5f)
            y += partial (rowGrain)
                 * (voice.gestureGrain * (0.018f + 0.04f * voice.gestureEdge) * gestureMod
                    + voice.shapeGrain * (0.014f + 0.036f * voice.shapeEdge) * voice.airLayer * sc);

        if (voice.drive > 1.0e-6f)
        {
            const auto kd = 1.0f + 4.2f * voice.drive;
            // A soft clip normalised so that an input of 1 stays 1.
            y = std::tanh (kd * y) / std::tanh (kd);
        }

        if (voice.transientGain > 1.0e-4f)
        {
            // Gesture 5 gets the strongest transient, gesture 6 a middle one and the rest a light
            // one.
            const auto character = voice.gestureIndex == 5 ? 0.22f : (voice.gestureIndex == 6 ? 0.1f : 0.035f);
            y += partial (rowTransient) * voice.transientGain * character * voice.attackTransient
                 * (0.82f + 0.36f * voice.gestureEdge) * gestureMod;
        }

        // 15. Onset, weight, pan and the fade of a player that has stopped sounding
        const auto threshold = 0.66f * voice.timingVariation * std::max (0.0f, voice.hashA[index]);
        // E.g. threshold 0.3 at level 0.65 gives clamp(0.35 / 0.7) = 0.5, divided by 0.65 ≈ 0.769;
        // at negligible levels the player is silent.
        const auto onset = ampEnvLevel > 1.0e-5f
                               ? clamp01 ((ampEnvLevel - threshold) / std::max (0.05f, 1.0f - threshold)) / ampEnvLevel
                               : 0.0f;
        const auto w = playerWeight (voice.hashF[index], voice.nearFar, voice.stereoDepth);
        // The centring offset is the one for the n players sounding now.
        const auto p = clamp01 (voice.panTarget[index] + voice.centringOffset[(size_t) n] + panMotion[i] - panMotionMean);
        const auto level = onset * voice.seatLevel[index] * w * fadeGain;
        // A quarter cycle of the table gives the sine pan law.
        sumLeft += y * level * sinT ((1.0f - p) * 0.25f);
        sumRight += y * level * sinT (p * 0.25f);
    }

    // From the first block of a note in which the players' drive is on, their sum passes a DC blocker.
    if (voice.playerDriveDcEngaged)
    {
        sumLeft = blockDc (voice.playerDriveDc[0], sumLeft, sampleRate);
        sumRight = blockDc (voice.playerDriveDc[1], sumRight, sampleRate);
    }

    // 16. Stereo normalisers of this player count
    sumLeft *= voice.leftNormaliser[(size_t) n];
    sumRight *= voice.rightNormaliser[(size_t) n];

    // 17. Noise layer
    const auto breathShaped = std::pow (voice.breath, 1.35f);
    if (voice.bowNoiseAmount > 1.0e-6f || breathShaped > 1.0e-6f)
    {
        // A random draw is taken only while the noise layer is on, which changes the later draws
        // of the sequence.
        const auto white = 2.0f * nextDraw() - 1.0f;
        voice.noiseFast += (white - voice.noiseFast) * (0.055f + 0.095f * voice.bowSpeed);
        voice.noiseSlow += (white - voice.noiseSlow) * (0.006f + 0.012f * voice.bowSpeed);
        // The difference of a fast and a slow one-pole of white noise gives a band of noise.
        const auto band = voice.noiseFast - voice.noiseSlow;
        const auto noise = voice.bowNoiseAmount * band * (0.92f + 0.16f * voice.bowVariation)
                               * (0.28f + 0.72f * ampEnvLevel) * gestureMod
                           + voice.airLayer * breathShaped * band * (0.045f + 0.105f * voice.shapeEdge)
                                 * (0.25f + 0.75f * ampEnvLevel) * sc;
        sumLeft += noise;
        sumRight += noise;
    }

    // 18. Tone filter
    const auto kt = clampTo ((1.0f + 0.32f * spectralMod) * voice.toneCoefficient, 1.0e-5f, 1.0f);
    voice.toneState[0] += (sumLeft - voice.toneState[0]) * kt;
    voice.toneState[1] += (sumRight - voice.toneState[1]) * kt;
    float signalLeft = voice.toneState[0];
    float signalRight = voice.toneState[1];

    // 19. Filter stage
    runFilterStage (voice, filterEnvelopeOutput, signalLeft, signalRight);

    // 20. Voice gain
    const auto g = (1.0f - trem) * voice.ampLevel * (1.0f + swell) * voice.voiceGain;
    left = g * signalLeft;
    right = g * signalRight;
}

//==============================================================================
void ReferenceEngine::runFilterStage (Voice& voice, float filterEnvelopeOutput, float& left, float& right) const noexcept
{
    // Cutoff, resonance, drive, balance and the enable gains glide with the same 18 ms one-pole
    // each sample.
    const auto k = voice.filterSmoothingCoefficient;
    for (int f = 0; f < 2; ++f)
    {
        voice.cutoff[f] += (voice.cutoffTarget[f] - voice.cutoff[f]) * k;
        voice.resonance[f] += (voice.resonanceTarget[f] - voice.resonance[f]) * k;
        voice.filterDrive[f] += (voice.filterDriveTarget[f] - voice.filterDrive[f]) * k;
    }
    voice.balance += (voice.balanceTarget - voice.balance) * k;
    voice.enableGain[0] += (voice.enableTarget[0] - voice.enableGain[0]) * k;
    voice.enableGain[1] += (voice.enableTarget[1] - voice.enableGain[1]) * k;

    const auto e1 = clamp01 (voice.enableGain[0]);
    const auto e2 = clamp01 (voice.enableGain[1]);
    // The share of the filtered path, 1 when either filter is fully on; near zero the input passes
    // unchanged.
    const auto wet = 1.0f - (1.0f - e1) * (1.0f - e2);
    if (wet <= 1.0e-5f)
        return;

    const auto sr = voice.sampleRate;
    const auto note = (float) (voice.note - 60);
    // The filter envelope with velocity scaling, held within 0..1.
    const auto fe = clamp01 (filterEnvelopeOutput
                             * clampTo (1.0f + 1.3f * voice.filterEnvVelocity * (voice.velocity - 0.5f), 0.35f, 1.65f));
    // A shared pitch offset in semitones: formant shift, harmonic tracking from note 60, up to ±12
    // from velocity and ±8 from motion.
    const auto shared = voice.formantShift + voice.harmonicTracking * note * 0.2f
                        + voice.filterVelocityAmount * (voice.velocity - 0.5f) * 24.0f
                        + voice.filterMotion * 8.0f * sinT (frac (0.37f * (float) voice.motionPhase + 0.13f));
    // Envelope amounts reach ±48 semitones; key tracking adds semitones from note 60.
    const auto pitch1 = voice.filterEnvAmount[0] * fe * 48.0f + voice.keyTrack[0] * note + shared;
    const auto pitch2 = voice.filterEnvAmount[1] * fe * 48.0f + voice.keyTrack[1] * note + shared;
    const auto maxCutoff = 0.42f * sr;
    const auto stereo = voice.filterStereo;
    // Stereo spreads filter 1 by 7 semitones down on the left and up on the right, and filter 2 by
    // 5.04 the other way; cutoffs stay within 20 Hz..0.42 · rate.
    const float cutoffs[2][2] = {
        { clampTo (voice.cutoff[0] * std::exp2 ((pitch1 - 7.0f * stereo) / 12.0f), 20.0f, maxCutoff),
          clampTo (voice.cutoff[0] * std::exp2 ((pitch1 + 7.0f * stereo) / 12.0f), 20.0f, maxCutoff) },
        { clampTo (voice.cutoff[1] * std::exp2 ((pitch2 + 5.04f * stereo) / 12.0f), 20.0f, maxCutoff),
          clampTo (voice.cutoff[1] * std::exp2 ((pitch2 - 5.04f * stereo) / 12.0f), 20.0f, maxCutoff) }
    };

    // A filter whose enable gain is still (or again) near zero is not run; its
    // tiny share of the mix is then the unfiltered stage input.
    const float x[2] = { left, right };
    float f1[2] = { x[0], x[1] };
    float f2[2] = { x[0], x[1] };

    if (e1 > 1.0e-5f)
        for (int ch = 0; ch < 2; ++ch)
            f1[ch] = processFilterStage (x[ch], voice.firstStage[0][ch], voice.secondStage[0][ch], cutoffs[0][ch],
                                         voice.resonance[0], voice.filterDrive[0], voice.filterModel[0],
                                         voice.filterMode[0], voice.filterSlope[0], sr);

    float filterTwoInput[2] = { x[0], x[1] };
    // Routing 0 runs the filters in series, filter 2 fed by filter 1's output weighted by e1;
    // otherwise both take the stage input.
    if (voice.routing == 0)
        for (int ch = 0; ch < 2; ++ch)
            filterTwoInput[ch] = x[ch] + (f1[ch] - x[ch]) * e1;

    if (e2 > 1.0e-5f)
        for (int ch = 0; ch < 2; ++ch)
            f2[ch] = processFilterStage (filterTwoInput[ch], voice.firstStage[1][ch], voice.secondStage[1][ch],
                                         cutoffs[1][ch], voice.resonance[1], voice.filterDrive[1], voice.filterModel[1],
                                         voice.filterMode[1], voice.filterSlope[1], sr);

    const auto bal = voice.balance;
    // Routing 2 swaps the balance on the right channel.
    const float both[2] = { (1.0f - bal) * f1[0] + bal * f2[0],
                            voice.routing == 2 ? (1.0f - bal) * f2[1] + bal * f1[1] : (1.0f - bal) * f1[1] + bal * f2[1] };

    // Low focus uses a 240 Hz one-pole; the air cutoff falls from 18000 Hz to 3960 Hz as air
    // damping goes from 0 to 1.
    const auto lowCoefficient = 1.0f - std::exp (-twoPi * 240.0f / sr);
    const auto airCutoff = 18000.0f * std::pow (0.22f, voice.airDamping);
    const auto airCoefficient = 1.0f - std::exp (-twoPi * airCutoff / sr);

    float out[2] {};
    for (int ch = 0; ch < 2; ++ch)
    {
        // The three weights sum to wet, so dividing by it normalises them; e.g. e1 1 and e2 0 give
        // f1 alone.
        const auto wetSignal = ((1.0f - e2) * e1 * f1[ch] + (1.0f - e1) * e2 * f2[ch] + e1 * e2 * both[ch]) / wet;
        voice.lowFocusState[ch] += (wetSignal - voice.lowFocusState[ch]) * lowCoefficient;
        const auto z = wetSignal + 0.38f * voice.lowFocus * voice.lowFocusState[ch];
        voice.airState[ch] += (z - voice.airState[ch]) * airCoefficient;
        // Crossfades the stage input with the filtered signal by wet.
        out[ch] = x[ch] + (voice.airState[ch] - x[ch]) * wet;
    }
    left = out[0];
    right = out[1];
}

float ReferenceEngine::processFilterStage (float input, FilterIntegrators& first, FilterIntegrators& second,
                                           float cutoffHz, float resonanceAmount, float driveAmount, int model,
                                           int mode, int slope, float rate) noexcept
{
    const auto sr = std::max (rate, 8000.0f);
    const auto fc = cutoffHz < 18.0f ? 18.0f : std::min (cutoffHz, 0.42f * sr);
    const auto w = pi * fc / sr;
    // A polynomial in w close to the first terms of tan's series, the trapezoidal prewarp, held
    // within 1e-4..3.
    const auto g = clampTo (w * (1.0f + w * w * (0.3333314f + w * w * 0.1333924f)), 1.0e-4f, 3.0f);

    float kDrive = 3.0f, kResonance = 1.66f;
    if (model == 1)
    {
        kDrive = 6.0f;
        kResonance = 1.92f;
    }
    else if (model == 2)
    {
        kDrive = 4.2f;
        kResonance = 1.78f;
    }
    const auto driveGain = 1.0f + kDrive * clamp01 (driveAmount);
    // Full resonance gives damping 0.34 for model 0, 0.12 for model 2 and 0.08 for model 1.
    const auto damping = clampTo (2.0f - kResonance * clamp01 (resonanceAmount), 0.08f, 2.0f);

    // Once the drive has been on, its output passes a DC blocker until the filter is cleared.
    auto x = input;
    // The tanh is normalised so that an input of 1 stays 1; a drive of 0 leaves the input
    // untouched.
    if (driveGain > 1.0001f)
    {
        x = std::tanh (driveGain * x) / std::tanh (driveGain);
        first.driveDcEngaged = true;
    }
    if (first.driveDcEngaged)
        x = blockDc (first.driveDc, x, (double) rate);

    // A trapezoidal state-variable filter in which each stage keeps two integrator states.
    const auto a1 = 1.0f / (1.0f + g * (g + damping));
    const auto a2 = g * a1;
    const auto a3 = g * a2;
    const auto modeClamped = std::clamp (mode, 0, 3);

    const auto runStage = [&] (float in, FilterIntegrators& state) {
        const auto d = in - state.s2;
        const auto band = a1 * state.s1 + a2 * d;
        const auto low = state.s2 + a2 * state.s1 + a3 * d;
        state.s1 = 2.0f * band - state.s1;
        state.s2 = 2.0f * low - state.s2;
        // Mode 0 low-pass, 1 band-pass, 2 high-pass, 3 notch, since input minus damped band equals
        // low plus high.
        switch (modeClamped)
        {
            case 1: return band;
            case 2: return in - damping * band - low;
            case 3: return in - damping * band;
            default: return low;
        }
    };

    auto y = runStage (x, first);
    // Models 1 and 2 mix in some of the stage's low state, or of the input less it.
    if (model == 1)
        y = 0.88f * y + 0.12f * first.s2;
    else if (model == 2)
        y = 0.86f * y + 0.14f * (x - first.s2);

    // A second stage with the same coefficients doubles the slope.
    if (slope != 0)
        y = runStage (y, second);
    return y;
}
