#pragma once

#include <array>

// The settings of the modulation sources for one audio block, as plain values.
struct VorlaneModulationParameters
{
    struct LfoSettings
    {
        bool enabled = true;
        float rate = 0.1f;    // Hz
        float depth = 0.0f;
        float phase = 0.0f;   // offset, cycles
        float smooth = 0.0f;
        float bend = 0.5f;
        float bias = 0.5f;
        int shape = 0;        // 0 sine, 1 triangle, 2 saw, 3 stepped
    };

    struct RandomSettings
    {
        bool enabled = true;
        float rate = 0.1f;    // new values per second
        float depth = 0.0f;
        float smooth = 0.5f;
        float bias = 0.5f;
    };

    struct MotionEnvelopeSettings
    {
        bool enabled = true;
        float attack = 0.08f;   // seconds
        float decay = 0.45f;
        float sustain = 0.65f;
        float release = 1.8f;
        float curve = 0.5f;
        float velocity = 0.35f;
    };

    std::array<LfoSettings, 3> lfos {};
    std::array<RandomSettings, 2> randoms {};
    std::array<MotionEnvelopeSettings, 4> motionEnvelopes {};
    bool bypass = false;
};
