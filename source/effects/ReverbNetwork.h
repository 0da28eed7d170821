#pragma once

#include "FxPrimitives.h"

#include <array>
#include <vector>

namespace dovik
{
// The reverb's feedback network: eight delay lines kept side by side, one
// frame of eight samples per time step, so that each step reads, damps, mixes
// and writes every line at once in vector lanes. Built for any x86-64 CPU and
// again for AVX2, chosen as the voice's kernels are (see KernelBuild); both
// builds compute the same numbers.
class ReverbNetwork
{
public:
    static constexpr int maxLines = 8;

    // Line lengths in seconds before the size scaling, and each line's share
    // of the left and right outputs.
    static constexpr std::array<float, maxLines> baseSeconds { 0.0297f, 0.0371f, 0.0411f, 0.0531f,
                                                               0.0617f, 0.0713f, 0.0797f, 0.0893f };
    static constexpr std::array<float, maxLines> leftSigns { 1.0f, 0.7f, -0.8f, 0.55f, -0.65f, 0.9f, 0.5f, -0.75f };
    static constexpr std::array<float, maxLines> rightSigns { -0.65f, 0.9f, 0.55f, -0.8f, 1.0f, 0.7f, -0.75f, 0.5f };

    // Lines holding up to `seconds` each, at the rate.
    void prepare (double sampleRate, double seconds);

    // Silence in every line and damping state.
    void clear() noexcept;

    // What one time step needs from the reverb.
    struct Step
    {
        float lengthScale = 1.0f;       // line seconds = baseSeconds × lengthScale
        float phase = 0.0f;             // the modulation LFO, in cycles
        float modulationDepth = 0.0f;   // samples; used only when modulated
        bool modulated = false;
        float damping = 1.0f;           // the lines' one-pole coefficient
        float feedbackGain = 0.0f;
        float midFeed = 0.0f;           // the input's mid, already scaled by the input gain
        float side = 0.0f;              // the input's side, fed ±0.08 into alternate lines
        int lines = maxLines;           // the active lines, 1..8; the rest are flushed
    };

    // Reads the active lines, damps them, feeds them back through the
    // Householder-style mix and the saturator, and gives the output pair
    // before the reverb's output gain.
    Stereo step (const Step& s) noexcept;

private:
    friend struct ReverbNetworkKernel;

    std::vector<float> frames;  // frame-major: sample k of line l at frames[k · 8 + l]
    int size = 0;               // frames
    int writeIndex = 0;
    double sampleRate = 44100.0;
    alignas (32) std::array<float, maxLines> dampingState {};
};
} // namespace dovik
