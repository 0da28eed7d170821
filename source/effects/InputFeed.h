#pragma once

#include "FxPrimitives.h"

namespace dovik
{
// What the modulation and glass stages hear: the input split into three bands
// (below 160 Hz, to 2100 Hz, above), each gently saturated, and summed again.
// Also clears non-finite input samples, so no effect ever sees one.
class InputFeed
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    // Replaces non-finite samples of `left` and `right` by 0 and writes the feed.
    void process (float* left, float* right, float* feedLeft, float* feedRight, int numSamples) noexcept;

private:
    float lowCoefficient = 0.0f, midCoefficient = 0.0f;
    Stereo low, mid;
};
} // namespace dovik
