#pragma once

#include "Chorus.h"
#include "Delay.h"
#include "Dimension.h"
#include "DovikFxParameters.h"
#include "Ensemble.h"
#include "GlassGlow.h"
#include "InputFeed.h"
#include "Reverb.h"

#include <vector>

// The stereo effects chain after the voice engine: chorus, ensemble,
// dimension, glass and glow, delay and reverb, then a soft output limiter.
// Each effect smooths its settings per sample toward per-block targets; one
// that is switched off stops receiving input and rings out until its tail has
// decayed. The chain orders the effects, shares the input feed among them and
// skips whole blocks while every effect is quiet. Lines are sized in prepare,
// so process allocates nothing.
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

    float getTail (Effect effect) const noexcept { return tailOf (effect).level; }
    // Whether the effect (glass and glow: their shared stage) sleeps.
    bool isAsleep (Effect effect) const noexcept;
    float getWetTarget (Effect effect) const noexcept { return tailOf (effect).wetTarget; }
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

    // Effects fall asleep once silent for a whole tail (on by default); off,
    // every switched-on effect runs on every sample.
    void setSleepsWhenSilent (bool shouldSleep) noexcept { sleepsWhenSilent = shouldSleep; }

private:
    bool sleepsWhenSilent = true;
    const dovik::FxTail& tailOf (Effect effect) const noexcept;

    template <typename Visit>
    void forEachStage (Visit&& visit);

    double sampleRate = 44100.0;
    int maxBlockSize = 1;

    dovik::InputFeed inputFeed;
    dovik::Chorus chorusStage;
    dovik::Ensemble ensembleStage;
    dovik::Dimension dimensionStage;
    dovik::GlassGlow glassGlowStage;
    dovik::Delay delayStage;
    dovik::Reverb reverbStage;

    // The feed for one chunk of at most maxBlockSize samples, and the right
    // channel of a mono bus.
    std::vector<float> feedLeft, feedRight, monoScratch;
};
