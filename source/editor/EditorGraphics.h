#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Drawing helpers shared by the window's controls. Angles given in degrees are
// measured clockwise from the positive x axis (y points down) unless a helper
// says it takes the framework's arc convention (clockwise from twelve o'clock).
namespace EditorGraphics
{
// The window's one typeface at the given height. DejaVu Sans when installed
// (it carries the star glyphs), else the system's default sans serif.
juce::Font plainFont (float height);

// The point at `degrees` on the circle of `radius` about `centre`.
juce::Point<float> pointOnCircle (juce::Point<float> centre, float radius, float degrees) noexcept;

// An arc about `centre`, angles in the framework's convention, in degrees.
juce::Path centredArc (juce::Point<float> centre, float radius, float fromDegrees, float toDegrees);

// Strokes with curved joints and rounded ends.
void strokeRounded (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width);

// A square of side `diameter` centred on `centre`.
juce::Rectangle<float> squareAround (juce::Point<float> centre, float diameter) noexcept;

// A rotary slider that takes the mouse but draws nothing: its owner draws the dial.
void makeInvisibleRotary (juce::Slider& slider);

// A text box of the given size whose top-left corner is `topLeft` rounded to
// whole units, so that marker names sit on the pixel grid at scale 1.
juce::Rectangle<float> textBoxAt (juce::Point<float> topLeft, float width, float height) noexcept;
} // namespace EditorGraphics
