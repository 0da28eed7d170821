#pragma once

#include "VorlaneModulationParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// The block-rate modulation sources: three LFOs, two smoothed random
// generators and four global motion envelopes driven by the held notes and
// the sustain pedal. The sources advance per sample, splitting the block at
// MIDI events; the matrix reads their values after the block's last sample.
class VorlaneModulationEngine
{
public:
    static constexpr int numLfos = 3;
    static constexpr int numRandoms = 2;
    static constexpr int numEnvelopes = 4;

    enum Stage
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    struct Outputs
    {
        std::array<float, numLfos> lfoValues {};          // -1..1
        std::array<float, numLfos> lfoPhases {};          // running phase, for display
        std::array<float, numRandoms> randomValues {};    // -1..1
        std::array<float, numEnvelopes> envelopeValues {};   // 0..1
        std::array<int, numEnvelopes> envelopeStages {};
        std::array<float, numEnvelopes> envelopeProgress {};  // 0..1, for display
    };

    VorlaneModulationEngine() noexcept;

    // Sets the rate (at least 1 Hz) and clears every running state.
    void prepare (double sampleRate) noexcept;

    // Clears every running state and reseeds the random sources; the rate stays.
    void reset() noexcept;

    // Runs all sources over `numSamples` samples; MIDI splits the run.
    void processBlock (int numSamples, const VorlaneModulationParameters& settings, const juce::MidiBuffer& midi) noexcept;

    const Outputs& getOutputs() const noexcept { return outputs; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getHeldNoteCount() const noexcept { return heldNoteCount; }
    bool isSustainPedalDown() const noexcept { return sustainPedal; }

    // The xorshift step of the random sources and the value a state stands for.
    static uint32_t nextRandomState (uint32_t state) noexcept;
    static float randomTarget (uint32_t state) noexcept;

    // sin(2π·x) for x in 0..1, rounded to float: the float nearest the sine
    // but for values within about 1e-16 of halfway between two floats, where
    // it may be the neighbour.
    static float sineOfCycles (float x) noexcept;

private:
    struct LfoState
    {
        double phase = 0.0;
        float smoothed = 0.0f;
    };

    struct RandomState
    {
        double phase = 0.0;
        float smoothed = 0.0f;
        float target = 0.0f;
        uint32_t generator = 1;
    };

    // Levels and steps in double: a 30 s attack at 192 kHz adds 1.7e-7 per
    // sample, below what a float near 1 can hold.
    struct MotionEnvelopeState
    {
        double level = 0.0;
        float velocity = 1.0f;
        double releaseStartLevel = 0.0;
        int stage = idle;
    };

    // Per-block coefficients of each source.
    struct LfoBlock
    {
        bool active = false;
        double increment = 0.0;
        float phaseOffset = 0.0f, depth = 0.0f, bend = 0.5f, bias = 0.5f, smoothing = 1.0f;
        int shape = 0;
    };

    struct RandomBlock
    {
        bool active = false;
        double increment = 0.0;
        float depth = 0.0f, biasOffset = 0.0f, smoothing = 1.0f;
    };

    struct EnvelopeBlock
    {
        bool active = false;
        float sustain = 0.0f;
        double attackIncrement = 0.0, decayDecrement = 0.0, releaseMultiplier = 0.0;
        float curve = 0.5f, velocityAmount = 0.0f;
    };

    void setUpBlock (const VorlaneModulationParameters& settings) noexcept;
    void handleEvent (const uint8_t* data, int numBytes) noexcept;
    void runSamples (int numSamples) noexcept;
    void runLfo (size_t index, int numSamples) noexcept;
    void runRandom (size_t index, int numSamples) noexcept;
    void runEnvelope (size_t index, int numSamples) noexcept;
    void releaseEnvelopes() noexcept;
    void silenceEnvelope (int index) noexcept;
    void publishEnvelopes() noexcept;

    double sampleRate = 44100.0;
    std::array<LfoState, numLfos> lfos {};
    std::array<RandomState, numRandoms> randoms {};
    std::array<MotionEnvelopeState, numEnvelopes> envelopes {};
    std::array<bool, 128> heldNotes {};
    int heldNoteCount = 0;
    bool sustainPedal = false;
    Outputs outputs;

    std::array<LfoBlock, numLfos> lfoBlock {};
    std::array<RandomBlock, numRandoms> randomBlock {};
    std::array<EnvelopeBlock, numEnvelopes> envelopeBlock {};
};
