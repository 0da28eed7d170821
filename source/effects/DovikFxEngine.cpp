#include "DovikFxEngine.h"

#include <algorithm>

void DovikFxEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = std::max (newSampleRate, 8000.0);
    maxBlockSize = std::max (maximumBlockSize, 1);
    monoScratch.assign ((size_t) maxBlockSize, 0.0f);
    reset();
}

void DovikFxEngine::reset() noexcept
{
    std::fill (monoScratch.begin(), monoScratch.end(), 0.0f);
}

void DovikFxEngine::process (float* left, float* right, int numSamples, const DovikFxParameters&) noexcept
{
    if (numSamples <= 0 || left == nullptr || sampleRate <= 0.0)
        return;

    if (right == nullptr || right == left)
    {
        if (numSamples > (int) monoScratch.size())
            return;

        // A mono bus: the chain runs on a copy as its right channel and the
        // single channel receives the average of both sides.
        std::copy (left, left + numSamples, monoScratch.begin());
        right = monoScratch.data();

        for (int i = 0; i < numSamples; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    }
}
