#pragma once

#include "VoiceFilters.h"

// The filter stage of up to four voices side by side: each channel of each
// voice is a SIMD lane of eight, sample by sample through the smoothing, the
// cutoffs (key tracking, filter envelope, motion, stereo offset), the
// coefficients, the drive and its DC blocker, both filters and the
// low-focus and air stages. Settings may differ from lane to lane (models,
// modes, slopes, routing), so every path is worked out and each lane takes
// its own. Built for any x86-64 CPU and again for AVX2 (see KernelBuild).
class VoiceFilterLanes
{
public:
    static constexpr int lanes = 4;  // voices per call, each in two SIMD lanes
    static constexpr int maxSamples = 32;  // per call

    // One voice's chunk: its filter section and the samples it filters in place.
    struct Voice
    {
        VoiceFilters* filters = nullptr;
        float* left = nullptr;                  // the tone filter's output in, the filter stage's out
        float* right = nullptr;
        const float* filterEnvelope = nullptr;  // the shaped filter envelope, per sample
        const float* cutoffOffset = nullptr;    // semitones both cutoffs move by (VoiceFilters::cutoffOffset)
        int count = 0;
    };

    // Runs the filter stage of up to `lanes` voices over their samples (at most maxSamples each).
    static void process (const Voice* voices, int numVoices) noexcept;
};
