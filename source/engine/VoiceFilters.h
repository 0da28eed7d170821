#pragma once

#include "DcBlocker.h"
#include "SineTable.h"
#include "VorlaneEngineParameters.h"

#include <array>

// The filter section of one voice: two configurable state-variable filters
// (three models, four modes, 12 or 24 dB) in series, parallel or split
// routing, with key tracking, the filter envelope, motion and a stereo
// offset on the cutoffs, then the low-focus and air-damping stages. A new
// routing, model, mode or slope restarts the filters from silence and fades
// them back in.
//
// This class holds a voice's settings and state; VoiceFilterLanes runs the
// filters of up to eight voices side by side, sample by sample.
class VoiceFilters
{
public:
    // Integrator states of one trapezoidal state-variable filter stage.
    struct StateVariableFilter
    {
        float s1 = 0.0f;
        float s2 = 0.0f;

        // First stage only: the DC blocker after the input drive, in once the drive has been on.
        DcBlocker driveDc;
        bool driveDcEngaged = false;
    };

    // One filter's single stage pair, for one channel and one sample, with
    // fixed settings (the kernel's formula on its own, for tests).
    static float processStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage,
                               float cutoffHz, float resonance, float drive, int model, int mode, int slope,
                               double sampleRate) noexcept;

    //==========================================================================
    // A note-on starts from silence and fades the enabled filters in.
    void startNote (const VorlaneEngineParameters& record) noexcept;
    void clear() noexcept;

    // The block's settings for a note and velocity; smoothingCoefficient is the
    // voice's one-pole glide per sample.
    void updateForBlock (const VorlaneEngineParameters& record, float sampleRate, int noteNumber, float noteVelocity,
                         float smoothingCoefficient) noexcept;

    // The semitones both cutoffs move by at a motion phase: formant, harmonic
    // tracking, velocity and the slow motion.
    float cutoffOffset (const SineTable& sine, double motionPhase) const noexcept
    {
        return motion > 0.0f ? staticOffset + motion * 8.0f * sine.lookup (0.37f * (float) motionPhase + 0.13f)
                             : staticOffset;
    }

    //==========================================================================
    // State (public for tests).
    std::array<StateVariableFilter, 8> states {};  // [filter][channel][stage]
    float enableGain[2] {};
    float enableTarget[2] {};

private:
    friend struct VoiceFilterLanesKernel;

    struct Settings
    {
        float cutoff = 10000.0f;
        float resonance = 0.12f;
        float drive = 0.05f;
    };

    void clearStates() noexcept;

    float lowFocusState[2] {};
    float airState[2] {};
    Settings smoothed[2] { { 10000.0f, 0.12f, 0.05f }, { 6500.0f, 0.08f, 0.0f } };
    Settings target[2] { { 10000.0f, 0.12f, 0.05f }, { 6500.0f, 0.08f, 0.0f } };
    float balanceSmoothed = 0.35f;
    float balanceTarget = 0.35f;
    int configurationKey = -1;
    int routing = 0;
    int model[2] {};
    int mode[2] {};
    int slope[2] {};

    // Block values.
    float noteOffset = 0.0f;  // semitones from middle C
    float sampleRateValue = 44100.0f;
    float glide = 0.0f;
    float keyTrack[2] {};
    float envelopeAmount[2] {};
    float cutoffLimit = 18522.0f;
    float envelopeVelocityScale = 1.0f;
    float staticOffset = 0.0f;
    float motion = 0.0f;
    float stereo = 0.0f;
    float lowFocus = 0.0f;
    float lowFocusCoefficient = 0.0f;
    float airDampingCoefficient = 0.0f;
    DcBlocker::Coefficients dcBlocker;
};
