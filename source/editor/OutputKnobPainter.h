#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Draws the output level control: a knob at the slider's place with a level
// meter and its dB reading to the right. The slider itself is invisible.
struct OutputKnobPainter
{
    // `proportion` is the output parameter's value, 0..1.
    static void paint (juce::Graphics& g, juce::Rectangle<float> sliderBounds, float proportion);

    // The area that `paint` covers, for repainting only that.
    static juce::Rectangle<float> getPaintedArea (juce::Rectangle<float> sliderBounds) noexcept;

    // The level in dB with one decimal, as the output gain law gives it:
    // 33 v - 24, so "-24.0 dB" at 0, "3.0 dB" at the default, "9.0 dB" at 1.
    static juce::String formatLevel (float proportion);

    // The pointer's angle in degrees, clockwise from the positive x axis.
    static float pointerDegrees (float proportion) noexcept;
};
