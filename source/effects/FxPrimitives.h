#pragma once

#include "../engine/VorlaneDspMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

// Small building blocks shared by every effect of the chain.
namespace dovik
{
constexpr double twoPi = 6.283185307179586;

// A wet below this is inaudible; a tail below this counts as silence.
constexpr float wetThreshold = 0.000001f;
constexpr float tailThreshold = 0.00003f;

struct Stereo
{
    float left = 0.0f, right = 0.0f;
};

// One block as the effects see it: the chain's running output, processed in
// place, and the shaped input feed that the modulation and glass stages take.
struct FxBlock
{
    float* left;
    float* right;
    const float* feedLeft;
    const float* feedRight;
    int numSamples;
};

// A parabolic sine for any phase in cycles: spans -1..1 over one cycle, used
// for every LFO of the chain.
inline float fastSine (float phase) noexcept
{
    const auto x = 2.0f * (phase - std::floor (phase)) - 1.0f;
    const auto y = 4.0f * x * (1.0f - std::abs (x));
    return y + 0.225f * (y * std::abs (y) - y);
}

// Rational soft saturator; the input is first limited to -4..4. Its slope is
// at most 1, so it never lengthens a feedback tail.
inline float saturate (float u) noexcept
{
    const auto v = u > -4.0f ? (u < 4.0f ? u : 4.0f) : -4.0f;
    const auto v2 = v * v;
    return v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
}

// One-pole coefficient for a cutoff in Hz, kept between 1 Hz and 0.45 of the rate.
inline float onePoleCoefficient (double cutoffHz, double sampleRate) noexcept
{
    const auto f = std::max (1.0, std::min (cutoffHz, 0.45 * sampleRate));
    const auto c = (float) (1.0 - std::exp (-twoPi * f / sampleRate));
    return std::clamp (c, 0.000001f, 1.0f);
}

// One low-pass step of both channels toward `input`.
inline void onePoleStep (Stereo& state, float coefficient, Stereo input) noexcept
{
    state.left += coefficient * (input.left - state.left);
    state.right += coefficient * (input.right - state.right);
}

// One step of an LFO phase kept in double, wrapped to 0..1.
inline double advanceCycle (double phase, double increment) noexcept
{
    phase += increment;
    return phase - std::floor (phase);
}

inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

inline double msToSamples (float milliseconds, double sampleRate) noexcept
{
    return milliseconds * 0.001 * sampleRate;
}

// Length of a line that holds `seconds`, with room for interpolation and modulation.
inline int lineSamples (double sampleRate, double seconds) noexcept
{
    return (int) std::ceil (sampleRate * seconds) + 16;
}

// Mixes an effect's output into the running pair; `dryScale` says how much of
// the dry the wet replaces.
inline void mixWet (float& left, float& right, Stereo out, float wet, float dryScale) noexcept
{
    left = left * (1.0f - dryScale * wet) + wet * out.left;
    right = right * (1.0f - dryScale * wet) + wet * out.right;
}

// A wet target: the mix value limited by the effect's cap, then to 0..1.
inline float cappedWet (float value, float cap) noexcept
{
    return vorlane::clamp01 (std::min (value, cap));
}

inline float peakOf (float peak, Stereo out) noexcept
{
    return std::max ({ peak, std::abs (out.left), std::abs (out.right) });
}

//==============================================================================
// Ring-out times, in samples, until a signal has fallen to the silence level
// (tailThreshold of what went in).

// A one-pole low-pass with this coefficient, after its input stops.
inline double settleSamples (float coefficient) noexcept
{
    if (coefficient >= 1.0f)
        return 1.0;

    return std::ceil (std::log ((double) tailThreshold) / std::log (1.0 - (double) coefficient));
}

// A loop that multiplies by `gain` on every pass of up to `passSamples` and
// puts out at most `outputGain` of what went in, counting the first pass;
// infinite when the gain does not fall below 1.
inline double ringSamples (double passSamples, float gain, float outputGain = 1.0f) noexcept
{
    if (gain >= 1.0f)
        return std::numeric_limits<double>::infinity();

    const auto silence = (double) tailThreshold / std::max ((double) outputGain, 1.0);
    const auto passes = gain > 0.0f ? std::ceil (std::log (silence) / std::log ((double) gain)) : 0.0;
    return (passes + 1.0) * passSamples;
}

//==============================================================================
// An effect's settings gliding toward their block targets by a one-pole per
// sample, snapping once within 1e-7; the first block after a reset starts on
// its targets.
template <std::size_t size>
struct SmoothedSettings
{
    // Rounded up to whole groups of four, so that every step is whole vectors;
    // the spare lanes stay 0.
    static constexpr std::size_t lanes = (size + 3) / 4 * 4;

    std::array<float, lanes> value {}, target {};
    bool primed = false;

    void reset() noexcept
    {
        value.fill (0.0f);
        target.fill (0.0f);
        primed = false;
    }

    void primeOnce() noexcept
    {
        if (! primed)
        {
            value = target;
            primed = true;
        }
    }

    void step (float smoothing) noexcept
    {
        // Branch-free and kept a loop, so that the settings move side by side
        // in vector lanes rather than one by one.
#pragma GCC unroll 1
        for (std::size_t v = 0; v < lanes; ++v)
        {
            const auto next = value[v] + (target[v] - value[v]) * smoothing;
            value[v] = std::abs (target[v] - next) < 0.0000001f ? target[v] : next;
        }
    }

    // Every value on its target: no step moves it while the targets hold.
    bool settled() const noexcept { return value == target; }

    float operator[] (std::size_t index) const noexcept { return value[index]; }
};

// The smoothing of SmoothedSettings: a 30 ms one-pole.
inline float settingSmoothing (double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (sampleRate * 0.03)));
}

// Filter coefficients that glide slowly toward their block values, so that a
// cutoff change never clicks; the first running block after a reset starts on
// them.
template <std::size_t size>
struct GlidingCoefficients
{
    std::array<float, size> value {}, target {};
    bool primed = false;

    void primeOnce() noexcept
    {
        if (! primed)
        {
            value = target;
            primed = true;
        }
    }

    static constexpr float glide = 0.0025f;

    void step() noexcept
    {
        for (std::size_t c = 0; c < size; ++c)
            value[c] += (target[c] - value[c]) * glide;
    }

    // The glide has come to rest: one more step would leave every value
    // where it is (in float it stops short of the target, then stays).
    bool settled() const noexcept
    {
        for (std::size_t c = 0; c < size; ++c)
            if (value[c] + (target[c] - value[c]) * glide != value[c])
                return false;

        return true;
    }

    float operator[] (std::size_t index) const noexcept { return value[index]; }
};

//==============================================================================
// How loud an effect still rings and the wet it mixes at. A switched-off
// effect stops being fed but keeps its wet target until its tail falls silent
// at a block end; only then does the target drop to 0.
struct FxTail
{
    float level = 0.0f;
    float wetTarget = 0.0f;
    float outputPeak = 0.0f;
    bool fed = false;

    void reset() noexcept { *this = {}; }

    // Per block: whether the effect receives input, and its wet while it does.
    void setUp (bool isFed, float wetWhileFed) noexcept
    {
        fed = isFed;
        if (fed)
            wetTarget = wetWhileFed;
    }

    // Whether the effect must run at a sample with this smoothed wet.
    bool runs (float smoothedWet) const noexcept
    {
        return smoothedWet > wetThreshold || level > tailThreshold || wetTarget > wetThreshold;
    }

    void notePeak (Stereo out) noexcept { outputPeak = peakOf (outputPeak, out); }

    // The tail follows the louder of its own decay, what is being fed and what
    // came out during the block; the next block's peak starts from 0.
    void endBlock (float inputPeak) noexcept
    {
        const auto live = fed && inputPeak > tailThreshold;
        const auto peakOut = std::isfinite (outputPeak) ? outputPeak : 0.0f;
        level = std::max ({ level * 0.94f, live ? wetTarget * inputPeak : 0.0f, peakOut });

        if (level < tailThreshold)
        {
            level = 0.0f;
            if (! live)
                wetTarget = 0.0f;
        }

        outputPeak = 0.0f;
    }
};
} // namespace dovik
