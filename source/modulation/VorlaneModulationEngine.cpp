/*
 * Runs three LFOs, two smoothed random sources and four note-driven motion envelopes sample by
 * sample, and publishes their values once per block. processBlock first turns the block's settings
 * into per-source coefficients in setUpBlock. It then walks the MIDI events in order: runSamples
 * advances every active source up to each event's position, and handleEvent applies the event to
 * the held-note set, the sustain pedal and the envelope stages. Finally publishEnvelopes turns
 * envelope levels into curved, velocity-scaled outputs. Phases, smoothers, levels and held notes
 * carry over from block to block until reset or prepare clears them.
 */
#include "VorlaneModulationEngine.h"

#include "../engine/VorlaneDspMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Fixed seeds of the two random sources, so that every preparation starts the
// same sequences.
constexpr uint32_t randomSeeds[2] = { 0xc87df0efu, 0x9cdf71a0u };

// Level below which a release ends and the envelope goes idle. It is also the smallest recorded
// release start level, so the progress division in publishEnvelopes never divides by zero.
constexpr float envelopeFloor = 0.00001f;
constexpr double twoPi = 6.283185307179586;

// One-pole coefficient for a time constant; 1 (no smoothing) for tiny times.
float smoothingFor (double sampleRate, float seconds) noexcept
{
    // Example: at 48000 Hz and 0.01 s this gives 1 − exp(−1/480) ≈ 0.00208, so a one-pole smoother
    // closes about 0.2 % of the gap on each sample.
    return seconds > 0.000001f ? (float) (1.0 - std::exp (-1.0 / (sampleRate * seconds))) : 1.0f;
}

// sin(2π·x) for x in 0..1 in double, rounded to float. The half turn folds
// x to t within a quarter turn of 0, exactly (x has 24 bits), where the
// series to r^23 is within 1e-17.
[[gnu::always_inline]] inline float sineOfCyclesScalar (float x) noexcept
{
    const auto cycles = (double) x;
    // The int cast truncates toward zero, so for x from 0 to 1 adding 0.5 rounds to the nearest
    // whole turn. For example x = 0.8 gives (int) 1.3 = 1 and t = −0.2.
    auto t = cycles - (double) (int) (cycles + 0.5);   // −0.5..0.5
    // sin(π − a) = sin(a), so reflecting about a quarter turn keeps the value. For example t = 0.3
    // becomes 0.2, and sin(0.6π) = sin(0.4π).
    t = t > 0.25 ? 0.5 - t : t;
    t = t < -0.25 ? -0.5 - t : t;
    // r now lies within ±π/2, where the odd Taylor series below converges quickly.
    const auto r = t * twoPi;
    const auto r2 = r * r;

    // Horner form of p = r²/3! − r⁴/5! + … built from the highest term down, so that sin r = r −
    // r·p.
    auto p = r2 * 3.8681701706306840377e-23;           // 1/23!
    p = (p - 1.9572941063391261231e-20) * r2;          // −1/21!
    p = (p + 8.2206352466243297170e-18) * r2;          // 1/19!
    p = (p - 2.8114572543455207632e-15) * r2;          // −1/17!
    p = (p + 7.6471637318198164759e-13) * r2;          // 1/15!
    p = (p - 1.6059043836821614599e-10) * r2;          // −1/13!
    p = (p + 2.5052108385441718775e-8) * r2;           // 1/11!
    p = (p - 2.7557319223985890653e-6) * r2;           // −1/9!
    p = (p + 1.9841269841269841270e-4) * r2;           // 1/7!
    p = (p - 8.3333333333333333333e-3) * r2;           // −1/5!
    p = (p + 1.6666666666666666667e-1) * r2;           // 1/3!
    return (float) (r - r * p);
}

// The stepped sine's sixteen levels.
const std::array<float, 16> steppedSine = []
{
    // Built once at static initialisation. Step k holds sin(2πk/16), so steps 0 and 8 are 0, step
    // 4 is 1 and step 12 is −1.
    std::array<float, 16> levels {};
    for (size_t step = 0; step < levels.size(); ++step)
        levels[step] = (float) std::sin (twoPi * (double) step / 16.0);
    return levels;
}();

// A wave at x in 0..1: sine, triangle, saw, stepped sine.
float lfoWave (int shape, float x) noexcept
{
    // setUpBlock already clamps shape to 0..3. Any other value, including 0, falls through to the
    // sine.
    switch (shape)
    {
        // The triangle is −1 at x = 0 and x = 1 and +1 at x = 0.5, so unlike the sine it starts a
        // cycle at its minimum.
        case 1: return 1.0f - 4.0f * std::abs (x - 0.5f);
        // The saw rises linearly from −1 to 1 across the cycle and jumps back at the wrap.
        case 2: return 2.0f * x - 1.0f;
        // The clamp keeps x = 1 exactly, which would give index 16, on the last level.
        case 3: return steppedSine[(size_t) std::clamp ((int) (16.0f * x), 0, 15)];
        default: return sineOfCyclesScalar (x);
    }
}
} // namespace

// The random generators are seeded and their first targets computed before any block runs, at the
// default rate of 44100 Hz.
VorlaneModulationEngine::VorlaneModulationEngine() noexcept
{
    reset();
}

uint32_t VorlaneModulationEngine::nextRandomState (uint32_t x) noexcept
{
    // Xorshift with shifts 13, 17 and 5. A zero state would stay zero forever, which is why reset
    // starts each source from its own nonzero seed.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

float VorlaneModulationEngine::randomTarget (uint32_t state) noexcept
{
    // Only the low 24 bits are used, mapped linearly so that 0 gives −1 and 0xffffff gives +1.
    return (float) (state & 0xffffffu) / 16777215.0f * 2.0f - 1.0f;
}

float VorlaneModulationEngine::sineOfCycles (float x) noexcept
{
    return sineOfCyclesScalar (x);
}

void VorlaneModulationEngine::prepare (double newSampleRate) noexcept
{
    // A zero, negative or sub-1 rate becomes 1, so every increment and coefficient later divides
    // by a positive rate.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;
    reset();
}

void VorlaneModulationEngine::reset() noexcept
{
    for (auto& lfo : lfos)
        lfo = {};

    // Each random source restarts from its fixed seed with the target that seed stands for. Its
    // smoother starts at 0 and glides toward that first target.
    for (size_t i = 0; i < randoms.size(); ++i)
    {
        randoms[i] = {};
        randoms[i].generator = randomSeeds[i];
        randoms[i].target = randomTarget (randomSeeds[i]);
    }

    for (auto& envelope : envelopes)
        envelope = {};

    heldNotes.fill (false);
    heldNoteCount = 0;
    sustainPedal = false;
    outputs = {};
}

//==============================================================================
void VorlaneModulationEngine::setUpBlock (const VorlaneModulationParameters& settings) noexcept
{
    // With bypass set, every source is marked inactive below, whatever its own enabled flag says.
    const auto bypass = settings.bypass;

    for (size_t i = 0; i < (size_t) numLfos; ++i)
    {
        const auto& s = settings.lfos[i];
        auto& b = lfoBlock[i];
        b.active = s.enabled && ! bypass;

        if (! b.active)
        {
            // An inactive LFO outputs 0 but keeps and publishes its phase, so turning it back on
            // resumes where it stopped.
            outputs.lfoValues[i] = 0.0f;
            outputs.lfoPhases[i] = (float) lfos[i].phase;
            continue;
        }

        // The rate is clamped to 0.001..20 Hz and stored as cycles per sample. For example, 2 Hz
        // at 48 kHz gives about 4.17e-5.
        b.increment = (double) vorlane::clampTo (s.rate, 0.001f, 20.0f) / sampleRate;
        b.phaseOffset = vorlane::clamp01 (s.phase);
        b.depth = vorlane::clamp01 (s.depth);
        b.bend = vorlane::clamp01 (s.bend);
        b.bias = vorlane::clamp01 (s.bias);
        b.shape = s.shape < 0 ? 0 : (s.shape > 3 ? 3 : s.shape);
        const auto smooth = vorlane::clamp01 (s.smooth);
        // The smoothing time is 0.35·smooth² seconds, so smooth 0.5 gives 0.0875 s. smooth 0 gives
        // time 0, hence coefficient 1 and no smoothing.
        b.smoothing = smoothingFor (sampleRate, smooth * smooth * 0.35f);
    }

    for (size_t i = 0; i < (size_t) numRandoms; ++i)
    {
        const auto& s = settings.randoms[i];
        auto& b = randomBlock[i];
        b.active = s.enabled && ! bypass;

        if (! b.active)
        {
            // An inactive random source outputs 0. Its phase, generator and smoother are kept as
            // they were.
            outputs.randomValues[i] = 0.0f;
            continue;
        }

        b.increment = (double) vorlane::clampTo (s.rate, 0.001f, 1.0f) / sampleRate;
        b.depth = vorlane::clamp01 (s.depth);
        // Bias 0..1 maps to an offset of −0.6..0.6: 0.5 gives 0 and 1 gives 0.6. Values above 1
        // act as 1 and negative values give −0.6.
        b.biasOffset = s.bias < 0.0f ? -0.6f : (std::min (s.bias, 1.0f) - 0.5f) * 1.2f;
        const auto smooth = vorlane::clamp01 (s.smooth);
        // The smoothing time is 2.4·smooth² + 0.0015 s, so smooth 0.5 gives about 0.60 s. At or
        // below 0.0001 the output jumps straight to each new target.
        b.smoothing = smooth <= 0.0001f ? 1.0f : smoothingFor (sampleRate, 2.4f * smooth * smooth + 0.0015f);
    }

    for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
    {
        const auto& s = settings.motionEnvelopes[i];
        auto& b = envelopeBlock[i];
        b.active = s.enabled && ! bypass;

        if (! b.active)
        {
            // A disabled envelope is cleared at once rather than released, so when it is enabled
            // again it starts from level 0 and idle.
            silenceEnvelope ((int) i);
            continue;
        }

        b.sustain = vorlane::clamp01 (s.sustain);
        // The attack is linear from 0 to 1. For example, 0.08 s at 48 kHz is 3840 samples, a step
        // of about 2.6e-4. The max keeps the divisor at least one sample.
        b.attackIncrement = 1.0 / std::max (sampleRate * vorlane::clampTo (s.attack, 0.001f, 30.0f), 1.0);
        // The decay is linear from 1 down to sustain over the decay time. For example, sustain
        // 0.65 and 0.45 s at 48 kHz give 0.35 / 21600 ≈ 1.6e-5 per sample.
        b.decayDecrement = (1.0 - b.sustain) / std::max (sampleRate * vorlane::clampTo (s.decay, 0.001f, 30.0f), 1.0);
        // The level falls by a factor of 100000 over the release time.
        b.releaseMultiplier = std::pow (0.00001, 1.0 / ((double) vorlane::clampTo (s.release, 0.001f, 45.0f) * sampleRate));
        b.curve = vorlane::clamp01 (s.curve);
        b.velocityAmount = vorlane::clamp01 (s.velocity);
    }
}

void VorlaneModulationEngine::silenceEnvelope (int index) noexcept
{
    const auto i = (size_t) index;
    envelopes[i] = {};
    outputs.envelopeValues[i] = 0.0f;
    outputs.envelopeStages[i] = idle;
    outputs.envelopeProgress[i] = 0.0f;
}

void VorlaneModulationEngine::processBlock (int numSamples, const VorlaneModulationParameters& settings,
                                            const juce::MidiBuffer& midi) noexcept
{
    // A call with no samples returns before settings or MIDI are read.
    if (numSamples < 1)
        return;

    // Coefficients are fixed for the whole block, so setting changes take effect only at block
    // boundaries.
    setUpBlock (settings);

    int position = 0;
    for (const auto event : midi)
    {
        // Event positions are clamped into 0..numSamples.
        const auto eventPosition = event.samplePosition < 0 ? 0 : std::min (event.samplePosition, numSamples);
        // If events arrive out of order, the difference is negative and runSamples does nothing.
        runSamples (eventPosition - position);
        // The max keeps position from moving backward. With events at 100 then 50, the sources run
        // 100 samples, then none, then numSamples − 100.
        position = std::max (position, eventPosition);
        // The event is applied after the samples before it, so a note-on at sample 100 starts its
        // attack on sample 100.
        handleEvent (event.data, event.numBytes);
    }

    runSamples (numSamples - position);
    // LFO and random outputs are published inside their run functions. Envelope outputs are
    // derived only here, from the final state.
    publishEnvelopes();
}

//==============================================================================
void VorlaneModulationEngine::releaseEnvelopes() noexcept
{
    // While the pedal is down the release is deferred. The pedal-up branch of handleEvent releases
    // the envelopes instead.
    if (sustainPedal)
        return;

    for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
    {
        auto& envelope = envelopes[i];
        if (envelopeBlock[i].active && envelope.stage != idle)
        {
            // The starting level is recorded so publishEnvelopes can show release progress. It is
            // held at least at the floor so that division stays finite.
            envelope.releaseStartLevel = std::max (envelope.level, (double) envelopeFloor);
            envelope.stage = release;
        }
    }
}

void VorlaneModulationEngine::handleEvent (const uint8_t* data, int numBytes) noexcept
{
    // Null or short data, bytes below 0x80 and system messages from 0xf0 up are ignored.
    if (data == nullptr || numBytes < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return;

    // The channel nibble is dropped, so notes and controllers on every channel count alike.
    const auto type = data[0] & 0xf0;
    const int key = std::min (data[1] & 0x7f, 127);
    // Two-byte messages get a value of 0.
    const int value = numBytes > 2 ? data[2] & 0x7f : 0;

    if (type == 0x90 && numBytes > 2 && value > 0)
    {
        // A repeated note-on for a key already held does not raise the count a second time.
        if (! heldNotes[(size_t) key])
        {
            heldNotes[(size_t) key] = true;
            ++heldNoteCount;
        }

        // Every note-on retriggers the attack from the level it has now.
        const auto velocity = std::min ((float) value / 127.0f, 1.0f);
        for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
        {
            if (! envelopeBlock[i].active)
                continue;

            envelopes[i].velocity = velocity;
            // The level is left as it is, so a retrigger climbs from the current level rather than
            // from 0.
            envelopes[i].releaseStartLevel = 0.0;
            envelopes[i].stage = attack;
        }
    }
    else if (type == 0x80 || (type == 0x90 && numBytes > 2))
    {
        const auto wasHeld = heldNotes[(size_t) key];

        if (wasHeld)
        {
            heldNotes[(size_t) key] = false;
            heldNoteCount = std::max (0, heldNoteCount - 1);
        }

        // Envelopes release only when the last held note goes. A note-off for a key never held
        // still runs this check when the count is 0.
        if (heldNoteCount == 0)
            releaseEnvelopes();
    }
    else if (type == 0xb0 && numBytes > 2)
    {
        switch (key)
        {
            // CC 123: all held notes are dropped and the envelopes released, which still waits for
            // the sustain pedal.
            case 123:
                heldNotes.fill (false);
                heldNoteCount = 0;
                releaseEnvelopes();
                break;

            // CC 120: the envelopes are cleared outright and the pedal is forgotten. The outputs
            // change at the next publishEnvelopes.
            case 120:
                heldNotes.fill (false);
                heldNoteCount = 0;
                sustainPedal = false;
                for (auto& envelope : envelopes)
                    envelope = {};
                break;

            case 64:
                // This repeats the body of releaseEnvelopes on purpose. That method returns early
                // while sustainPedal is still true, and the flag is updated only after this block.
                if (value < 64 && sustainPedal && heldNoteCount == 0)
                {
                    for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
                    {
                        if (envelopeBlock[i].active && envelopes[i].stage != idle)
                        {
                            envelopes[i].releaseStartLevel = std::max (envelopes[i].level, (double) envelopeFloor);
                            envelopes[i].stage = release;
                        }
                    }
                }
                // Values of 64 and above mean down.
                sustainPedal = value > 63;
                break;

            default:
                break;
        }
    }
}

void VorlaneModulationEngine::runSamples (int numSamples) noexcept
{
    // A stretch of zero length, such as two events at the same position, does nothing.
    if (numSamples <= 0)
        return;

    // The sources never read each other, so each runs through the stretch on
    // its own: a tight loop per source, and only its last values published.
    for (size_t i = 0; i < (size_t) numLfos; ++i)
        if (lfoBlock[i].active)
            runLfo (i, numSamples);

    for (size_t i = 0; i < (size_t) numRandoms; ++i)
        if (randomBlock[i].active)
            runRandom (i, numSamples);

    for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
        if (envelopeBlock[i].active && envelopes[i].stage != idle)
            runEnvelope (i, numSamples);
}

void VorlaneModulationEngine::runLfo (size_t index, int numSamples) noexcept
{
    const auto& b = lfoBlock[index];
    auto& lfo = lfos[index];
    // Bend 0..1 maps to −1..1 and bias 0..1 maps to an offset of −0.6..0.6.
    const auto bend = (b.bend - 0.5f) * 2.0f;
    const auto biasOffset = (b.bias - 0.5f) * 1.2f;

    // In chunks: the phases (one short chain), the waves (independent
    // samples, so they pipeline), then the smoothing (the other chain).
    constexpr int chunk = 64;
    float waves[chunk];
    for (int start = 0; start < numSamples; start += chunk)
    {
        const auto n = std::min (chunk, numSamples - start);
        for (int k = 0; k < n; ++k)
        {
            // floor, rather than subtracting 1, also handles increments above 1, which a 20 Hz
            // rate at a sample rate near 1 can produce.
            lfo.phase += b.increment;
            if (lfo.phase >= 1.0)
                lfo.phase -= std::floor (lfo.phase);
            // The offset is added unwrapped, so the sum can reach almost 2. The next loop wraps
            // it.
            waves[k] = (float) (b.phaseOffset + lfo.phase);
        }

        for (int k = 0; k < n; ++k)
            waves[k] = lfoWave (b.shape, waves[k] - std::floor (waves[k]));

        for (int k = 0; k < n; ++k)
        {
            auto u = vorlane::clamp01 (0.5f * waves[k] + 0.5f);
            // Positive bend raises u to a power up to 5, so at bend 1 a mid value of 0.5 becomes
            // 0.03125 and the wave dwells low. Negative bend mirrors this toward the top. A dead
            // zone of ±0.001 leaves the wave unchanged.
            if (bend > 0.001f)
                u = std::pow (u, 4.0f * bend + 1.0f);
            else if (bend < -0.001f)
                u = 1.0f - std::pow (1.0f - u, 1.0f - 4.0f * bend);

            // The value is clamped before smoothing, so a large bias flattens the wave's peaks
            // rather than pushing past ±1.
            const auto y = 2.0f * u - 1.0f + biasOffset;
            lfo.smoothed += (vorlane::clampTo (y, -1.0f, 1.0f) - lfo.smoothed) * b.smoothing;
        }
    }

    // Depth scales the smoothed value. Only the stretch's last sample is published.
    outputs.lfoValues[index] = vorlane::clampTo (lfo.smoothed * b.depth, -1.0f, 1.0f);
    outputs.lfoPhases[index] = (float) lfo.phase;
}

void VorlaneModulationEngine::runRandom (size_t index, int numSamples) noexcept
{
    const auto& b = randomBlock[index];
    auto& random = randoms[index];

    for (int sample = 0; sample < numSamples; ++sample)
    {
        random.phase += b.increment;

        if (random.phase >= 1.0)
        {
            // floor covers increments above 1 at very low sample rates. Each wrap, however large,
            // draws only one new target.
            random.phase -= std::floor (random.phase);
            random.generator = nextRandomState (random.generator);
            random.target = randomTarget (random.generator);
        }

        // With a smoothing of 1 the value steps straight to each target.
        random.smoothed += (random.target - random.smoothed) * b.smoothing;
    }

    // For example, smoothed 0.7 with offset 0.6 gives 1.3, clamped to 1, then depth 0.5 gives 0.5.
    outputs.randomValues[index] =
        vorlane::clampTo (vorlane::clampTo (random.smoothed + b.biasOffset, -1.0f, 1.0f) * b.depth, -1.0f, 1.0f);
}

void VorlaneModulationEngine::runEnvelope (size_t index, int numSamples) noexcept
{
    const auto& b = envelopeBlock[index];
    auto& envelope = envelopes[index];

    // The loop ends as soon as a release reaches idle.
    for (int sample = 0; sample < numSamples && envelope.stage != idle; ++sample)
    {
        switch (envelope.stage)
        {
            case attack:
                envelope.level += b.attackIncrement;
                if (envelope.level >= 1.0)
                {
                    envelope.level = 1.0;
                    // A sustain of almost 1 skips the decay stage, whose step would be near 0.
                    envelope.stage = b.sustain < 0.99999f ? decay : sustain;
                }
                break;

            case decay:
                envelope.level -= b.decayDecrement;
                // Decay stops exactly at the sustain level.
                if (envelope.level <= b.sustain)
                {
                    envelope.level = b.sustain;
                    envelope.stage = sustain;
                }
                break;

            case sustain:
                envelope.level = b.sustain;
                // Nothing changes in sustain, so the rest of the stretch is skipped.
                return;  // holds until an event moves it

            case release:
                envelope.level *= b.releaseMultiplier;
                // Below the floor the level snaps to 0, so the envelope does not decay forever.
                if (envelope.level < envelopeFloor)
                {
                    envelope.level = 0.0;
                    envelope.stage = idle;
                }
                break;

            default:
                // The idle stage, or any unknown one, leaves the loop.
                return;
        }
    }
}

void VorlaneModulationEngine::publishEnvelopes() noexcept
{
    for (size_t i = 0; i < (size_t) numEnvelopes; ++i)
    {
        const auto& b = envelopeBlock[i];
        if (! b.active)
            continue;

        const auto& envelope = envelopes[i];

        // Quiet notes scale the envelope down, to 0.05 at the softest.
        const auto velocityTerm = envelope.velocity < 0.05f ? -0.95f : std::min (envelope.velocity, 1.0f) - 1.0f;
        const auto velocityScale = 1.0f + b.velocityAmount * velocityTerm;

        float value = 0.0f;
        if (envelope.stage != idle)
        {
            // Curve 0 gives exponent 2, 0.5 gives 1 (linear) and 1 gives 0.5. For example, level
            // 0.5 with curve 0 shows as 0.25.
            const auto exponent = std::exp2 (1.0f - 2.0f * b.curve);
            value = vorlane::clamp01 (velocityScale * std::pow (vorlane::clamp01 ((float) envelope.level), exponent));
        }

        float progress = 0.0f;
        switch (envelope.stage)
        {
            // Attack progress is the level itself, from 0 to 1.
            case attack: progress = (float) envelope.level; break;
            // This is the fraction of the fall from 1 to sustain. Sustain 0.65 and level 0.825
            // give 0.175 / 0.35 = 0.5.
            case decay: progress = (1.0f - (float) envelope.level) / std::max (1.0f - b.sustain, envelopeFloor); break;
            case sustain: progress = 0.5f; break;
            // This is the fraction lost since the release began. Start 0.8 and level 0.2 give
            // 0.75.
            case release: progress = (float) (1.0 - envelope.level / std::max (envelope.releaseStartLevel, (double) envelopeFloor)); break;
            default: break;
        }

        outputs.envelopeValues[i] = value;
        outputs.envelopeStages[i] = envelope.stage;
        outputs.envelopeProgress[i] = vorlane::clamp01 (progress);
    }
}
