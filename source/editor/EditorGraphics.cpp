/*
 * Small drawing helpers for the editor's controls; only plainFont keeps state, the typeface name
 * it picks on first use.
 */
#include "EditorGraphics.h"

namespace EditorGraphics
{
juce::Font plainFont (float height)
{
    // The lambda runs once, on the first call, and later calls reuse its choice, so fonts
    // installed afterwards are not seen.
    static const juce::String typefaceName = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains ("DejaVu Sans") ? juce::String ("DejaVu Sans")
                                                  : juce::Font::getDefaultSansSerifFontName();
    }();

    return juce::Font (typefaceName, height, juce::Font::plain);
}

juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float degrees) noexcept
{
    const auto radians = juce::degreesToRadians (degrees);
    // With y pointing down, 0 degrees lies to the right of the centre and 90 degrees below it.
    return { centre.x + radius * std::cos (radians), centre.y + radius * std::sin (radians) };
}

juce::Path centredArc (juce::Point<float> centre, float radius, float fromDegrees, float toDegrees)
{
    juce::Path arc;
    // The angles go to addCentredArc unchanged, so they follow its clockwise-from-twelve
    // convention rather than pointOnCircle's; the last argument starts a new subpath.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, juce::degreesToRadians (fromDegrees),
                       juce::degreesToRadians (toDegrees), true);
    return arc;
}

void strokeRounded (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Rectangle<float> squareAround (juce::Point<float> centre, float diameter) noexcept
{
    return { centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter };
}

void makeInvisibleRotary (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
}

juce::Rectangle<float> textBoxAt (juce::Point<float> topLeft, float width, float height) noexcept
{
    // Only the corner is rounded, and width and height stay as given; for example, (10.4, 7.6)
    // becomes (10, 8).
    return { (float) juce::roundToInt (topLeft.x), (float) juce::roundToInt (topLeft.y), width, height };
}
} // namespace EditorGraphics
