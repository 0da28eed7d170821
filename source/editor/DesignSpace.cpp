/*
 * Fits the fixed design space into a window with one uniform scale, the smaller of the two axis
 * ratios, and centres the result.
 */
#include "DesignSpace.h"

float DesignSpace::scaleFor (float windowWidth, float windowHeight) noexcept
{
    return juce::jmin (windowWidth / (float) width, windowHeight / (float) height);
}

juce::AffineTransform DesignSpace::transformFor (int windowWidth, int windowHeight) noexcept
{
    const auto w = (float) windowWidth;
    const auto h = (float) windowHeight;
    const auto s = scaleFor (w, h);
    // For example, a 1770 x 720 window gives scale 1, an x offset of (1770 - 1180) / 2 = 295 and a
    // y offset of 0.
    return juce::AffineTransform::scale (s).translated (w * 0.5f - (float) width * s * 0.5f,
                                                        h * 0.5f - (float) height * s * 0.5f);
}
