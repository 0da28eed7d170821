#pragma once

#include "LinearRamp.h"
#include "MpeZoneInput.h"
#include "OversampledSaturator.h"
#include "SineTable.h"
#include "TuningTable.h"
#include "VorlaneEngineParameters.h"
#include "VorlaneVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The polyphonic voice engine: a fixed pool of 24 voices, note handling and
// voice stealing, and the master stage (polyphony normaliser, tone macros,
// output gain and soft saturation, oversampled). It renders into a buffer between MIDI
// events and allocates, locks and frees nothing while doing so.
class VorlaneEngine
{
public:
    using Voice = VorlaneVoice;

    static constexpr int numVoices = 24;
    static constexpr int performanceVoiceCaps[4] = { 24, 20, 16, 12 };

    VorlaneEngine();

    // Fixes the sample rate (at least 8000 Hz) and the channel count (1 or 2)
    // and derives the ramp lengths and normaliser coefficients from the rate.
    void prepare (double sampleRate, int numChannels) noexcept;

    // Silences every voice and puts the smoothed values at rest.
    void reset() noexcept;

    void setRandomSeed (int64_t seed) noexcept { random.setSeed (seed); }

    // The tuning new notes take their base frequency from (the standard one
    // by default). The table must outlive its use; the engine only reads it.
    void setTuning (const TuningTable& table) noexcept { tuning = &table; }
    const TuningTable& getTuning() const noexcept { return *tuning; }

    // New targets for the five smoothed master values (once per block).
    void setSmoothedTargets (float outputGain, float brightness, float air, float dynamics, float tension) noexcept;

    // Applies one raw MIDI message (status byte first).
    void handleMidiMessage (const uint8_t* data, int numBytes, const VorlaneEngineParameters& record) noexcept;

    // Whether a MIDI message can change what the voices play: notes, bends,
    // pedal releases, all sound or notes off. Other messages (the mod wheel,
    // pressure, other controllers) reach the voices only through the
    // parameters, so the host's block need not be cut at them.
    static bool changesVoices (const uint8_t* data, int numBytes) noexcept;
    // changesVoices, and with MPE on also a member channel's pressure and
    // slide, which move that channel's notes.
    bool changesVoicesNow (const uint8_t* data, int numBytes) const noexcept;
    void handleMidiMessage (const juce::MidiMessage& message, const VorlaneEngineParameters& record) noexcept;

    // Renders `numSamples` samples from `startSample` on and adds them to the buffer.
    void renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                      const VorlaneEngineParameters& record) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getNumChannels() const noexcept { return numChannels; }
    float getPitchBend() const noexcept { return pitchBend; }
    uint64_t getNoteCounter() const noexcept { return noteCounter; }
    const LinearRamp& getOutputGain() const noexcept { return outputGain; }
    const LinearRamp& getBrightness() const noexcept { return brightness; }
    const Voice& getVoice (int index) const noexcept { return voices[(size_t) index]; }
    int getNumActiveVoices() const noexcept;
    const SineTable& getSineTable() const noexcept { return sineTable; }

    // MPE on the lower zone: off by default; the MPE Configuration Message
    // (RPN 6 on channel 1) also turns it on or off. On, each member channel's
    // bend, pressure and slide (CC 74) belong to its note; the master channel's
    // bend, controllers and pedal act on every note as without MPE. Off, the
    // engine plays exactly as if it knew nothing of MPE.
    void setMpeEnabled (bool shouldBeEnabled) noexcept;
    bool isMpeEnabled() const noexcept { return mpe.isEnabled(); }
    const MpeZoneInput& getMpeInput() const noexcept { return mpe; }

    // Voices in release end once inaudible (below -120 dB of full scale, for
    // good); off, they run until their release ends. On by default.
    void setEndsInaudibleVoices (bool shouldEnd) noexcept { endInaudibleVoices = shouldEnd; }

private:
    void noteOn (int note, int channel, float velocity, const VorlaneEngineParameters& record) noexcept;
    void noteOff (int note, int channel) noexcept;
    void handleController (int controller, int value) noexcept;
    // A member channel's message with MPE on; false when it is not one.
    bool handleMpeExpression (int type, int channel, int data1, int data2) noexcept;
    void updateVoiceForBlock (Voice& voice, const VorlaneEngineParameters& record) noexcept;
    // Bends and slides glide chunk by chunk: the voices whose expression
    // moved take new coefficients.
    void glideExpression (const VorlaneEngineParameters& record) noexcept;
    int chooseVoice (int cap) const noexcept;

    // No voice sounds and the master stage holds nothing: a range renders
    // exact silence, so it is skipped.
    bool restsInSilence() const noexcept;
    // One step of the level normaliser toward `target`: down fast, up slowly.
    float nextLevelNormaliser (float target) const noexcept;
    void skipSilence (int numSamples) noexcept;

    std::array<Voice, numVoices> voices;
    // Each chunk's white-noise draws, per voice.
    std::array<std::array<float, Voice::maxChunk>, numVoices> noiseWhite {};
    SineTable sineTable;
    juce::Random random;
    double sampleRate = 44100.0;
    int numChannels = 2;
    uint64_t noteCounter = 0;
    float pitchBend = 0.0f;
    float levelNormaliser = 1.0f;
    bool endInaudibleVoices = true;
    float normaliserFalling = 0.0f;
    float normaliserRising = 0.0f;
    MpeZoneInput mpe;
    float expressionChunkCoefficient = 1.0f;   // bend and slide, per chunk
    float expressionSampleCoefficient = 1.0f;  // pressure, per sample
    LinearRamp outputGain, brightness, air, dynamics, tension;
    OversampledSaturator saturator;
    const TuningTable* tuning = &TuningTable::standard();
};
