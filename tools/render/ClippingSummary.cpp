/*
 * Scans every sample of every channel once, counting samples whose magnitude exceeds 1.0 and
 * keeping the largest magnitude seen.
 */
#include "ClippingSummary.h"

ClippingSummary ClippingSummary::measure (const juce::AudioBuffer<float>& audio)
{
    ClippingSummary summary;

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const auto* samples = audio.getReadPointer (channel);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            // Exactly 1.0 still maps to the largest PCM value.
            const auto magnitude = std::abs (samples[i]);
            // -1.0 and 1.0 are not counted. A value of 1.0001 on two channels counts twice.
            summary.clippedSamples += magnitude > 1.0f ? 1 : 0;
            summary.peak = std::max (summary.peak, magnitude);
        }
    }

    return summary;
}
