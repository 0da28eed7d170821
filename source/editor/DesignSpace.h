#pragma once

#include <juce_graphics/juce_graphics.h>

// The window is laid out in a fixed design space of 1180 x 720 units and
// scaled uniformly into the window, centred, with the spare room split evenly.
struct DesignSpace
{
    static constexpr int width = 1180;
    static constexpr int height = 720;

    // Units to window pixels for a window of this size.
    static float scaleFor (float windowWidth, float windowHeight) noexcept;
    static juce::AffineTransform transformFor (int windowWidth, int windowHeight) noexcept;
};
