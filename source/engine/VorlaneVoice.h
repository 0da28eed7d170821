#pragma once

#include "DcBlocker.h"
#include "NoteExpression.h"
#include "PlayerBank.h"
#include "SineTable.h"
#include "VoiceEnvelope.h"
#include "VoiceFilterLanes.h"
#include "VoiceFilters.h"
#include "VorlaneEngineParameters.h"

#include <array>
#include <cstdint>

namespace juce
{
class Random;
}

// One voice of the engine: an ensemble of up to eight additive players with
// their envelopes, modulators, noise layer, tone lowpass and two configurable
// filters. The engine owns a fixed pool of them and drives their lifetime;
// updateForBlock turns the block's record into coefficients, and the voice
// renders a chunk of up to 32 samples at a time from them.
class VorlaneVoice
{
public:
    static constexpr int maxPlayers = 8;
    static constexpr int stealFadeLength = 64;

    VorlaneVoice() noexcept;

    //==========================================================================
    // Lifetime, driven by the engine.

    // Back to idle: the slot is free for the next note-on.
    void clear() noexcept;

    // The per-note reset of a note-on (state only; the engine draws the
    // seat values and hashes and then calls updateForBlock).
    void startNote (int noteNumber, int midiChannel, float noteVelocity, uint64_t order,
                    const VorlaneEngineParameters& record) noexcept;

    // Note-off, all-notes-off and pedal release.
    void beginRelease() noexcept;

    // The engine's uniform draw: the generator's next 32 bits as a fraction,
    // at most 0.9999999. Seat values at note-on and the noise layer use it.
    static float drawUniform (juce::Random& random) noexcept;

    // Fills the six per-player hash values from the note and start order.
    void computePlayerHashes() noexcept;

    // Recomputes every block coefficient from the record.
    void updateForBlock (const VorlaneEngineParameters& record, double sampleRate, float pitchBendSemitones) noexcept;

    // Chunks, driven by the engine: beginChunk runs the amplitude envelope
    // over up to `count` samples and returns how many of them the voice
    // sounds (fewer when its release ends: endsInChunk); renderChunk then
    // renders those, drawing on one white-noise value per sample when
    // drawsNoise(). The voice's output, without the steal fade, and its
    // amplitude levels go to chunkLeft, chunkRight and chunkAmpLevel.
    static constexpr int maxChunk = PlayerBank::maxChunk;
    int beginChunk (int count) noexcept;
    bool drawsNoise() const noexcept { return bowNoiseAmount > 1.0e-6f || breathPower > 1.0e-6f; }
    void renderChunk (const SineTable& sine, int count, const float* noiseWhite) noexcept;

    // renderChunk in three steps, so that the engine can run the filters of
    // several voices side by side: everything up to the filters (into
    // chunkLeft and chunkRight), the filter stage's lane, then the level.
    void renderChunkSource (const SineTable& sine, int count, const float* noiseWhite) noexcept;
    VoiceFilterLanes::Voice filterLane (int count) noexcept;
    void finishChunk (int count) noexcept;

    bool endsInChunk = false;

    // After the chunk's output is complete (steal fade included): whether a
    // releasing voice has fallen inaudible for good. Its output must be below
    // inaudibleLevel, and so must its amplitude level, which only falls in a
    // release, times the most output per level the note has shown.
    static constexpr float inaudibleLevel = 1.0e-6f;  // -120 dB of full scale
    bool fellInaudible (int count) noexcept;

    // An inaudible voice renders nothing more. It keeps its slot, its release
    // clock and its place in the noise draws until its release ends, so that
    // voice allocation, stealing and every other voice's noise stay exactly
    // as if it still played.
    bool inaudible = false;

    alignas (32) float chunkLeft[maxChunk] {};
    alignas (32) float chunkRight[maxChunk] {};
    float chunkAmpLevel[maxChunk] {};

    //==========================================================================
    // Note and lifetime state.
    bool active = false;
    bool keyDown = false;
    bool setUpPending = false;  // started; hashes and coefficients wait for its first sample
    int note = -1;
    float baseFrequency = 0.0f;  // Hz, from the tuning at note-on; pitch bend and detunes act on it
    int channel = 1;
    uint64_t startOrder = 0;
    float velocity = 0.0f;
    VoiceEnvelope ampEnvelope;
    float ampLevel = 0.0f;
    float transientGain = 0.0f;
    VoiceEnvelope gestureEnvelope;
    VoiceEnvelope bodyEnvelope;
    VoiceEnvelope spectralEnvelope;
    VoiceEnvelope filterEnvelope;
    uint64_t samplesSinceStart = 0;
    uint64_t samplesSinceRelease = 0;
    float lastOutput[2] {};
    float stealFadeValue[2] {};
    int stealFadeCount = 0;
    float loudestOutputPerLevel = 0.0f;  // the note's peak output over its amplitude level, so far
    // The note's own bend, pressure and slide (MPE); neutral without it.
    NoteExpression expression;
    // Phases accumulate in double, so that slow rates keep their speed at high sample rates.
    double tremoloPhase = 0.0;
    double motionPhase = 0.0;

    // The players: per-player values, phases and the partial rows, as lanes.
    PlayerBank players;

    // Amplitude envelope curve.
    float ampCurve = 0.5f;

    // Per-player-count tables, indexed by the number of sounding players.
    struct SwaySums
    {
        float cosines = 0.0f, sines = 0.0f;  // of 2π·0.127·i over the first n players
        float depthScale = 1.0f;             // 1/n, for the mean
    };
    static const std::array<SwaySums, maxPlayers + 1> swaySums;
    std::array<float, maxPlayers + 1> centringOffset {};
    std::array<float, maxPlayers + 1> leftNormaliser {};
    std::array<float, maxPlayers + 1> rightNormaliser {};

    //==========================================================================
    // Block coefficients (read-only outside updateForBlock; public for tests).
    int gestureIndex = 0;
    int fieldIndex = 0;
    int coreIndex = 3;
    int playerCount = 1;
    int soundingPlayers = 0;  // players in the last sample (fewer late in a release)
    float pitchBend = 0.0f;
    float retriggerAccent = 1.0f;
    float voiceGain = 0.0f;
    float detuneScale = 0.0f;
    float motionDepth = 0.0f;
    float motionIncrement = 0.0f;
    float tremoloIncrement = 0.0f;
    float tremoloDepth = 0.0f;
    float transientDecay = 0.0f;
    float toneCutoffHz = 0.0f;
    float registerGain = 1.0f;
    float subOctaveGain = 0.0f;
    float upperOctaveGain = 0.0f;
    float bowNoiseAmount = 0.0f;
    float bowPartialAmount = 0.0f;
    float brightnessPartialGain = 0.0f;
    float airPartialGain = 0.0f;
    float smoothingCoefficient = 0.0f;

    // Smoothed values and whether they have been snapped since the note-on.
    struct Smoothed
    {
        float wood = 0.0f, glass = 0.0f, metal = 0.0f, crystal = 0.0f;
        float grain = 0.0f, edge = 0.5f;
        float secondPartial = 0.0f, thirdPartial = 0.0f;
        float toneCoefficient = 1.0f;
    };
    Smoothed smoothed;
    Smoothed smoothedTarget;
    bool smoothingInitialised = false;

    //==========================================================================
    // The filter section.
    VoiceFilters filters;

    // The DC blocker after the players' drive, in from the drive's first block in a note.
    DcBlocker playerDriveDc[2];
    bool playerDriveDcEngaged = false;
    DcBlocker::Coefficients dcBlockerCoefficients;

    // Noise layer and tone lowpass states (they persist for the voice's life).
    float noiseFast = 0.0f;
    float noiseSlow = 0.0f;
    float toneState[2] {};

private:
    struct EnvelopeModulator
    {
        bool active = false;
        float depth = 0.0f;  // amount · velocity factor · 0.76
    };

    struct PlayerPartials
    {
        float secondRatio = 2.0f;
        float thirdRatio = 3.0f;
        float toneVariation = 1.0f;
        float weight = 1.0f;  // near/far weight without the seat level
    };

    void updateEnsembleAndPartials (const VorlaneEngineParameters& record, float sr) noexcept;
    void updatePanLayout (const VorlaneEngineParameters& record) noexcept;
    void updateEnvelopes (const VorlaneEngineParameters& record, double sampleRate) noexcept;

    // The rows of the partial bank, each with a gain that follows the sample's
    // modulators; the air row has two sines.
    enum PartialGain
    {
        fundamentalRow, secondRow, thirdRow, subOctaveRow, upperOctaveRow, cavityRow,
        woodRow, glassRow, metalRow, crystalRow, shimmerRow, frostRow, brightnessRow,
        airRow, bowRow, scrapeRow, grainRow, transientRow, numPartialGains
    };

    // The players' row slots: one per gain, and the air row's second sine.
    static constexpr int airHighSlot = numPartialGains;
    static_assert (airHighSlot + 1 == PlayerBank::maxRows);
    static_assert (maxChunk <= VoiceFilterLanes::maxSamples);

    void buildPartialBanks() noexcept;
    static bool envelopeModulatorMoves (const EnvelopeModulator& modulator, const VoiceEnvelope& envelope) noexcept;
    bool smoothedValuesSettled() const noexcept;
    float transientRowGain (float transient, float gestureMod) const noexcept;
    void computePartialGains (float* gains, float gestureMod, float bA, float bB, float pG, float sc, float sc2,
                              float layerNormaliser) const noexcept;

    // The per-sample values of a chunk: the amplitude envelope from
    // beginChunk, then everything the players and the voice's output stage
    // read. Arrays the players read eight at a time are padded with zeros.
    struct ChunkScratch
    {
        alignas (32) float envelope[maxChunk] {};
        bool released[maxChunk] {};
        alignas (32) float rowGains[numPartialGains * maxChunk] {};
        alignas (32) float motionPhaseFloat[maxChunk] {};
        bool motionWrapped[maxChunk] {};
        int soundingPlayers[maxChunk] {};
        alignas (32) float inverseEnvelope[maxChunk] {};
        alignas (32) float panOffset[maxChunk] {};
        alignas (32) float swayMean[maxChunk] {};
        float leftNormaliser[maxChunk] {};
        float rightNormaliser[maxChunk] {};
        float noise[maxChunk] {};
        float gestureModulation[maxChunk] {};
        float breathScale[maxChunk] {};  // the breath noise's scale, before the envelope
        float toneCoefficient[maxChunk] {};
        float gestureLevel[maxChunk] {};
        float bodyLevel[maxChunk] {};
        float spectralLevel[maxChunk] {};
        float transientLevel[maxChunk] {};
        float filterEnvelope[maxChunk] {};
        float filterCutoffOffset[maxChunk] {};
        float tremolo[maxChunk] {};
        float swell[maxChunk] {};
    };
    ChunkScratch scratch;

    // Values derived once per block for the per-sample loop.
    std::array<PlayerPartials, maxPlayers> partials {};
    EnvelopeModulator gestureModulator, bodyModulator, spectralModulator;
    float sampleRateValue = 44100.0f;
    float playerFadeStep = 1.0f;
    float ampCurveExponent = 1.0f;
    float filterEnvelopeCurve = 0.5f;
    float filterEnvelopeCurveExponent = 1.0f;
    VoiceEnvelope::CurveCache ampCurveCache, filterCurveCache;
    float fundamentalGain = 1.0f;
    float layer1 = 1.0f, layer2 = 1.0f, layer3 = 1.0f;
    float inharmonicitySquared = 0.0f;
    float bodyWeightValue = 1.0f;
    float cavityGain = 0.0f;
    float airLayerValue = 1.0f;
    float shimmerGain = 0.0f;
    float frostGain = 0.0f;
    float breathPower = 0.0f;
    float driveGain = 0.0f;
    float driveNormaliser = 1.0f;
    float bowSpeedValue = 0.5f;
    float bowVariation = 0.0f;
    float bowPartialMix = 0.0f;
    float scrapeAmount = 0.0f;
    float scrapeGain = 0.0f;
    float scrapeRatioBase = 10.0f;
    float scrapeOffsetRate = 2.0f;
    float gestureGrainAmount = 0.0f;
    float gestureGrainGain = 0.0f;
    float timingVariation = 0.0f;
    float transientScale = 0.0f;
    float pulseBlend = 0.0f;
    float pulseDrive = 1.0f;
    float pulseNormaliser = 1.0f;
    float swellDepth = 0.0f;
    float noiseFastCoefficient = 0.0f;
    float noiseSlowCoefficient = 0.0f;
    float bowNoiseScale = 0.0f;
    float breathNoiseScale = 0.0f;
    float woodTiltScale = 1.0f;
};
