#pragma once

#include "DovikFxParameters.h"

#include <vector>

// The stereo effects chain after the voice engine. For now the chain passes
// the voices through unchanged; the effects themselves come next.
class DovikFxEngine
{
public:
    // Sizes the buffers for the largest block the host will send.
    void prepare (double sampleRate, int maximumBlockSize);

    // Clears every line, filter and tail.
    void reset() noexcept;

    // Processes one block in place. `right` may be null (or equal `left`) for
    // a mono bus; the chain then works on a copy and writes the average back.
    void process (float* left, float* right, int numSamples, const DovikFxParameters& parameters) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

private:
    double sampleRate = 0.0;
    int maxBlockSize = 0;
    std::vector<float> monoScratch;
};
