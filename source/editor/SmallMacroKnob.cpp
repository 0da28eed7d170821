/*
 * Builds a small captioned macro control: a label on top and a rotary slider whose value this
 * component paints as a circular dial. Each slider change triggers a repaint. paint reads the
 * slider's bounds and value afresh each time, then draws the shadow, body, track, the value arc in
 * short coloured pieces, an optional modulation arc, and last the cap and pointer.
 * setModulationAmount only stores a clamped amount, which shows at the next repaint.
 */
#include "SmallMacroKnob.h"

#include "EditorGraphics.h"

namespace
{
// The dial is a full circle from the bottom (value 0) clockwise back to the bottom.
float valueDegrees (float proportion) noexcept
{
    // 0 gives 90 and 1 gives 450, one full turn later; 0.25 gives 180.
    return 90.0f + 360.0f * proportion;
}

// Straight segments from `from` to `to` (proportions of the range) on the circle.
juce::Path valueArc (juce::Point<float> centre, float radius, float from, float to, int segments)
{
    juce::Path arc;
    arc.startNewSubPath (EditorGraphics::pointOnCircle (centre, radius, valueDegrees (from)));

    // Draws `segments` straight lines, so more segments follow the circle more closely; a count of
    // zero leaves only the start point.
    for (int i = 1; i <= segments; ++i)
        arc.lineTo (EditorGraphics::pointOnCircle (centre, radius,
                                                   valueDegrees (from + (to - from) * (float) i / (float) segments)));
    return arc;
}

// The value arc is cut into 96 equal pieces, each coloured by where it starts.
constexpr int valuePieces = 96;
// Modulation amounts of this size or smaller draw no ring.
constexpr float ringThreshold = 0.0035f;
} // namespace

SmallMacroKnob::SmallMacroKnob (const juce::String& captionText, juce::Colour accentColour)
    : caption (captionText)
    , accent (accentColour)
{
    captionLabel.setText (captionText, juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xc7ffffff));
    captionLabel.setFont (EditorGraphics::plainFont (11.2f));
    // The caption ignores the mouse, so a press on it reaches whatever lies beneath.
    captionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (captionLabel);

    EditorGraphics::makeInvisibleRotary (slider);
    // Steps of 0.001 within 0..1; the value starts at the middle without notifying anyone.
    slider.setRange (0.0, 1.0, 0.001);
    slider.setValue (0.5, juce::dontSendNotification);
    // Each value change repaints, because paint draws the dial from the slider's value.
    slider.onValueChange = [this] { repaint(); };
    slider.setTitle (captionText);
    addAndMakeVisible (slider);

    setTitle (captionText);
}

SmallMacroKnob::~SmallMacroKnob() = default;

void SmallMacroKnob::setModulationAmount (float amount)
{
    // Clamped to −1..1; paint clamps the resulting target again, to 0..1.
    modulationAmount = juce::jlimit (-1.0f, 1.0f, amount);
}

void SmallMacroKnob::resized()
{
    captionLabel.setBounds (0, 6, getWidth(), 16);
    // The side is the smaller of height − 28 and width − 8; for example, 80 wide by 100 high gives
    // min(72, 72) = 72.
    const auto side = juce::jmin (getHeight() - 28, getWidth() - 8);
    // Centred across the component and 10 below its middle, leaving room for the caption at the
    // top.
    slider.setBounds (getWidth() / 2 - side / 2, getHeight() / 2 - side / 2 + 10, side, side);
}

void SmallMacroKnob::paint (juce::Graphics& g)
{
    using namespace EditorGraphics;

    const auto bounds = slider.getBounds().toFloat();
    // The clamped proportion of the range; it sets every angle drawn below.
    const auto p = juce::jlimit (0.0f, 1.0f, (float) slider.valueToProportionOfLength (slider.getValue()));
    // L is the slider's side less a 4-unit inset on each side. The body's size D is 1.12 L, so the
    // body reaches past the slider's bounds.
    const auto L = juce::jmax (bounds.getWidth() - 8.0f, 0.0f);
    const juce::Point<float> c (bounds.getX() + 4.0f + L * 0.5f,
                                bounds.getY() + 4.0f + juce::jmax (bounds.getHeight() - 8.0f, 0.0f) * 0.5f);
    const auto D = 1.12f * L;
    const auto body = squareAround (c, D);
    const auto trackRadius = 0.45f * L;
    const auto capRadius = 0.3f * L;

    // Shadow, body and outline.
    g.setColour (juce::Colour (0x57000000));
    g.fillEllipse (body.translated (0.0f, 3.0f));

    juce::ColourGradient bodyFill (juce::Colour (0x1fffffff), body.getTopLeft(), juce::Colour (0xa8000000),
                                   body.getBottomRight(), false);
    bodyFill.addColour (0.42, juce::Colour (0xc711151e));
    g.setGradientFill (bodyFill);
    g.fillEllipse (body);

    g.setColour (juce::Colour (0x14ffffff));
    g.drawEllipse (body.getX() + 2.0f, body.getY() + 2.0f, juce::jmax (D - 4.0f, 0.0f), juce::jmax (D - 4.0f, 0.0f),
                   1.1f);

    // Track.
    auto track = valueArc (c, trackRadius, 0.0f, 1.0f, 120);
    // Closing the path joins the 450-degree end back onto its start, completing the ring.
    track.closeSubPath();
    strokeRounded (g, track, juce::Colour (0x8a000000), 8.0f);
    strokeRounded (g, track, juce::Colour (0x11ffffff), 4.8f);

    // Value arc: short pieces whose colour runs through three tints of the accent.
    const auto bright = accent.brighter (0.22f);
    const auto cool = accent.interpolatedWith (juce::Colour (0xffacbcdc), 0.4f);
    const auto pale = accent.interpolatedWith (juce::Colour (0xffc6cee4), 0.34f);

    // Pieces are drawn while their start is below p, and the last one is cut at p. For example, p
    // = 0.5 draws pieces 0..47, with piece 47 ending exactly at 0.5; p = 0 draws none.
    for (int i = 0; (float) i / (float) valuePieces < p; ++i)
    {
        const auto t = (float) i / (float) valuePieces;
        const auto end = juce::jmin (p, (float) (i + 1) / (float) valuePieces);
        // The colour moves from pale to bright over the first half and from bright to cool over
        // the second.
        const auto colour = t < 0.5f ? pale.interpolatedWith (bright, 2.0f * t)
                                     : bright.interpolatedWith (cool, 2.0f * (t - 0.5f));
        const auto piece = valueArc (c, trackRadius, t, end, 4);
        // Each piece is stroked twice: a wide faint pass under a narrow strong one.
        strokeRounded (g, piece, colour.withAlpha ((juce::uint8) 0x2e), 9.2f);
        strokeRounded (g, piece, colour.withAlpha ((juce::uint8) 0xed), 4.6f);
    }

    // Modulation ring, from the value to where the modulation takes it.
    if (std::abs (modulationAmount) > ringThreshold)
    {
        // The target is clamped to the dial, so the arc can be shorter than the amount; for
        // example, p = 0.9 with amount 0.3 draws only 0.1.
        const auto target = juce::jlimit (0.0f, 1.0f, p + modulationAmount);

        // A target clamped to within 0.002 of the value, as at either end of the range, draws
        // nothing.
        if (std::abs (target - p) > 0.002f)
        {
            const auto ring = valueArc (c, trackRadius, p, target, 42);
            // The colour follows the amount's sign; a negative amount draws the arc backwards from
            // the value.
            const auto ringColour = juce::Colour (modulationAmount >= 0.0f ? 0xff5c2a3e : 0xffe6eaf4);
            strokeRounded (g, ring, ringColour.withAlpha ((juce::uint8) 0x33), 9.2f);
            strokeRounded (g, ring, ringColour.withAlpha ((juce::uint8) 0xdb), 4.6f);
            strokeRounded (g, ring, juce::Colour (0x33ffffff), 1.1f);
        }
    }

    // Accent outline, cap and pointer.
    g.setColour (accent.withAlpha ((juce::uint8) 0x42));
    g.drawEllipse (body.getX() + 8.0f, body.getY() + 8.0f, juce::jmax (D - 16.0f, 0.0f), juce::jmax (D - 16.0f, 0.0f),
                   1.1f);

    const auto cap = squareAround (c, 2.0f * capRadius);
    juce::ColourGradient capFill (juce::Colour (0x3dffffff), cap.getTopLeft(), juce::Colour (0xfa090c12),
                                  cap.getBottomRight(), false);
    capFill.addColour (0.52, juce::Colour (0xf211141d));
    g.setGradientFill (capFill);
    g.fillEllipse (cap);
    g.setColour (juce::Colour (0x73000000));
    g.drawEllipse (cap, 2.0f);
    g.setColour (juce::Colour (0x1fffffff));
    g.drawEllipse (cap.reduced (4.0f), 1.0f);

    // The pointer uses the same angle as the end of the value arc, so the two line up.
    const auto degrees = valueDegrees (p);
    const juce::Line<float> pointer (pointOnCircle (c, 0.18f * capRadius, degrees),
                                     pointOnCircle (c, 0.78f * capRadius, degrees));
    g.setColour (juce::Colour (0x57000000));
    // A darker copy of the pointer, 1 unit lower, is drawn first as its shadow.
    g.drawLine ({ pointer.getStart().translated (0.0f, 1.0f), pointer.getEnd().translated (0.0f, 1.0f) }, 2.9f);
    g.setColour (juce::Colour (0xe6ffffff));
    g.drawLine (pointer, 2.0f);
}
