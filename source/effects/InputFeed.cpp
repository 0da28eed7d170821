/*
 * Splits each input sample into three bands with two chained one-pole steps, saturates each band
 * on its own and writes their sum to a separate feed buffer while cleaning the input in place;
 * prepare must set the coefficients before process.
 */
#include "InputFeed.h"

namespace dovik
{
void InputFeed::prepare (double sampleRate) noexcept
{
    lowCoefficient = onePoleCoefficient (160.0, sampleRate);
    midCoefficient = onePoleCoefficient (2100.0, sampleRate);
}

void InputFeed::reset() noexcept
{
    low = mid = {};
}

void InputFeed::process (float* left, float* right, float* feedLeft, float* feedRight, int numSamples) noexcept
{
    auto shape = [] (float x, float lowBand, float midBand)
    {
        return 0.84f * saturate (1.54f * (x - lowBand - midBand)) + 0.98f * saturate (1.12f * lowBand)
               + 0.96f * saturate (1.34f * midBand);
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // A non-finite sample becomes 0 before it reaches the filter states, so one bad sample
        // cannot lock them.
        const Stereo x { finiteOrZero (left[i]), finiteOrZero (right[i]) };
        left[i] = x.left;
        right[i] = x.right;

        onePoleStep (low, lowCoefficient, x);
        // The mid step hears only what the low state left, so in shape the high band is x minus
        // both states.
        onePoleStep (mid, midCoefficient, { x.left - low.left, x.right - low.right });
        feedLeft[i] = shape (x.left, low.left, mid.left);
        feedRight[i] = shape (x.right, low.right, mid.right);
    }
}
} // namespace dovik
