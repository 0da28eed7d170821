/*
 * Turns envelope times into what VoiceEnvelope::step uses per sample: linear steps for attack and
 * decay, a shrinking factor for release, and the motion envelopes' field-to-seconds curves.
 */
#include "VoiceEnvelope.h"

#include "VorlaneDspMath.h"

#include <algorithm>
#include <cmath>

using namespace vorlane;

namespace
{
// ln(2e-5): every release falls from 1 to the end threshold in its time.
constexpr double releaseLogRange = 10.8197784;
} // namespace

// Times are worked out in seconds in single precision; the per-sample steps
// and factors derived from them are kept in double.
double VoiceEnvelope::stepFor (float seconds, double sampleRate) noexcept
{
    // At least one sample, so a zero time gives step 1. Example: 0.01 s at 48 kHz gives step
    // 1/480.
    return 1.0 / std::max (1.0, (double) seconds * sampleRate);
}

double VoiceEnvelope::releaseFactorFor (float seconds, double sampleRate) noexcept
{
    // After seconds·rate samples, a level of 1 falls to exp(−10.82), which is the 2e-5 end level.
    return std::exp (-releaseLogRange / std::max (1.0, (double) seconds * sampleRate));
}

double VoiceEnvelope::decayStepFor (float sustainLevel, float seconds, double sampleRate) noexcept
{
    // Zero with full sustain or no decay time; step() then goes from attack straight to sustain.
    return (sustainLevel < 0.99999f && seconds > 0.0f)
               ? (1.0 - (double) sustainLevel) / std::max (1.0, (double) seconds * sampleRate)
               : 0.0;
}

VoiceEnvelope::Coefficients VoiceEnvelope::motionCoefficients (float attackField, float decayField, float sustainField,
                                                               float releaseField, const TimeScale& scale,
                                                               double sampleRate) noexcept
{
    Coefficients c;

    const auto a = clamp01 (attackField);
    // Quadratic in the field plus 1 ms. Example: field 0.5 with an attack scale of 2 s gives 0.501
    // s.
    const auto attackTime = a > 1.0e-6f ? scale.attack * a * a + 0.001f : 0.0f;
    c.attackStep = attackTime > 0.0f ? stepFor (attackTime, sampleRate) : 1.0;

    const auto d = clamp01 (decayField);
    const auto decayTime = d > 1.0e-6f ? scale.decay * d * d + 0.001f : 0.0f;
    const auto sustainLevel = clamp01 (sustainField);
    c.sustainLevel = sustainLevel;
    c.decayStep = decayStepFor (sustainLevel, decayTime, sampleRate);

    const auto r = clampTo (releaseField, 0.0f, 1.5f);
    float releaseTime = 0.0f;

    if (r > 1.0f)
    {
        // Above 1 the field reaches the long range: at 1.5, over is 1, giving longBase + longSpan
        // seconds.
        const auto over = 2.0f * (r - 1.0f);
        releaseTime = scale.longBase + scale.longSpan * over * over;
    }
    else if (r > 1.0e-6f)
    {
        releaseTime = scale.release * r * r + 0.001f;
    }

    c.releaseFactor = releaseTime > 0.0f ? releaseFactorFor (releaseTime, sampleRate) : 0.0;
    return c;
}

// 2^((0.5 − curve)·2): 2 at curve 0, 1 at 0.5, 0.5 at 1.
float VoiceEnvelope::curveExponentFor (float curve) noexcept
{
    return std::exp2 ((0.5f - curve) * 2.0f);
}
