#pragma once

#include "VorlaneDspMath.h"

// One envelope of a voice: the state machine shared by the amplitude, filter
// and three motion envelopes, with the helpers that turn times into steps.
//
// Levels and steps are double: a 45 s release at 192 kHz multiplies the level
// by 1 − 1.25e-6 per sample, which a float cannot hold without drifting.
class VoiceEnvelope
{
public:
    enum State
    {
        idle = 0,
        attack = 1,
        decay = 2,
        sustain = 3,
        release = 4
    };

    struct Coefficients
    {
        double attackStep = 1.0;
        double decayStep = 0.0;
        double sustainLevel = 1.0;
        double releaseFactor = 0.0;
    };

    // Time constants of a motion envelope (gesture, body, spectral): seconds
    // at full attack, decay and release, and the span beyond full release.
    struct TimeScale
    {
        float attack, decay, release, longBase, longSpan;
    };

    double level = 0.0;
    int state = idle;
    Coefficients coefficients;

    void start() noexcept { level = 0.0; state = attack; }
    void clear() noexcept { level = 0.0; state = idle; }
    void beginRelease() noexcept
    {
        if (state != idle)
            state = release;
    }

    // Advances one sample; returns true when this sample ended a release.
    // Inline: five envelopes step on every sample of every voice.
    bool step() noexcept;

    // Per-sample step, release factor and decay step for times in seconds.
    static double stepFor (float seconds, double sampleRate) noexcept;
    static double releaseFactorFor (float seconds, double sampleRate) noexcept;
    static double decayStepFor (float sustainLevel, float seconds, double sampleRate) noexcept;

    // The coefficients of a motion envelope from its four normalised fields.
    static Coefficients motionCoefficients (float attackField, float decayField, float sustainField, float releaseField,
                                            const TimeScale& scale, double sampleRate) noexcept;

    // A curve of 0.5 is linear; 0 raises the level to the power 2, 1 to 0.5.
    static float curveExponentFor (float curve) noexcept;
    static float shapeByCurve (float level, float curve, float exponent) noexcept;

    // Raises a level to its curve's power only when the level moves (it holds
    // through a sustain); emptied when the block changes the curve.
    struct CurveCache
    {
        float input = -1.0f;
        float output = 0.0f;
        float shape (float envelopeLevel, float curve, float exponent) noexcept;
    };

private:
    static constexpr double endLevel = 2.0e-5;  // a release ends below this level
};

inline bool VoiceEnvelope::step() noexcept
{
    switch (state)
    {
        case attack:
            level += coefficients.attackStep;
            if (level >= 1.0)
            {
                level = 1.0;
                state = (coefficients.sustainLevel < 0.99999 && coefficients.decayStep > 0.0) ? decay : sustain;
            }
            return false;

        case decay:
            level -= coefficients.decayStep;
            if (level <= coefficients.sustainLevel)
            {
                level = coefficients.sustainLevel;
                state = sustain;
            }
            return false;

        case release:
            level *= coefficients.releaseFactor;
            if (level < endLevel)
            {
                level = 0.0;
                state = idle;
                return true;
            }
            return false;

        case idle:
        case sustain:
        default:
            return false;
    }
}

inline float VoiceEnvelope::shapeByCurve (float level, float curve, float exponent) noexcept
{
    return std::abs (curve - 0.5f) < 1.0e-6f ? level : vorlane::powUnit (vorlane::clamp01 (level), exponent);
}

inline float VoiceEnvelope::CurveCache::shape (float envelopeLevel, float curve, float exponent) noexcept
{
    if (envelopeLevel != input)
    {
        input = envelopeLevel;
        output = shapeByCurve (envelopeLevel, curve, exponent);
    }

    return output;
}

