#pragma once

#include <effects/DovikFxParameters.h>

#include <vector>

// A deliberately plain second implementation of the effects chain, used only
// by the tests to hold DovikFxEngine to its formulas sample by sample. Every
// effect is written out per sample and per channel, with its constants in
// place, no shared primitives and no per-effect skipping tricks beyond the
// chain's own rules. It mirrors DovikFxEngine's public calls and shares only
// the parameter record with it. It is never shipped.
//
// Values are floats and the rate a double, as in the chain: a read distance
// that rounds differently by one float step moves a bright signal's
// interpolation by about -90 dB, so the distances are worked out in the same
// precision as the chain (LFO phases in double, read as floats). Filter
// cutoffs and coefficients are worked out in double.
class ReferenceEffects
{
public:
    // Ready at 44100 Hz with blocks of up to 512 samples until prepared.
    ReferenceEffects();

    void prepare (double newSampleRate, int maximumBlockSize);
    void reset();

    // Processes one block in place; `right` null or equal to `left` is a mono bus.
    void process (float* left, float* right, int numSamples, const DovikFxParameters& p);

private:
    struct Pair
    {
        float left = 0.0f, right = 0.0f;
    };

    // A circular line read at fractional distances.
    struct Line
    {
        std::vector<float> samples;
        int write = 0;

        void push (float value);
        float read (double distance) const;
    };

    // The smoothed settings (and, in a second copy, their block targets).
    struct Settings
    {
        float chorusAmount = 0, chorusRate = 0, chorusDepth = 0, chorusWet = 0;
        float ensembleAmount = 0, ensembleRate = 0, ensembleDepth = 0, ensembleSpread = 0, ensembleWet = 0;
        float dimensionAmount = 0, dimensionRate = 0, dimensionDepth = 0, dimensionSpread = 0, dimensionTone = 0,
              dimensionWet = 0;
        float delayTime = 0, delayFeedback = 0, delayWet = 0;
        float reverbAmount = 0, reverbSize = 0, reverbDamp = 0, reverbWet = 0;
        float glassAmount = 0, glassColor = 0, glassMotion = 0, glassWet = 0;
        float glowAmount = 0, glowWarmth = 0, glowBloom = 0, glowWet = 0;
    };

    // The gliding one-pole coefficients.
    struct Coefficients
    {
        float dimensionLow = 0, dimensionTone = 0, delayHighPass = 0, delayLowPass = 0, glassColor = 0, glowWarmth = 0,
              reverbHighPass = 0, reverbLowPass = 0, reverbDamping = 0;
    };

    // What the chain keeps for one effect between blocks.
    struct Ring
    {
        bool active = false;
        float tail = 0.0f;
        float wetTarget = 0.0f;
        float outputPeak = 0.0f;
    };

    float coefficientFor (double cutoffHz) const;
    double milliseconds (float ms) const { return ms * 0.001 * sampleRate; }

    bool runs (const Ring& ring, float smoothedWet) const;
    void setTargets (const DovikFxParameters& p);
    Pair inputFeed (Pair x);
    Pair chorus (Pair s);
    Pair ensemble (Pair s);
    Pair dimension (Pair s);
    void glassAndGlow (Pair s, Pair& y);
    void delay (Pair& y);
    void reverb (Pair& y);
    void endBlock (float inputPeak);

    double sampleRate = 44100.0;
    int maxBlockSize = 512;
    float parameterSmoothing = 0.0f;
    bool parametersPrimed = false;
    bool coefficientsPrimed = false;
    DovikFxParameters parameters;
    Settings smooth, target;
    Coefficients coefficients, smoothCoefficients;
    float inputLowCoefficient = 0.0f, inputMidCoefficient = 0.0f;

    Ring chorusRing, ensembleRing, dimensionRing, glassRing, glowRing, delayRing, reverbRing;

    Line chorusL, chorusR, ensembleL, ensembleR, dimensionLeftFed, dimensionRightFed;
    Line delay1, delay2, glassA, glassB, glowA, glowB, preDelayL, preDelayR;
    Line network[8];
    std::vector<float> monoCopy;

    double chorusPhase = 0.0, ensemblePhaseA = 0.0, ensemblePhaseB = 0.0, dimensionPhaseA = 0.0, dimensionPhaseB = 0.0,
           delayPhase = 0.0, glassPhase = 0.0, reverbPhase = 0.0;

    Pair inputLow, inputMid, chorusFeedback, ensembleOut, dimensionLow, dimensionBand;
    Pair delayHighPass, delayLowPass, glassColorLow, glowWarmLow, glowFeedbackLow, reverbHighPass, reverbLowPass;
    float reverbDampState[8] {};

    // Block values of the delay and reverb types.
    float delayRow[12] {};
    float reverbRow[12] {};
    int delayTypeValue = 0;
    int reverbTypeIndex = 0;
    int reverbLineCount = 8;
    float reverbOutputGain = 0.24f;
};
