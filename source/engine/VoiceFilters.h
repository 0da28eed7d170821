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

    // The coefficients of one filter for one sample; both channels share them
    // when the stereo offset is 0. coefficientsFor gives the cutoff and
    // resonance part; the drive is set apart, as it changes only while it glides.
    struct Coefficients
    {
        float a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, k = 2.0f;
        float driveGain = 1.0f;
        float driveNormaliser = 1.0f;  // tanh(driveGain)
        int model = 0;
    };

    static Coefficients coefficientsFor (float cutoffHz, float resonance, int model, double sampleRate) noexcept;

    // A filter's input drive gain, and what its saturation is divided by so that 1 stays 1.
    static float driveGainFor (float drive, int model) noexcept;
    static float driveNormaliserFor (float driveGain) noexcept;

    // One channel of one filter for one sample, from its coefficients.
    static float runStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage,
                           const Coefficients& coefficients, int mode, int slope,
                           const DcBlocker::Coefficients& dcBlocker) noexcept;

    // The same from a cutoff, resonance and drive, with this voice's DC follower.
    float processStage (float input, StateVariableFilter& firstStage, StateVariableFilter& secondStage, float cutoffHz,
                        float resonance, float drive, int model, int mode, int slope, double sampleRate) const noexcept;

    //==========================================================================
    // A note-on starts from silence and fades the enabled filters in.
    void startNote (const VorlaneEngineParameters& record) noexcept;
    void clear() noexcept;

    // The block's settings for a note and velocity; smoothingCoefficient is the
    // voice's one-pole glide per sample.
    void updateForBlock (const VorlaneEngineParameters& record, float sampleRate, int noteNumber, float noteVelocity,
                         float smoothingCoefficient) noexcept;

    // Filters one stereo sample in place.
    void process (float& left, float& right, const SineTable& sine, float filterEnvelopeOutput,
                  double motionPhase) noexcept;

    //==========================================================================
    // State (public for tests).
    std::array<StateVariableFilter, 8> states {};  // [filter][channel][stage]
    float enableGain[2] {};
    float enableTarget[2] {};

private:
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
    // What a filter's coefficients were last made from, and them.
    struct CoefficientKey
    {
        float cutoff = -1.0f, resonance = -1.0f, drive = -1.0f, pitch = 0.0f, stereoOffset = 0.0f;
        int model = -1;

        bool operator== (const CoefficientKey& other) const noexcept
        {
            return cutoff == other.cutoff && resonance == other.resonance && drive == other.drive
                   && pitch == other.pitch && stereoOffset == other.stereoOffset && model == other.model;
        }
    };

    struct CoefficientCache
    {
        CoefficientKey key;
        Coefficients coefficients[2];
    };

    CoefficientCache coefficientCache[2];
    float balanceSmoothed = 0.35f;
    float balanceTarget = 0.35f;
    int configurationKey = -1;
    int routing = 0;
    int model[2] {};
    int mode[2] {};
    int slope[2] {};

    // Block values.
    int note = 60;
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
    DcBlocker::Coefficients dcBlocker;
    float airDampingCoefficient = 0.0f;
};
