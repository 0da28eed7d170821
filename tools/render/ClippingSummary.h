#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The samples of a render beyond full scale, which a PCM file cannot hold.
struct ClippingSummary
{
    juce::int64 clippedSamples = 0;  // over all channels
    float peak = 0.0f;               // the largest magnitude, clipped or not

    static ClippingSummary measure (const juce::AudioBuffer<float>& audio);

    float peakDecibels() const { return juce::Decibels::gainToDecibels (peak); }
};
