#include "VoiceFilters.h"

#include "VorlaneDspMath.h"

#include <algorithm>
#include <cmath>

using namespace vorlane;

namespace
{
// Filter model constants: drive gain and resonance-to-damping scale.
constexpr float driveScale[3] = { 3.0f, 6.0f, 4.2f };
constexpr float resonanceScale[3] = { 1.66f, 1.92f, 1.78f };
} // namespace

float VoiceFilters::driveGainFor (float drive, int filterModel) noexcept
{
    return 1.0f + driveScale[filterModel] * clamp01 (drive);
}

float VoiceFilters::driveNormaliserFor (float driveGain) noexcept
{
    return driveGain > 1.0001f ? tanhFast (driveGain) : 1.0f;
}

VoiceFilters::Coefficients VoiceFilters::coefficientsFor (float cutoffHz, float resonance, int filterModel,
                                                          double sampleRate) noexcept
{
    const auto sr = (float) std::max (sampleRate, 8000.0);
    const auto fc = cutoffHz < 18.0f ? 18.0f : std::min (cutoffHz, 0.42f * sr);
    const auto w = pi * fc / sr;
    const auto w2 = w * w;
    const auto g = clampTo (w * (1.0f + w2 * (0.3333314f + w2 * 0.1333924f)), 1.0e-4f, 3.0f);

    Coefficients c;
    c.model = clampTo (filterModel, 0, 2);
    c.k = clampTo (2.0f - resonanceScale[c.model] * clamp01 (resonance), 0.08f, 2.0f);
    c.a1 = 1.0f / (1.0f + g * (g + c.k));
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    return c;
}

float VoiceFilters::runStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage,
                              const Coefficients& c, int filterMode, int filterSlope,
                              const DcBlocker::Coefficients& dcBlocker) noexcept
{
    // The drive saturates an uneven signal into DC. Once it has driven, its
    // output passes a DC blocker until the filter is cleared (switching it out
    // again would click).
    auto x = input;
    if (c.driveGain > 1.0001f)
    {
        x = tanhFast (c.driveGain * x) / c.driveNormaliser;
        firstStage.driveDcEngaged = true;
    }

    if (firstStage.driveDcEngaged)
        x = firstStage.driveDc.process (x, dcBlocker);

    const auto a1 = c.a1, a2 = c.a2, a3 = c.a3, k = c.k;
    const auto selectedMode = clampTo (filterMode, 0, 3);

    auto runSection = [a1, a2, a3, k, selectedMode] (float in, StateVariableFilter& state)
    {
        const auto d = in - state.s2;
        const auto band = a1 * state.s1 + a2 * d;
        const auto low = state.s2 + a2 * state.s1 + a3 * d;
        state.s1 = 2.0f * band - state.s1;
        state.s2 = 2.0f * low - state.s2;

        switch (selectedMode)
        {
            case 1: return band;
            case 2: return in - k * band - low;
            case 3: return in - k * band;
            default: return low;
        }
    };

    auto y = runSection (x, firstStage);

    if (c.model == 1)
        y = 0.88f * y + 0.12f * firstStage.s2;
    else if (c.model == 2)
        y = 0.86f * y + 0.14f * (x - firstStage.s2);

    if (filterSlope != 0)
        y = runSection (y, secondStage);

    return y;
}

float VoiceFilters::processStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage,
                                  float cutoffHz, float resonance, float drive, int filterModel, int filterMode,
                                  int filterSlope, double sampleRate) const noexcept
{
    auto coefficients = coefficientsFor (cutoffHz, resonance, filterModel, sampleRate);
    coefficients.driveGain = driveGainFor (drive, coefficients.model);
    coefficients.driveNormaliser = driveNormaliserFor (coefficients.driveGain);
    return runStage (input, firstStage, secondStage, coefficients, filterMode, filterSlope, dcBlocker);
}

//==============================================================================
void VoiceFilters::clearStates() noexcept
{
    for (auto& state : states)
        state = {};

    for (int c = 0; c < 2; ++c)
        lowFocusState[c] = airState[c] = 0.0f;
}

void VoiceFilters::clear() noexcept
{
    clearStates();
    configurationKey = -1;
    coefficientCache[0] = coefficientCache[1] = {};
}

void VoiceFilters::startNote (const VorlaneEngineParameters& record) noexcept
{
    enableTarget[0] = record.filter1Enabled ? 1.0f : 0.0f;
    enableTarget[1] = record.filter2Enabled ? 1.0f : 0.0f;
    enableGain[0] = enableGain[1] = 0.0f;
    clear();
}

void VoiceFilters::updateForBlock (const VorlaneEngineParameters& r, float sr, int noteNumber, float noteVelocity,
                                   float smoothingCoefficient) noexcept
{
    note = noteNumber;
    if (sr != sampleRateValue)
        coefficientCache[0] = coefficientCache[1] = {};

    sampleRateValue = sr;
    glide = smoothingCoefficient;

    target[0] = { clampTo (r.filter1Cutoff, 20.0f, 20000.0f), clamp01 (r.filter1Resonance), clamp01 (r.filter1Drive) };
    target[1] = { clampTo (r.filter2Cutoff, 20.0f, 20000.0f), clamp01 (r.filter2Resonance), clamp01 (r.filter2Drive) };
    balanceTarget = clamp01 (r.filterBalance);
    keyTrack[0] = clamp01 (r.filter1KeyTrack);
    keyTrack[1] = clamp01 (r.filter2KeyTrack);
    envelopeAmount[0] = clampTo (r.filter1EnvAmount, -1.0f, 1.0f);
    envelopeAmount[1] = clampTo (r.filter2EnvAmount, -1.0f, 1.0f);

    const auto velocityAmount = clamp01 (r.filter1Velocity);
    const auto envelopeVelocity = clamp01 (r.filterEnvVelocity);
    const auto formant = clampTo (r.filterFormantShift, -24.0f, 24.0f);
    const auto airDamping = clamp01 (r.filterAirDamping);
    const auto harmonicTracking = clampTo (r.filterHarmonicTracking, -1.0f, 1.0f);
    lowFocus = clampTo (r.filterLowFocus, -1.0f, 1.0f);
    stereo = clamp01 (r.filterStereo);
    motion = clamp01 (r.filterMotion);

    routing = clampTo (r.filterRouting, 0, 2);
    model[0] = clampTo (r.filter1Model, 0, 2);
    model[1] = clampTo (r.filter2Model, 0, 2);
    mode[0] = clampTo (r.filter1Mode, 0, 3);
    mode[1] = clampTo (r.filter2Mode, 0, 3);
    slope[0] = r.filter1Slope > 0 ? 1 : 0;
    slope[1] = r.filter2Slope > 0 ? 1 : 0;

    enableTarget[0] = r.filter1Enabled ? 1.0f : 0.0f;
    enableTarget[1] = r.filter2Enabled ? 1.0f : 0.0f;

    // The offsets that stay fixed for the block: formant, harmonic tracking
    // and velocity, in semitones.
    const auto noteOffset = (float) (note - 60);
    staticOffset = formant + harmonicTracking * noteOffset * 0.2f + velocityAmount * (noteVelocity - 0.5f) * 24.0f;
    envelopeVelocityScale = clampTo (1.0f + 1.3f * envelopeVelocity * (noteVelocity - 0.5f), 0.35f, 1.65f);
    cutoffLimit = 0.42f * sr;
    lowFocusCoefficient = 1.0f - std::exp (-twoPi * 240.0f / sr);
    dcBlocker = DcBlocker::Coefficients::forSampleRate ((double) sr);
    airDampingCoefficient = 1.0f - std::exp (-twoPi * (18000.0f * std::pow (0.22f, airDamping)) / sr);

    const auto key = routing + 4 * model[0] + 16 * mode[0] + 64 * slope[0] + 128 * model[1] + 512 * mode[1]
                     + 2048 * slope[1];

    if (configurationKey >= 0 && configurationKey != key)
    {
        clearStates();
        enableGain[0] = enableGain[1] = 0.0f;
    }

    configurationKey = key;
}

void VoiceFilters::process (float& left, float& right, const SineTable& sine, float filterEnvelopeOutput,
                            double motionPhase) noexcept
{
    const auto k = glide;

    for (int f = 0; f < 2; ++f)
    {
        auto& s = smoothed[f];
        const auto& t = target[f];
        s.cutoff += (t.cutoff - s.cutoff) * k;
        s.resonance += (t.resonance - s.resonance) * k;
        s.drive += (t.drive - s.drive) * k;
        enableGain[f] += (enableTarget[f] - enableGain[f]) * k;
    }

    balanceSmoothed += (balanceTarget - balanceSmoothed) * k;

    const auto e1 = clamp01 (enableGain[0]);
    const auto e2 = clamp01 (enableGain[1]);
    const auto wet = 1.0f - (1.0f - e1) * (1.0f - e2);

    if (wet <= 1.0e-5f)
        return;

    const auto fe = clamp01 (filterEnvelopeOutput * envelopeVelocityScale);
    const auto noteOffset = (float) (note - 60);
    const auto sharedOffset = staticOffset + motion * 8.0f * sine.lookup (0.37f * (float) motionPhase + 0.13f);
    const auto pitch1 = envelopeAmount[0] * fe * 48.0f + keyTrack[0] * noteOffset + sharedOffset;
    const auto pitch2 = envelopeAmount[1] * fe * 48.0f + keyTrack[1] * noteOffset + sharedOffset;

    auto cutoffFor = [this] (float cutoff, float semitones)
    {
        return clampTo (cutoff * std::exp2 (semitones / 12.0f), 20.0f, cutoffLimit);
    };

    const double sr = (double) sampleRateValue;
    const float x[2] = { left, right };
    float f1[2] = { x[0], x[1] };
    float f2[2] = { x[0], x[1] };

    // The two filters spread the stereo image in opposite directions.
    // Without a stereo offset both channels share one cutoff and one set of
    // coefficients. While nothing they are made from moves (a settled
    // cutoff, a held envelope, no motion) the last sample's are used again.
    auto filterCoefficients = [this, &cutoffFor, sr] (int f, float pitch, float stereoOffset) -> const Coefficients*
    {
        const auto& s = smoothed[f];
        auto& cache = coefficientCache[f];
        const CoefficientKey key { s.cutoff, s.resonance, s.drive, pitch, stereoOffset, model[f] };

        if (key == cache.key)
            return cache.coefficients;

        cache.key = key;
        auto* out = cache.coefficients;
        out[0] = coefficientsFor (cutoffFor (s.cutoff, pitch - stereoOffset), s.resonance, model[f], sr);
        out[1] = stereoOffset == 0.0f ? out[0]
                                      : coefficientsFor (cutoffFor (s.cutoff, pitch + stereoOffset), s.resonance, model[f], sr);

        const auto gain = driveGainFor (s.drive, out[0].model);
        const auto normaliser = driveNormaliserFor (gain);

        for (int c = 0; c < 2; ++c)
        {
            out[c].driveGain = gain;
            out[c].driveNormaliser = normaliser;
        }

        return out;
    };

    if (e1 > 1.0e-5f)
    {
        const auto* coefficients = filterCoefficients (0, pitch1, 7.0f * stereo);

        for (int c = 0; c < 2; ++c)
            f1[c] = runStage (x[c], states[(size_t) (c * 2)], states[(size_t) (c * 2 + 1)], coefficients[c], mode[0],
                              slope[0], dcBlocker);
    }

    if (e2 > 1.0e-5f)
    {
        const auto* coefficients = filterCoefficients (1, pitch2, -5.04f * stereo);

        for (int c = 0; c < 2; ++c)
        {
            const auto input = routing == 0 ? x[c] + (f1[c] - x[c]) * e1 : x[c];
            f2[c] = runStage (input, states[(size_t) (4 + c * 2)], states[(size_t) (4 + c * 2 + 1)], coefficients[c],
                              mode[1], slope[1], dcBlocker);
        }
    }

    // In split routing the right channel takes filter two on the (1 − balance)
    // side and filter one on the balance side.
    const auto bal = balanceSmoothed;
    const auto split = routing == 2;
    const float both[2] = { (1.0f - bal) * f1[0] + bal * f2[0],
                            (1.0f - bal) * (split ? f2[1] : f1[1]) + bal * (split ? f1[1] : f2[1]) };

    float out[2];
    for (int c = 0; c < 2; ++c)
    {
        const auto wetSignal = ((1.0f - e2) * e1 * f1[c] + (1.0f - e1) * e2 * f2[c] + e1 * e2 * both[c]) / wet;
        lowFocusState[c] += (wetSignal - lowFocusState[c]) * lowFocusCoefficient;
        const auto z = wetSignal + 0.38f * lowFocus * lowFocusState[c];
        airState[c] += (z - airState[c]) * airDampingCoefficient;
        out[c] = x[c] + (airState[c] - x[c]) * wet;
    }

    left = out[0];
    right = out[1];
}
