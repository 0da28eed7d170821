/*
 * Turns raw MIDI into voice state and renders the voices into a host buffer through one shared
 * master stage. Messages pass through the MPE zone input first, then note, bend and controller
 * handling; noteOn picks a voice, seeds its random values and leaves the rest of its setup for the
 * first render. renderRange updates each voice once per range, then works chunk by chunk: noise
 * draws, each voice's source, the filters eight voices side by side, per-voice level and steal
 * fades, then summing, level normalising, smoothing and saturation. One random generator feeds
 * note starts and noise, so the order of its draws fixes the output for a given seed.
 */
#include "VorlaneEngine.h"

#include "VorlaneDspMath.h"

using namespace vorlane;

namespace
{
// 1 / tanh(1.15): the master saturation maps 1 to 1.
constexpr float saturationMakeUp = 1.2228615f;
// The make-up constant above is derived from this drive, so a new drive needs the make-up
// recomputed as 1 / tanh of it, or full scale no longer maps to 1.
constexpr float saturationDrive = 1.15f;
// Range of the ordinary pitch bend; with MPE on, the master channel's bend uses the zone's master
// range instead.
constexpr float maxPitchBendSemitones = 2.0f;
// Per-note bends and slides glide with this time constant; so does pressure.
constexpr double expressionGlideSeconds = 0.005;

// A 14-bit bend as -1..1, centre 0.
float normalisedBend (int data1, int data2) noexcept
{
    // data2 is the high seven bits. Centre (0, 64) gives 0, (0, 0) gives -1, and (127, 127) gives
    // 8191 / 8192, so a full upward bend stops just short of +1.
    return (float) ((data2 * 128 + data1) - 8192) / 8192.0f;
}
} // namespace

// The random generator is seeded first; setRandomSeed can replace the seed for repeatable output.
VorlaneEngine::VorlaneEngine()
{
    random.setSeedRandomly();
    // Runs before reset so the ramps have lengths when reset puts them at rest.
    prepare (44100.0, 2);
    reset();
}

void VorlaneEngine::prepare (double newSampleRate, int newNumChannels) noexcept
{
    // Rates below 8000 Hz are raised to 8000.
    sampleRate = std::max (newSampleRate, 8000.0);
    numChannels = juce::jlimit (1, 2, newNumChannels);

    // 25 ms for the output gain and 35 ms for the tone macros, for example 1200 and 1680 samples
    // at 48 kHz.
    outputGain.setRampLength ((int) std::floor (0.025 * sampleRate));
    for (auto* ramp : { &brightness, &air, &dynamics, &tension })
        ramp->setRampLength ((int) std::floor (0.035 * sampleRate));

    // One-pole coefficients with time constants of 4 ms down and 120 ms up. At 44100 Hz these are
    // about 0.00565 and 0.000189 per sample.
    normaliserFalling = 1.0f - std::exp (-1.0f / (0.004f * (float) sampleRate));
    normaliserRising = 1.0f - std::exp (-1.0f / (0.12f * (float) sampleRate));

    // The same 5 ms glide taken as one step per maxChunk samples, so bends and slides advanced
    // once per chunk land where a per-sample glide would be at each chunk boundary.
    expressionChunkCoefficient = (float) (1.0 - std::exp (-(double) Voice::maxChunk / (expressionGlideSeconds * sampleRate)));
    // The per-sample form, used for pressure, which is applied inside each chunk.
    expressionSampleCoefficient = (float) (1.0 - std::exp (-1.0 / (expressionGlideSeconds * sampleRate)));
}

void VorlaneEngine::setMpeEnabled (bool shouldBeEnabled) noexcept
{
    mpe.setEnabled (shouldBeEnabled);
}

void VorlaneEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.clear();

    noteCounter = 0;
    pitchBend = 0.0f;
    mpe.resetChannels();
    levelNormaliser = 1.0f;
    saturator.reset();
    // The output gain rests at unity, and the four tone macros rest at 0.5.
    outputGain.reset (1.0f);

    for (auto* ramp : { &brightness, &air, &dynamics, &tension })
        ramp->reset (0.5f);
}

void VorlaneEngine::setSmoothedTargets (float newOutputGain, float newBrightness, float newAir, float newDynamics,
                                        float newTension) noexcept
{
    // The ramps move to these targets over the lengths set in prepare.
    outputGain.setTarget (newOutputGain);
    brightness.setTarget (newBrightness);
    air.setTarget (newAir);
    dynamics.setTarget (newDynamics);
    tension.setTarget (newTension);
}

int VorlaneEngine::getNumActiveVoices() const noexcept
{
    int count = 0;

    for (const auto& voice : voices)
        count += voice.active ? 1 : 0;

    return count;
}

//==============================================================================
void VorlaneEngine::handleMidiMessage (const juce::MidiMessage& message, const VorlaneEngineParameters& record) noexcept
{
    handleMidiMessage (message.getRawData(), message.getRawDataSize(), record);
}

void VorlaneEngine::handleMidiMessage (const uint8_t* data, int numBytes, const VorlaneEngineParameters& record) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const auto status = data[0];
    // Data bytes without a status (running status) and system messages are ignored.
    if (status < 0x80 || status >= 0xf0)
        return;

    const auto type = status & 0xf0;
    // Channels are numbered 1 to 16, as the MPE zone input expects.
    const auto channel = (status & 0x0f) + 1;
    // Data bytes are masked to seven bits, and a missing byte reads as 0.
    const int data1 = numBytes > 1 ? data[1] & 0x7f : 0;
    const int data2 = numBytes > 2 ? data[2] & 0x7f : 0;

    // RPN 6 and RPN 0 configure the zone, whether MPE is on or not.
    if (type == 0xb0 && numBytes >= 3)
        mpe.processController (channel, data1, data2);

    // Channel pressure needs two bytes, the rest three. Expression the MPE handler consumes skips
    // the switch below; notes and other controllers return false and fall through to the ordinary
    // handling.
    if (mpe.isEnabled() && numBytes >= (type == 0xd0 ? 2 : 3) && handleMpeExpression (type, channel, data1, data2))
        return;

    switch (type)
    {
        case 0x90:
            if (numBytes < 3)
                return;
            // A note-on with velocity 0 counts as a note-off.
            if (data2 > 0)
                noteOn (data1, channel, (float) data2 / 127.0f, record);
            else
                noteOff (data1, channel);
            break;

        case 0x80:
            if (numBytes >= 2)
                noteOff (data1, channel);
            break;

        case 0xb0:
            if (numBytes >= 3)
                handleController (data1, data2);
            break;

        case 0xe0:
            if (numBytes >= 3)
            {
                // For example, a 14-bit value of 12288 gives 0.5 and so one semitone up.
                const auto bend = normalisedBend (data1, data2) * maxPitchBendSemitones;
                pitchBend = clampTo (bend, -maxPitchBendSemitones, maxPitchBendSemitones);
            }
            break;

        default:
            break;
    }
}

bool VorlaneEngine::handleMpeExpression (int type, int channel, int data1, int data2) noexcept
{
    // Here the master channel's bend replaces the global bend, the one the switch in
    // handleMidiMessage sets when MPE is off.
    if (type == 0xe0 && mpe.isMasterChannel (channel))
    {
        // The master channel's bend moves every note, over the master range.
        const auto range = mpe.getMasterBendRange();
        pitchBend = clampTo (normalisedBend (data1, data2) * range, -range, range);
        return true;
    }

    // Channels outside the zone are handled as without MPE.
    if (! mpe.isMemberChannel (channel))
        return false;

    // The channel's stored values let a later first note on this channel start from what arrived
    // before it (see noteOn).
    auto& values = mpe.channelValues (channel);
    // Only held keys follow; a released note keeps the expression it had when its key went up.
    const auto setHeldNotes = [&] (auto&& set)
    {
        for (auto& voice : voices)
            if (voice.active && voice.keyDown && voice.channel == channel)
                set (voice.expression);
    };

    switch (type)
    {
        case 0xe0:
            values.bend = normalisedBend (data1, data2) * mpe.getPerNoteBendRange();
            setHeldNotes ([&] (NoteExpression& e) { e.setBend (values.bend); });
            return true;

        case 0xd0:
            values.pressure = (float) data1 / 127.0f;
            setHeldNotes ([&] (NoteExpression& e) { e.setPressure (values.pressure); });
            return true;

        // Polyphonic pressure reaches only the matching held note and is not stored in the
        // channel's values.
        case 0xa0:
            // Polyphonic pressure names its note; the channel keeps it for none.
            for (auto& voice : voices)
                if (voice.active && voice.keyDown && voice.channel == channel && voice.note == data1)
                    voice.expression.setPressure ((float) data2 / 127.0f);
            return true;

        case 0xb0:
            // Any other controller returns false, so pedal and all-notes messages on a member
            // channel still reach handleController.
            if (data1 != 74)
                return false;
            // 64 maps to 0 and 127 to +1; 0 would give -64/63 and is clamped to -1, as is 1.
            values.slide = clampTo ((float) (data2 - 64) / 63.0f, -1.0f, 1.0f);
            setHeldNotes ([&] (NoteExpression& e) { e.setSlide (values.slide); });
            return true;

        default:
            return false;
    }
}

// Used to decide where a block must be split: beyond changesVoices, with MPE on, a member
// channel's channel pressure (two bytes), polyphonic pressure, or CC 74 also counts.
bool VorlaneEngine::changesVoicesNow (const uint8_t* data, int numBytes) const noexcept
{
    if (changesVoices (data, numBytes))
        return true;

    if (! mpe.isEnabled() || data == nullptr || numBytes < 2 || data[0] < 0x80 || data[0] >= 0xf0)
        return false;

    const auto type = data[0] & 0xf0;
    const auto channel = (data[0] & 0x0f) + 1;
    return mpe.isMemberChannel (channel)
           && (type == 0xd0 || (numBytes >= 3 && (type == 0xa0 || (type == 0xb0 && (data[1] & 0x7f) == 74))));
}

// Note messages and bends count with any length; among controllers only all sound off, all notes
// off and a pedal release (value 63 or below) count.
bool VorlaneEngine::changesVoices (const uint8_t* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1 || data[0] < 0x80 || data[0] >= 0xf0)
        return false;

    switch (data[0] & 0xf0)
    {
        case 0x80:
        case 0x90:
        case 0xe0:
            return true;

        case 0xb0:
        {
            if (numBytes < 3)
                return false;

            const auto controller = data[1] & 0x7f;
            return controller == 120 || controller == 123 || (controller == 64 && (data[2] & 0x7f) <= 63);
        }

        default:
            return false;
    }
}

int VorlaneEngine::chooseVoice (int cap) const noexcept
{
    // Only the first `cap` voices are ever chosen, so a lower performance mode leaves the higher
    // slots unused.
    for (int i = 0; i < cap; ++i)
        if (! voices[(size_t) i].active)
            return i;

    // Steal: a releasing voice first (the quietest), otherwise the oldest.
    int quietestReleasing = -1;
    for (int i = 0; i < cap; ++i)
    {
        const auto& voice = voices[(size_t) i];
        // Ties on level keep the lowest index, as a strictly lower level is needed to replace the
        // pick.
        if (voice.ampEnvelope.state == VoiceEnvelope::release
            && (quietestReleasing < 0 || voice.ampEnvelope.level < voices[(size_t) quietestReleasing].ampEnvelope.level))
            quietestReleasing = i;
    }

    if (quietestReleasing >= 0)
        return quietestReleasing;

    int oldest = 0;
    // startOrder is compared, so the oldest is the smallest start order, with ties going to the
    // lowest index.
    for (int i = 1; i < cap; ++i)
        if (voices[(size_t) i].startOrder < voices[(size_t) oldest].startOrder)
            oldest = i;

    return oldest;
}

void VorlaneEngine::noteOn (int note, int channel, float velocity, const VorlaneEngineParameters& record) noexcept
{
    // A key the tuning leaves unmapped plays nothing.
    if (! tuning->isMapped (note))
        return;

    // Modes 0 to 3 select caps of 24, 20, 16 or 12 voices.
    const auto mode = clampTo (record.performanceMode, 0, 3);
    const auto cap = clampTo (performanceVoiceCaps[mode], 1, numVoices);
    auto& voice = voices[(size_t) chooseVoice (cap)];

    // A note joining another one held on its member channel starts neutral;
    // a channel's first note starts from what the channel holds.
    auto startsFromChannel = mpe.isMemberChannel (channel);
    // The voice being reused is skipped, so stealing a voice on the same channel does not count as
    // another held note.
    for (const auto& other : voices)
        if (startsFromChannel && &other != &voice && other.active && other.keyDown && other.channel == channel)
            startsFromChannel = false;

    // Incremented before startNote, so each note gets a larger order than every note before it.
    ++noteCounter;
    // Read before startNote so that a stolen voice is still known as stolen.
    const auto stolen = voice.active;

    voice.startNote (note, channel, velocity, noteCounter, record);
    voice.baseFrequency = tuning->getFrequency (note);

    // What arrived on the channel since its last note ended, or neutral.
    if (startsFromChannel)
        voice.expression.snapTo (mpe.channelValues (channel));

    // A stolen voice keeps adding its last output sample and fades it out over stealFadeLength
    // samples in renderRange, so the cut does not click.
    voice.stealFadeCount = stolen ? Voice::stealFadeLength : 0;
    for (int c = 0; c < 2; ++c)
        voice.stealFadeValue[c] = stolen ? voice.lastOutput[c] : 0.0f;

    // Seat values from the generator, in a fixed order.
    voice.tremoloPhase = (double) Voice::drawUniform (random);
    voice.motionPhase = (double) Voice::drawUniform (random);

    const auto cohesion = clamp01 (record.ensembleCohesion);
    // At cohesion 0.72 the scale is 1.0; at 1 it is 0.944; at 0 it would be 1.144, clamped to
    // 1.08.
    const auto cohesionScale = clampTo (1.0f + (0.72f - cohesion) * 0.2f, 0.78f, 1.08f);
    // Divergence is clamped to 0..1 and then curved, so 0.5 gives about 0.566.
    const auto divergence = record.ensemblePhaseDivergence < 0.0f ? 0.0f
                                                                  : std::pow (std::min (record.ensemblePhaseDivergence, 1.0f), 0.82f);
    const auto spreadAmount = clamp01 (cohesionScale * divergence);

    for (size_t i = 0; i < (size_t) Voice::maxPlayers; ++i)
    {
        const auto r1 = Voice::drawUniform (random);
        const auto r2 = Voice::drawUniform (random);
        const auto r3 = Voice::drawUniform (random);
        // The seat runs from -1 for the first player to +1 for the eighth, in steps of 2/7.
        const auto seat = ((float) i - 3.5f) / 3.5f;

        auto& players = voice.players;
        // With no spread every player starts at phase 0.5; with full spread the phase is r1. For
        // spread 0.5 and r1 = 0.2 it is 0.25 + 0.1 = 0.35.
        players.phase[i] = (double) frac ((1.0f - spreadAmount) * 0.5f + r1 * spreadAmount);
        // Detune is spread by seat up to ±9, plus a random ±1.7.
        players.seatDetune[i] = seat * 9.0f + (2.0f * r2 - 1.0f) * 1.7f;
        // Pan runs from 0.07 to 0.93 by seat; the level is random between 0.88 and 1.10.
        players.seatPan[i] = clamp01 (seat * 0.43f + 0.5f);
        players.panTarget[i] = players.seatPan[i];
        players.seatLevel[i] = 0.88f + r3 * 0.22f;
    }

    // The rest waits for the voice's first sample: a note stolen again before
    // it sounds costs nothing more, and a flood of notes stays cheap.
    voice.setUpPending = true;
}

void VorlaneEngine::noteOff (int note, int channel) noexcept
{
    // Every voice matching note and channel is released, duplicates included.
    for (auto& voice : voices)
    {
        if (voice.active && voice.note == note && voice.channel == channel)
        {
            voice.keyDown = false;
            voice.beginRelease();
        }
    }

    // When a member channel's last held key goes up, the channel's stored expression is reset.
    if (mpe.isMemberChannel (channel))
    {
        for (const auto& voice : voices)
            if (voice.active && voice.keyDown && voice.channel == channel)
                return;

        mpe.resetChannel (channel);
    }
}

void VorlaneEngine::handleController (int controller, int value) noexcept
{
    switch (controller)
    {
        case 120: // all sound off
            // All sound off silences at once; all notes off below releases through the envelopes.
            for (auto& voice : voices)
                voice.clear();
            mpe.resetChannels();
            break;

        case 123: // all notes off
            mpe.resetChannels();
            for (auto& voice : voices)
            {
                if (voice.active)
                {
                    voice.keyDown = false;
                    voice.beginRelease();
                }
            }
            break;

        case 64: // sustain pedal: lifting it releases keys already up
            // Values of 63 or below are pedal up.
            if (value <= 63)
                for (auto& voice : voices)
                    if (voice.active && ! voice.keyDown)
                        voice.beginRelease();
            break;

        default:
            break;
    }
}

void VorlaneEngine::updateVoiceForBlock (Voice& voice, const VorlaneEngineParameters& record) noexcept
{
    // The total bend is the global bend plus the note's own bend, both in semitones.
    voice.updateForBlock (record, sampleRate, pitchBend + voice.expression.getBend());
}

void VorlaneEngine::glideExpression (const VorlaneEngineParameters& record) noexcept
{
    // Voices with settled expression, and inaudible ones, keep the coefficients set for the block.
    for (auto& voice : voices)
        if (voice.active && ! voice.inaudible && voice.expression.isMoving()
            && voice.expression.advanceChunk (expressionChunkCoefficient))
            updateVoiceForBlock (voice, record);
}

//==============================================================================
bool VorlaneEngine::restsInSilence() const noexcept
{
    for (const auto& voice : voices)
        if (voice.active)
            return false;

    // With no active voice, silence still renders differently until the saturator's state has died
    // out.
    return saturator.isAtRest();
}

float VorlaneEngine::nextLevelNormaliser (float target) const noexcept
{
    // A louder target (a lower value) is followed fast, and a return toward 1 slowly.
    const auto coefficient = target < levelNormaliser ? normaliserFalling : normaliserRising;
    return levelNormaliser + (target - levelNormaliser) * coefficient;
}

void VorlaneEngine::skipSilence (int numSamples) noexcept
{
    // What the master stage would have done with silence: its ramps move on,
    // and the level normaliser rises toward 1 until a step no longer moves it.
    for (auto* ramp : { &outputGain, &brightness, &air, &dynamics, &tension })
        ramp->skip (numSamples);

    // The loop stops once a step no longer changes the float, so after it settles a long silence
    // costs nothing here.
    for (int s = 0; s < numSamples; ++s)
    {
        const auto next = nextLevelNormaliser (1.0f);
        if (next == levelNormaliser)
            break;
        levelNormaliser = next;
    }
}

void VorlaneEngine::renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                 const VorlaneEngineParameters& record) noexcept
{
    if (numSamples <= 0 || buffer.getNumChannels() < 1)
        return;

    // The range is cut at the buffer's end.
    numSamples = std::min (numSamples, buffer.getNumSamples() - startSample);
    if (numSamples <= 0 || startSample < 0)
        return;

    // Exact silence is added to the buffer as no change, so only the state moves on.
    if (restsInSilence())
    {
        skipSilence (numSamples);
        return;
    }

    for (auto& voice : voices)
    {
        if (! voice.active || voice.inaudible)
            continue;

        // The first chunk's glide step is taken here; later chunks take theirs in glideExpression.
        if (voice.expression.isMoving())
            voice.expression.advanceChunk (expressionChunkCoefficient);

        // The deferred setup of a new note: the player hashes, the coefficients, and the retrigger
        // accent applied to transientGain once.
        if (voice.setUpPending)
        {
            voice.computePlayerHashes();
            updateVoiceForBlock (voice, record);
            voice.transientGain *= voice.retriggerAccent;
            voice.setUpPending = false;
        }
        else
        {
            updateVoiceForBlock (voice, record);
        }
    }

    auto* left = buffer.getWritePointer (0, startSample);
    // One output channel means mono: the two sides are averaged into the left channel.
    auto* right = (numChannels == 2 && buffer.getNumChannels() > 1) ? buffer.getWritePointer (1, startSample) : nullptr;

    // One voice at a time over a chunk keeps each voice's state in the cache.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += Voice::maxChunk)
    {
        const auto count = std::min (Voice::maxChunk, numSamples - chunkStart);
        // How many samples each voice sounds in this chunk; 0 is silent or inactive.
        int sounding[numVoices] {};

        // The first chunk already has coefficients from the block update above.
        if (chunkStart > 0)
            glideExpression (record);

        for (size_t v = 0; v < voices.size(); ++v)
            if (voices[v].active)
                sounding[v] = voices[v].beginChunk (count);

        // The noise is drawn first, in the order a sample-by-sample loop over
        // the voices would draw it (inaudible voices keep their draws).
        size_t noisyVoices[numVoices];
        size_t numNoisyVoices = 0;
        for (size_t v = 0; v < voices.size(); ++v)
            if (sounding[v] > 0 && voices[v].drawsNoise())
                noisyVoices[numNoisyVoices++] = v;

        // Sample by sample across the voices. Inaudible voices still draw, so the stream is the
        // same whether or not endInaudibleVoices ends them.
        for (int s = 0; s < count; ++s)
            for (size_t n = 0; n < numNoisyVoices; ++n)
                if (s < sounding[noisyVoices[n]])
                    noiseWhite[noisyVoices[n]][(size_t) s] = Voice::drawUniform (random);

        // From here on an inaudible voice no longer counts as sounding.
        for (size_t v = 0; v < voices.size(); ++v)
        {
            // These voices only spent their noise draws; they are cleared when their envelope ends
            // in this chunk.
            if (voices[v].inaudible)
            {
                if (voices[v].endsInChunk)
                    voices[v].clear();
                sounding[v] = 0;
            }
        }

        // Each voice up to its filters, then the filters of eight voices at a
        // time side by side, then each voice's level.
        VoiceFilterLanes::Voice filterLanes[VoiceFilterLanes::lanes];
        int numFilterLanes = 0;

        for (size_t v = 0; v < voices.size(); ++v)
        {
            if (sounding[v] <= 0)
                continue;

            auto& voice = voices[v];
            voice.renderChunkSource (sineTable, sounding[v], voice.drawsNoise() ? noiseWhite[v].data() : nullptr);
            filterLanes[numFilterLanes++] = voice.filterLane (sounding[v]);

            if (numFilterLanes == VoiceFilterLanes::lanes)
            {
                VoiceFilterLanes::process (filterLanes, numFilterLanes);
                numFilterLanes = 0;
            }
        }

        // Processes the voices left over from the last full batch of eight.
        VoiceFilterLanes::process (filterLanes, numFilterLanes);

        for (size_t v = 0; v < voices.size(); ++v)
        {
            auto& voice = voices[v];
            if (sounding[v] > 0)
            {
                voice.finishChunk (sounding[v]);
                // Pressure is applied per sample, after the voice's level is applied.
                voice.expression.applyPressure (voice.chunkLeft, voice.chunkRight, sounding[v], expressionSampleCoefficient);

                // A stolen voice fades out what it was playing over 64 samples.
                for (int s = 0; s < sounding[v] && voice.stealFadeCount > 0; ++s)
                {
                    // For example, with a fade length of 64 the first sample adds the whole held
                    // value, the next 63/64, down to 1/64; a fade can run across chunks.
                    const auto fade = (float) voice.stealFadeCount / (float) Voice::stealFadeLength;
                    voice.chunkLeft[s] += voice.stealFadeValue[0] * fade;
                    voice.chunkRight[s] += voice.stealFadeValue[1] * fade;
                    --voice.stealFadeCount;
                }

                // Kept for a fade if this voice is stolen later.
                voice.lastOutput[0] = voice.chunkLeft[sounding[v] - 1];
                voice.lastOutput[1] = voice.chunkRight[sounding[v] - 1];
            }

            // A voice marked inaudible here stays active but skips updates and source rendering,
            // and is cleared once its envelope ends in some chunk.
            if (voice.active && voice.endsInChunk)
                voice.clear();
            else if (endInaudibleVoices && sounding[v] > 0 && voice.fellInaudible (sounding[v]))
                voice.inaudible = true;
        }

        // The voices that sound in this chunk, in voice order.
        size_t soundingVoices[numVoices];
        size_t numSoundingVoices = 0;
        for (size_t v = 0; v < voices.size(); ++v)
            if (sounding[v] > 0)
                soundingVoices[numSoundingVoices++] = v;

        // The master stage: the level normaliser and the smoothed values
        // sample by sample, then the saturation over the chunk.
        static_assert (Voice::maxChunk <= OversampledSaturator::maxBlock);
        float saturatedLeft[Voice::maxChunk], saturatedRight[Voice::maxChunk], outputGains[Voice::maxChunk];

        for (int s = 0; s < count; ++s)
        {
            float sumLeft = 0.0f, sumRight = 0.0f, power = 0.0f;

            for (size_t n = 0; n < numSoundingVoices; ++n)
            {
                const auto v = soundingVoices[n];
                if (s >= sounding[v])
                    continue;

                const auto& voice = voices[v];
                sumLeft += voice.chunkLeft[s];
                sumRight += voice.chunkRight[s];
                power += voice.chunkAmpLevel[s] * voice.chunkAmpLevel[s];
            }

            // A voice gone non-finite is dropped rather than passed to the host:
            // one test per sample, the search only when it fails.
            if (! std::isfinite (sumLeft + sumRight + power))
            {
                for (size_t n = 0; n < numSoundingVoices; ++n)
                {
                    const auto v = soundingVoices[n];
                    auto& voice = voices[v];
                    if (s < sounding[v] && ! std::isfinite (voice.chunkLeft[s] + voice.chunkRight[s] + voice.chunkAmpLevel[s]))
                    {
                        voice.clear();
                        sounding[v] = s;
                    }
                }

                sumLeft = sumRight = power = 0.0f;
            }

            // Power is the sum of squared amplitude levels. With five voices at level 1, power is
            // 5 and the target is 1 / sqrt(3.8), about 0.513; at power 1 or below it is 1.
            const auto normaliserTarget = power > 1.0f ? 1.0f / std::sqrt (1.0f + 0.7f * (power - 1.0f)) : 1.0f;
            levelNormaliser = nextLevelNormaliser (normaliserTarget);

            const auto gain = outputGain.advance();
            const auto brightnessNow = brightness.advance();
            const auto airNow = air.advance();
            const auto dynamicsNow = dynamics.advance();
            const auto tensionNow = tension.advance();

            // With every macro at 0.5 and the normaliser at 1, the master level is 0.84 × 0.9475,
            // about 0.796.
            const auto master = levelNormaliser * (0.58f + 0.52f * dynamicsNow)
                                * (0.9f + 0.07f * brightnessNow + 0.05f * airNow - 0.025f * tensionNow);
            const auto drive = saturationDrive * master;
            saturatedLeft[s] = drive * sumLeft;
            saturatedRight[s] = drive * sumRight;
            // The output gain and the make-up are applied after saturation, so the output gain
            // does not change how hard the signal is driven.
            outputGains[s] = saturationMakeUp * gain;
        }

        // Each channel has its own saturator state, selected by the last argument.
        saturator.process (saturatedLeft, count, 0);
        saturator.process (saturatedRight, count, 1);

        for (int s = 0; s < count; ++s)
        {
            const auto sample = chunkStart + s;
            const auto outLeft = saturatedLeft[s] * outputGains[s];
            const auto outRight = saturatedRight[s] * outputGains[s];

            // The result is added to what the buffer already holds.
            if (right != nullptr)
            {
                left[sample] += outLeft;
                right[sample] += outRight;
            }
            else
            {
                left[sample] += (outLeft + outRight) * 0.5f;
            }
        }
    }
}
