/*
 * Paints the output control from the slider's bounds and its value alone: a shaded knob whose
 * pointer angle comes from pointerDegrees, a level meter to its right whose bar grows with the
 * value, and two captions above. getPaintedArea builds its box from the same meterOrigin and meter
 * constants that paint uses, so a change to either must be made in both. formatLevel turns the
 * value into the dB text that paint writes at the meter's top right.
 */
#include "OutputKnobPainter.h"

#include "EditorGraphics.h"

namespace
{
// Meter box size, read by both getPaintedArea and paint, so the repaint area follows any change
// here.
constexpr float meterWidth = 88.0f;
constexpr float meterHeight = 22.0f;
// Bar length at value 1; the bar starts 5 units into the 88-wide meter, so 5 + 78 leaves 5 units
// at the right too.
constexpr float meterBarLength = 78.0f;

// Top-left of the meter: 10 units right of the slider and 11 below its top.
juce::Point<float> meterOrigin (juce::Rectangle<float> slider) noexcept
{
    return { slider.getRight() + 10.0f, slider.getY() + 11.0f };
}
} // namespace

float OutputKnobPainter::pointerDegrees (float proportion) noexcept
{
    // Sweeps 276 degrees: 0 gives 132, 1 gives 408 (48 past a full turn), and 0.5 gives 270,
    // straight up.
    return 276.0f * proportion + 132.0f;
}

juce::String OutputKnobPainter::formatLevel (float proportion)
{
    // Round to tenths first so that values just below zero read "0.0", not "-0.0".
    auto tenths = std::round ((33.0f * proportion - 24.0f) * 10.0f) / 10.0f;
    // The comparison also matches -0.0f, so this assignment drops the sign. For example, 33 ×
    // 0.727 − 24 ≈ −0.009, which rounds to −0.0 and then reads "0.0".
    if (tenths == 0.0f)
        tenths = 0.0f;

    return juce::String (tenths, 1) + " dB";
}

juce::Rectangle<float> OutputKnobPainter::getPaintedArea (juce::Rectangle<float> slider) noexcept
{
    // From the texts above the knob to the knob's shadow, and across to the meter's right edge.
    const auto meter = meterOrigin (slider);
    const auto top = slider.getY() - 7.0f;
    // The meter's bottom, 11 + 22 = 33 below the slider's top, can lie below a short slider's
    // shadow, so the lower of the two is used.
    const auto bottom = juce::jmax (slider.getBottom() + 3.0f, meter.y + meterHeight);
    return juce::Rectangle<float>::leftTopRightBottom (slider.getX(), top, meter.x + meterWidth, bottom).expanded (2.0f);
}

void OutputKnobPainter::paint (juce::Graphics& g, juce::Rectangle<float> slider, float proportion)
{
    using namespace EditorGraphics;

    // Clamped once, so the pointer, the bar and the dB text agree even for a value outside 0..1.
    const auto v = juce::jlimit (0.0f, 1.0f, proportion);
    const auto c = slider.getCentre();
    // Radius is 0.42 of the slider width, so the body spans 84% of it; a 50-wide slider gives r =
    // 21.
    const auto r = 0.42f * slider.getWidth();
    const auto body = squareAround (c, 2.0f * r);

    g.setColour (juce::Colour (0x59000000));
    // Shadow: the body ellipse moved 3 units down and drawn first, so only its lower edge shows.
    g.fillEllipse (body.translated (0.0f, 3.0f));

    juce::ColourGradient bodyFill (juce::Colour (0x38ffffff), body.getTopLeft(), juce::Colour (0xfa090c12),
                                   body.getBottomRight(), false);
    bodyFill.addColour (0.48, juce::Colour (0xeb11141d));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    g.setColour (juce::Colour (0x21ffffff));
    // Inner ring 3 units inside the body's edge; jmax keeps its size from going negative on a tiny
    // slider.
    g.drawEllipse (squareAround (c, juce::jmax (2.0f * r - 6.0f, 0.0f)), 1.0f);

    const auto degrees = pointerDegrees (v);
    g.setColour (juce::Colour (0xe0ffffff));
    // The pointer runs from 18% to 78% of the radius along the value's angle.
    g.drawLine ({ pointOnCircle (c, 0.18f * r, degrees), pointOnCircle (c, 0.78f * r, degrees) }, 2.0f);

    // Level meter.
    const auto m = meterOrigin (slider);
    const juce::Rectangle<float> meter (m.x, m.y, meterWidth, meterHeight);
    g.setColour (juce::Colour (0x57000000));
    g.fillRoundedRectangle (meter, 6.0f);

    const auto barStart = m.x + 5.0f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffa4b4d6), barStart, 0.0f, juce::Colour (0xffc6cee4),
                                             barStart + meterBarLength, 0.0f, false));
    // Bar width scales with the clamped value: 0.5 gives 39 of 78 units, and 0 gives zero width.
    g.fillRoundedRectangle (barStart, m.y + 7.0f, meterBarLength * v, 8.0f, 2.0f);

    g.setColour (juce::Colour (0x1fffffff));
    g.drawRoundedRectangle (meter, 6.0f, 1.0f);

    g.setFont (plainFont (11.0f));
    g.setColour (juce::Colour (0xc7ffffff));
    // The caption sits in the 14-unit strip starting 7 above the slider, the same top that
    // getPaintedArea uses.
    g.drawFittedText ("OUTPUT", juce::Rectangle<float> (m.x, slider.getY() - 7.0f, 70.0f, 14.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1);
    g.setColour (juce::Colour (0x8affffff));
    // The level text is right-aligned in a 58-wide box that ends at the meter's right edge.
    g.drawFittedText (formatLevel (v),
                      juce::Rectangle<float> (m.x + meterWidth - 58.0f, slider.getY() - 7.0f, 58.0f, 14.0f).toNearestInt(),
                      juce::Justification::centredRight, 1);
}
