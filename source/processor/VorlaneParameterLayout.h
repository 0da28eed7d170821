#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Builds the 385 host parameters in creation order from the parameter table.
juce::AudioProcessorValueTreeState::ParameterLayout createVorlaneParameterLayout();

// The 207 modulation target labels in target-table order, built once per process.
const juce::StringArray& getVorlaneMatrixTargetNames();

// Range of the LFO rates: 0.001..20 Hz, quadratic from the normalised value,
// snapped to steps of 0.0001.
juce::NormalisableRange<float> makeLfoRateRange();

// Skew that puts `centre` at normalised 0.5 of minimum..maximum.
float skewForCentre (float minimum, float maximum, float centre);
