#pragma once

#include <engine/SineTable.h>
#include <engine/VorlaneEngineParameters.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// A deliberately plain second implementation of the voice engine, used only by
// the tests to check VorlaneEngine sample by sample. It follows the engine's
// formulas one by one, per sample, per player and per partial row, without
// tables of rows, precomputed gain arrays, fast approximations or SIMD, so
// that a shortcut taken in the product engine shows up as a difference.
// It mirrors VorlaneEngine's public calls and shares only the sine table and
// the parameter record with it. It is never shipped.
class ReferenceEngine
{
public:
    static constexpr int numVoices = 24;
    static constexpr int maxPlayers = 8;

    ReferenceEngine();

    void prepare (double newSampleRate, int newNumChannels) noexcept;
    void reset() noexcept;
    void setRandomSeed (int64_t seed) noexcept { random.setSeed (seed); }
    void setSmoothedTargets (float newOutputGain, float newBrightness, float newAir, float newDynamics,
                             float newTension) noexcept;
    void handleMidiMessage (const uint8_t* data, int numBytes, const VorlaneEngineParameters& record) noexcept;
    void renderRange (juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                      const VorlaneEngineParameters& record) noexcept;

private:
    enum EnvelopeState
    {
        envelopeIdle = 0,
        envelopeAttack = 1,
        envelopeDecay = 2,
        envelopeSustain = 3,
        envelopeRelease = 4
    };

    // Levels and steps in double precision; every reader takes the level as a float.
    struct Envelope
    {
        double level = 0.0;
        double attackStep = 0.0;
        double decayStep = 0.0;
        double sustainLevel = 0.0;
        double releaseFactor = 0.0;
        int state = envelopeIdle;
    };

    enum PartialRow
    {
        rowFundamental, rowSecond, rowThird, rowSubOctave, rowUpperOctave, rowCavity, rowWood, rowGlass, rowMetal,
        rowCrystal, rowShimmer, rowFrost, rowBrightness, rowAirLow, rowAirHigh, rowBow, rowScrape, rowGrain,
        rowTransient, numPartialRows
    };

    // Ratio, phase offset and motion-phase offset of every partial row of one player.
    struct PartialRows
    {
        float ratio[numPartialRows] {};
        float offset[numPartialRows] {};
        float motionOffset[numPartialRows] {};
    };

    // Where a sample lies beside the restarts of a row: `behind` one that happened
    // behindDistance samples ago, `ahead` of one due in aheadDistance samples.
    struct RestartTiming
    {
        int cycles = 1;
        bool behind = false, ahead = false;
        double behindDistance = 0.0, aheadDistance = 0.0;
    };

    // The master saturation's halfband filters, at twice the rate.
    struct Allpass
    {
        double x1 = 0.0, y1 = 0.0;
    };

    struct SaturationState
    {
        Allpass upEven[2], upOdd[2], downEven[2], downOdd[2];
        double previousOdd = 0.0;
    };

    // A DC blocker's state: one pole-zero pair at 5 Hz.
    struct DcState
    {
        double input = 0.0, output = 0.0;
    };

    struct LinearRampValue
    {
        float current = 0.0f;
        float target = 0.0f;
        int samplesLeft = 0;
        float step = 0.0f;
        int length = 0;
    };

    struct FilterIntegrators
    {
        float s1 = 0.0f;
        float s2 = 0.0f;
        DcState driveDc;  // the DC blocker after the input drive (first stage only)
        bool driveDcEngaged = false;
    };

    struct Voice
    {
        // Note handling
        bool active = false;
        bool keyDown = false;
        bool firstBlockPending = false;
        int note = -1;
        int channel = 1;
        uint64_t startOrder = 0;
        float velocity = 0.0f;
        float pitchBend = 0.0f;
        uint64_t samplesSinceStart = 0;
        uint64_t samplesSinceRelease = 0;
        float lastOutput[2] {};
        float stealFadeValue[2] {};
        int stealFadeCount = 0;

        // Envelopes
        Envelope ampEnvelope, gestureEnvelope, bodyEnvelope, spectralEnvelope, filterEnvelope;
        float ampLevel = 0.0f;
        float ampCurve = 0.5f;
        float transientGain = 0.0f;
        float transientDecay = 1.0f;

        // Players, fixed at note-on; phases in double precision, with the parity of their cycle
        std::array<double, maxPlayers> playerPhase {};
        std::array<int, maxPlayers> cycleParity {};
        std::array<int, maxPlayers> samplesSinceRestart {}, samplesSinceTwoCycleRestart {};
        std::array<float, maxPlayers> playerFade {};
        std::array<float, maxPlayers> seatDetune {}, seatPan {}, seatLevel {};
        std::array<float, maxPlayers> hashA {}, hashB {}, hashC {}, hashD {}, hashE {}, hashF {};

        // Players, per block
        std::array<float, maxPlayers> phaseIncrement {}, panTarget {};
        std::array<float, maxPlayers + 1> centringOffset {}, leftNormaliser {}, rightNormaliser {};

        // Takes out the DC that the players' drive adds, per channel.
        DcState playerDriveDc[2] {};
        bool playerDriveDcEngaged = false;
        int playerCount = 1;

        // Phasors
        double tremoloPhase = 0.0, motionPhase = 0.0;
        float tremoloIncrement = 0.0f, motionIncrement = 0.0f;

        // Block values read per sample
        float sampleRate = 44100.0f;
        int gestureIndex = 0;
        float timingVariation = 0.0f, bowVariation = 0.0f, toneVariation = 0.0f, resonanceVariation = 0.0f;
        float nearFar = 0.5f, stereoDepth = 0.42f;
        float bowPressure = 0.0f, bowSpeed = 0.0f, contact = 0.0f, friction = 0.0f;
        float attackTransient = 0.0f, swellDepth = 0.0f;
        float pulse = 0.5f, pulseDrive = 1.0f, pulseNormaliser = 1.0f;
        float scrape = 0.0f, gestureEdge = 0.0f, gestureGrain = 0.0f, retriggerAccent = 1.0f;
        float fundamentalShape = 1.0f, tilt = 0.0f, inharmonicity = 0.0f;
        float bodyWeight = 1.0f, cavity = 0.0f;
        float airLayer = 1.0f, shimmer = 0.0f, breath = 0.0f, frost = 0.0f, drive = 0.0f;
        float layer1 = 1.0f, layer2 = 1.0f, layer3 = 1.0f, subOctave = 0.0f, upperOctave = 0.0f;
        float tension = 0.0f;
        float motionDepth = 0.0f, tremoloDepth = 0.0f;
        float brightnessPartial = 0.0f, airPartial = 0.0f, bowNoiseAmount = 0.0f, bowPartialAmount = 0.0f;
        float voiceGain = 0.0f;

        // Motion envelope modulation
        float gestureEnvAmount = 0.0f, bodyEnvAmount = 0.0f, spectralEnvAmount = 0.0f;
        float gestureEnvVelocity = 0.0f, bodyEnvVelocity = 0.0f, spectralEnvVelocity = 0.0f;

        // Smoothed values and their targets
        bool smoothingInitialised = false;
        float smoothingCoefficient = 0.0f;
        float wood = 0.0f, glass = 0.0f, metal = 0.0f, crystal = 0.0f;
        float shapeGrain = 0.0f, shapeEdge = 0.0f, secondGain = 0.0f, thirdGain = 0.0f, toneCoefficient = 0.0f;
        float woodTarget = 0.0f, glassTarget = 0.0f, metalTarget = 0.0f, crystalTarget = 0.0f;
        float shapeGrainTarget = 0.0f, shapeEdgeTarget = 0.0f, secondGainTarget = 0.0f, thirdGainTarget = 0.0f;
        float toneCoefficientTarget = 0.0f;

        // Noise layer and tone filter
        float noiseFast = 0.0f, noiseSlow = 0.0f;
        float toneState[2] {};

        // Filter stage: [filter][channel], first and second stage
        FilterIntegrators firstStage[2][2] {}, secondStage[2][2] {};
        float lowFocusState[2] {}, airState[2] {};
        float enableGain[2] {}, enableTarget[2] {};
        float cutoff[2] { 10000.0f, 6500.0f }, resonance[2] { 0.12f, 0.08f }, filterDrive[2] { 0.05f, 0.0f };
        float balance = 0.35f;
        float cutoffTarget[2] {}, resonanceTarget[2] {}, filterDriveTarget[2] {}, balanceTarget = 0.35f;
        float keyTrack[2] {}, filterEnvAmount[2] {};
        float filterVelocityAmount = 0.0f, filterEnvVelocity = 0.0f, formantShift = 0.0f, airDamping = 0.0f;
        float lowFocus = 0.0f, harmonicTracking = 0.0f, filterStereo = 0.0f, filterMotion = 0.0f;
        float filterEnvCurve = 0.5f, filterSmoothingCoefficient = 0.0f;
        int configurationKey = -1;
        int routing = 0;
        int filterModel[2] {}, filterMode[2] {}, filterSlope[2] {};
    };

    void noteOn (int note, int channel, int velocityByte, const VorlaneEngineParameters& record) noexcept;
    void noteOff (int note, int channel) noexcept;
    void handleController (int controller, int value) noexcept;
    int chooseVoice (int cap) const noexcept;
    float nextDraw() noexcept;

    void updateForBlock (Voice& voice, const VorlaneEngineParameters& record, double rate, float bend) const noexcept;
    void renderVoiceSample (Voice& voice, float& left, float& right) noexcept;
    void runFilterStage (Voice& voice, float filterEnvelopeOutput, float& left, float& right) const noexcept;

    float sinT (float cycles) const noexcept;
    static void partialRows (const Voice& voice, int player, PartialRows& rows) noexcept;
    static float partialRow (const PartialRows& rows, int row, double u, double m, float increment, float motionIncrement,
                             const RestartTiming& restart) noexcept;
    static float blockDc (DcState& state, float input, double rate) noexcept;
    static float saturateOversampled (SaturationState& state, float input) noexcept;

    static void clearVoice (Voice& voice) noexcept;
    static void clearFilterStates (Voice& voice) noexcept;
    static void releaseVoice (Voice& voice) noexcept;
    static bool advanceEnvelope (Envelope& envelope) noexcept;
    static float processFilterStage (float input, FilterIntegrators& first, FilterIntegrators& second, float cutoffHz,
                                     float resonanceAmount, float driveAmount, int model, int mode, int slope,
                                     float rate) noexcept;
    static void setRampTarget (LinearRampValue& ramp, float newTarget) noexcept;
    static void advanceRamp (LinearRampValue& ramp) noexcept;
    static void setRampAtRest (LinearRampValue& ramp, float value) noexcept;

    std::array<Voice, numVoices> voices;
    SineTable sineTable;
    juce::Random random;
    double sampleRate = 44100.0;
    int numChannels = 2;
    uint64_t noteCounter = 0;
    float pitchBend = 0.0f;
    float levelNormaliser = 1.0f;
    float normaliserFalling = 0.0f;
    float normaliserRising = 0.0f;
    LinearRampValue outputGain, brightness, air, dynamics, tension;
    SaturationState masterSaturation[2];
};
