/*
 * Keeps one voice's filter settings and state between blocks. updateForBlock clamps the
 * parameters, derives the block's offsets and coefficients, and restarts the filters when their
 * structure changes. startNote and clear reset them for a new note, and the VoiceFilterLanes
 * kernel reads the fields.
 */
#include "VoiceFilters.h"

#include "VorlaneDspMath.h"

#include <algorithm>
#include <cmath>

using namespace vorlane;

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
    // −1 means no configuration yet, so the next updateForBlock stores its key without clearing
    // again.
    configurationKey = -1;
}

void VoiceFilters::startNote (const VorlaneEngineParameters& record) noexcept
{
    enableTarget[0] = record.filter1Enabled ? 1.0f : 0.0f;
    enableTarget[1] = record.filter2Enabled ? 1.0f : 0.0f;
    // Gains rising from 0 toward the targets fade the enabled filters in.
    enableGain[0] = enableGain[1] = 0.0f;
    clear();
}

void VoiceFilters::updateForBlock (const VorlaneEngineParameters& r, float sr, int noteNumber, float noteVelocity,
                                   float smoothingCoefficient) noexcept
{
    noteOffset = (float) (noteNumber - 60);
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
    staticOffset = formant + harmonicTracking * noteOffset * 0.2f + velocityAmount * (noteVelocity - 0.5f) * 24.0f;
    // Velocity 0.5 gives scale 1; the clamp bounds it to 0.35..1.65.
    envelopeVelocityScale = clampTo (1.0f + 1.3f * envelopeVelocity * (noteVelocity - 0.5f), 0.35f, 1.65f);
    cutoffLimit = 0.42f * sr;
    // One-pole coefficients are 1 − exp(−2π·f/sr); air damping lowers its corner from 18 kHz at 0
    // to 3960 Hz at 1.
    lowFocusCoefficient = 1.0f - std::exp (-twoPi * 240.0f / sr);
    dcBlocker = DcBlocker::Coefficients::forSampleRate ((double) sr);
    airDampingCoefficient = 1.0f - std::exp (-twoPi * (18000.0f * std::pow (0.22f, airDamping)) / sr);

    // Routing, models, modes and slopes sit in separate bit ranges, so any change to one gives a
    // different key.
    const auto key = routing + 4 * model[0] + 16 * mode[0] + 64 * slope[0] + 128 * model[1] + 512 * mode[1]
                     + 2048 * slope[1];

    // Only a change from an earlier configuration clears the filters and restarts the fade.
    if (configurationKey >= 0 && configurationKey != key)
    {
        clearStates();
        enableGain[0] = enableGain[1] = 0.0f;
    }

    configurationKey = key;
}
