#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

// Draws a spectrogram of rendered audio: time across, frequency up on a
// logarithmic axis, magnitude in dB as colour, with labelled axes. Long FFT
// frames resolve the players' small detunes into separate lines.
class SpectrogramImage
{
public:
    struct Settings
    {
        int width = 1600;          // plot area, pixels
        int height = 800;
        int fftOrder = 14;         // 16384-point frames
        float minimumHz = 30.0f;
        float floorDecibels = -110.0f;
        juce::String title;
    };

    static juce::Image draw (const juce::AudioBuffer<float>& audio, double sampleRate, const Settings& settings);

    // Writes the image as PNG through a temporary file next to the target.
    static bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);
};
