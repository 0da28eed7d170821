#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

// Writes a 24-bit WAV file through a temporary file next to the target, so
// that a failed write never leaves a partial file behind as if it had worked.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);
