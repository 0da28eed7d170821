#pragma once

#include "DovikFxParameters.h"
#include "FractionalDelayLine.h"

#include <array>
#include <cstddef>
#include <vector>

// The stereo effects chain after the voice engine: chorus, ensemble,
// dimension, glass and glow, delay and reverb, then a soft output limiter.
// Settings are smoothed per sample toward per-block targets; an effect that
// is switched off stops receiving input and rings out until its tail has
// decayed. Lines are sized in prepare, so process allocates nothing.
class DovikFxEngine
{
public:
    // Ready at 44100 Hz with blocks of up to 512 samples until prepared.
    DovikFxEngine();

    // Sizes every line for the rate (at least 8000 Hz) and the largest block
    // the host will send, then resets.
    void prepare (double sampleRate, int maximumBlockSize);

    // Clears every line, filter, tail, wet target and smoothed value.
    void reset() noexcept;

    // Processes one block in place. `right` may be null (or equal `left`) for
    // a mono bus; the chain then runs on a copy as its right channel and the
    // single channel receives the average of both sides.
    void process (float* left, float* right, int numSamples, const DovikFxParameters& parameters) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }

    // The order of the seven effects in the chain (glass and glow share a stage).
    enum Effect
    {
        chorus,
        ensemble,
        dimension,
        glass,
        glow,
        delay,
        reverb,
        numEffects
    };

    float getTail (Effect effect) const noexcept { return tails[(std::size_t) effect]; }
    float getWetTarget (Effect effect) const noexcept { return wetTargets[(std::size_t) effect]; }
    float getSmoothedWet (Effect effect) const noexcept;

    // The output limiter: non-finite samples become 0, magnitudes above 0.98
    // bend softly toward 1.2.
    static float limit (float sample) noexcept;

    // Feedback gain of the delay: the feedback scaled and capped by its type.
    static float delayFeedbackGain (int delayType, float feedback) noexcept;

    // Feedback gain of the reverb network, at most 0.935.
    static float reverbFeedbackGain (int reverbType, float amount, float size) noexcept;

    // Length of network line 0..7 of a reverb type at a size, in seconds.
    static float reverbLineSeconds (int reverbType, float size, int line) noexcept;

    // Line indices, in the order they are sized.
    enum Line
    {
        chorusLeft, chorusRight, ensembleLeft, ensembleRight, dimensionLeftFed, dimensionRightFed,
        delayLine1, delayLine2, glassA, glassB, glowA, glowB, preDelayLeft, preDelayRight,
        network0, numLines = network0 + 8
    };

private:
    // The smoothed settings, in this order.
    enum Value
    {
        chorusAmount, chorusRate, chorusDepth, chorusWet,
        ensembleAmount, ensembleRate, ensembleDepth, ensembleSpread, ensembleWet,
        dimensionAmount, dimensionRate, dimensionDepth, dimensionSpread, dimensionTone, dimensionWet,
        delayTime, delayFeedback, delayWet,
        reverbAmount, reverbSize, reverbDamp, reverbWet,
        glassAmount, glassColor, glassMotion, glassWet,
        glowAmount, glowWarmth, glowBloom, glowWet,
        numValues
    };

    // One-pole filter coefficients that glide toward their block values.
    enum Coefficient
    {
        dimensionLowCoefficient, dimensionToneCoefficient, delayHighPassCoefficient, delayLowPassCoefficient,
        glassColorCoefficient, glowWarmthCoefficient, reverbHighPassCoefficient, reverbLowPassCoefficient,
        reverbDampingCoefficient, numCoefficients
    };

    struct Stereo
    {
        float left = 0.0f, right = 0.0f;
    };

    void setUpBlock (const DovikFxParameters& p) noexcept;
    bool chainIsSilent() const noexcept;
    bool runs (Effect effect, Value wet) const noexcept;
    void endBlock (float inputPeak) noexcept;

    Stereo processChorus (Stereo feed) noexcept;
    Stereo processEnsemble (Stereo feed) noexcept;
    Stereo processDimension (Stereo feed) noexcept;
    void processGlassAndGlow (Stereo feed, Stereo& y) noexcept;
    Stereo processDelay (Stereo y) noexcept;
    Stereo processReverb (Stereo y) noexcept;

    double msToSamples (float milliseconds) const noexcept { return milliseconds * 0.001 * sampleRate; }

    double sampleRate = 44100.0;
    int maxBlockSize = 1;
    bool parametersPrimed = false;
    float parameterSmoothing = 0.0f;
    DovikFxParameters parameters;
    std::array<float, numValues> smoothed {};
    std::array<float, numValues> targets {};

    std::array<FractionalDelayLine, numLines> lines;
    std::vector<float> monoScratch;

    std::array<float, numEffects> tails {};
    std::array<float, numEffects> wetTargets {};
    std::array<float, numEffects> outputPeaks {};
    std::array<bool, numEffects> active {};

    // LFO phases, in cycles.
    // LFO phases accumulate in double: at 0.01 Hz and 192 kHz a float phase
    // cannot hold the increment and its speed would wander.
    double chorusPhase = 0.0;
    double ensemblePhaseA = 0.0, ensemblePhaseB = 0.37;
    double dimensionPhaseA = 0.19, dimensionPhaseB = 0.63;
    double delayPhase = 0.0;
    double glassPhase = 0.31;
    double reverbPhase = 0.0;

    // One-pole states.
    Stereo inputLow, inputMid, chorusFeedback, ensembleOutput, dimensionLow, dimensionBand;
    Stereo delayHighPass, delayLowPass, glassColorLow, glowInput, glowFeedback, reverbHighPass, reverbLowPass;
    std::array<float, 8> reverbDamping {};

    std::array<float, numCoefficients> coefficients {};
    std::array<float, numCoefficients> smoothedCoefficients {};
    bool coefficientsPrimed = false;
    float inputLowCoefficient = 0.0f, inputMidCoefficient = 0.0f;

    // Block values of the delay and reverb types.
    std::array<float, 12> delayRow {};   // the delay type's column of the delay table
    std::array<float, 12> reverbRow {};  // the reverb type's column of the reverb table
    bool pingPong = false;
    float delayDrive = 1.0f;
    int reverbLines = 8;
    float reverbOutputGain = 0.24f;
    int reverbTypeIndex = 2;
    bool reverbNetworkModulated = false;
    bool reverbPreDelayModulated = true;
};
