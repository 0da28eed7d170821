/*
 * Turns pointer angles around a seven-step ring into values of an invisible inner slider, and
 * draws the dial from that value. The slider ignores the mouse; mouseDown opens a
 * ScopedDragNotification that is kept until mouseUp or endDragGesture. Mouse and wheel input both
 * end in setValueNotifying, which updates the slider synchronously. Orbs named in orbStyles snap
 * to multiples of 1/6 with hysteresis and take their mode names and colours from there, while any
 * other name moves continuously, uses its accent colour and shows no mode names.
 */
#include "MacroOrb.h"

#include "EditorGraphics.h"
#include "SevenStepRing.h"

namespace
{
// A slow drag moves one step once the pointer is this far past the current one;
// a jump this far lands on the nearest step at once.
constexpr float stepHysteresis = 0.76f;
constexpr float jumpDistance = 1.35f;

struct OrbStyle
{
    const char* name;
    const char* modeNames[MacroOrb::numSteps];
    juce::uint32 stepColours[MacroOrb::numSteps];
    juce::uint32 bodyBase;
    float swirlPhase;
    float nameFontHeight;
};

// findStyle matches orb names against these exactly; both arrays in a style are indexed by step
// 0..6.
constexpr OrbStyle orbStyles[] = {
    { "GESTURE",
      { "Sustain", "Bow", "Pulse", "Tremolo", "Swell", "Strike", "Hybrid" },
      { 0xffcad2e8, 0xffacbcdc, 0xffbec8e0, 0xff78344c, 0xffd8e0ee, 0xff8e4058, 0xffd6dcee },
      0xff462232, 1.2f, 25.0f },
    { "FIELD",
      { "Narrow", "Section", "Wide", "Halo", "Orbit", "Void", "Infinite" },
      { 0xffbcc6de, 0xff9eaed0, 0xffe0e6f2, 0xff7e3850, 0xff602c40, 0xff462634, 0xffdce4f0 },
      0xff1c2a42, 0.0f, 28.0f },
};

const OrbStyle* findStyle (const juce::String& name) noexcept
{
    for (const auto& style : orbStyles)
        if (name == style.name)
            return &style;

    return nullptr;
}
} // namespace

MacroOrb::MacroOrb (const juce::String& orbName, juce::Colour accentColour)
    : name (orbName)
    , accent (accentColour)
    , discrete (findStyle (orbName) != nullptr)
{
    EditorGraphics::makeInvisibleRotary (slider);
    // An interval of 1/6 leaves seven legal values, 0, 1/6, ..., 1, one per step.
    slider.setRange (0.0, 1.0, discrete ? 1.0 / 6.0 : 0.001);
    slider.setValue (0.0, juce::dontSendNotification);
    // The slider takes no clicks, so the orb's own handlers receive the mouse input inside the hit
    // area.
    slider.setInterceptsMouseClicks (false, false);
    slider.onValueChange = [this] { repaint(); };
    slider.setTitle (orbName);
    addAndMakeVisible (slider);

    setTitle (orbName);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

MacroOrb::~MacroOrb() = default;

int MacroOrb::getStep() const noexcept
{
    // For a continuous orb the value is rounded to the nearest step; for example, 0.42 * 6 = 2.52
    // gives step 3.
    return juce::jlimit (0, numSteps - 1, juce::roundToInt (slider.getValue() * 6.0));
}

juce::String MacroOrb::getDiscreteModeNameForIndex (int step) const
{
    if (const auto* style = findStyle (name))
        return style->modeNames[juce::jlimit (0, numSteps - 1, step)];

    return {};
}

juce::Colour MacroOrb::getStepColour (int step) const noexcept
{
    if (const auto* style = findStyle (name))
        return juce::Colour (style->stepColours[juce::jlimit (0, numSteps - 1, step)]);

    return accent;
}

//==============================================================================
void MacroOrb::resized()
{
    // The shorter side, clamped to 188..366, less 48 gives the slider's square; for example, a 300
    // x 260 orb gets a 212-pixel slider centred in it.
    const auto side = juce::jlimit (188, 366, juce::jmin (getWidth(), getHeight()));
    const auto d = side - 48;
    slider.setBounds (getWidth() / 2 - d / 2, getHeight() / 2 - d / 2, d, d);
}

MacroOrb::Frame MacroOrb::getFrame() const noexcept
{
    const auto bounds = slider.getBounds().toFloat();
    // The frame is inset 8 pixels per side, then the orb is 12 smaller still; for example, a 212
    // slider gives innerSize 196 and a diameter of 184.
    const auto inner = juce::Rectangle<float> (bounds.getX() + 8.0f, bounds.getY() + 8.0f,
                                               juce::jmax (bounds.getWidth() - 16.0f, 0.0f),
                                               juce::jmax (bounds.getHeight() - 16.0f, 0.0f));
    Frame frame;
    frame.centre = inner.getCentre();
    frame.innerSize = juce::jmin (inner.getWidth(), inner.getHeight());
    frame.diameter = juce::jmax (frame.innerSize - 12.0f, 0.0f);
    frame.orb = EditorGraphics::squareAround (frame.centre, frame.diameter);
    return frame;
}

bool MacroOrb::hitTest (int x, int y)
{
    const auto frame = getFrame();
    // The hit radius is 0.62 of the orb's diameter, beyond its 0.5 edge; for a 184 diameter that
    // is about 114 pixels against a 92-pixel radius.
    return frame.centre.getDistanceFrom ({ (float) x, (float) y }) <= (frame.innerSize - 12.0f) * 0.62f;
}

//==============================================================================
void MacroOrb::mouseDown (const juce::MouseEvent& event)
{
    // A notification is opened only when none is held, so a repeated mouseDown without mouseUp
    // does not nest gestures.
    if (dragGesture == nullptr)
        dragGesture = std::make_unique<juce::Slider::ScopedDragNotification> (slider);

    updateValueFromMouse (event.position);
}

void MacroOrb::mouseDrag (const juce::MouseEvent& event)
{
    updateValueFromMouse (event.position);
}

void MacroOrb::mouseUp (const juce::MouseEvent&)
{
    endDragGesture();
}

void MacroOrb::endDragGesture()
{
    // Destroying the notification ends the host gesture; with no drag open this does nothing.
    dragGesture.reset();
}

void MacroOrb::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The axis with the larger movement decides the direction, and deltas below 0.0001 are
    // ignored.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;

    if (std::abs (delta) < 0.0001f)
        return;

    // The wheel moves whole steps even on a continuous orb, stopping at 0 and 6; for example, a
    // value of 0.42, which is step 3, goes to 4/6 on a positive delta.
    const auto step = juce::jlimit (0, numSteps - 1, getStep() + (delta > 0.0f ? 1 : -1));

    // A wheel move is a gesture of its own, unless it comes during a drag.
    std::optional<juce::Slider::ScopedDragNotification> gesture;
    if (dragGesture == nullptr)
        gesture.emplace (slider);

    setValueNotifying (step / 6.0);
}

void MacroOrb::setValueNotifying (double newValue)
{
    // Synchronous notification runs the slider's listeners, and so anything attached to the
    // slider, before this returns.
    slider.setValue (newValue, juce::sendNotificationSync);
}

void MacroOrb::updateValueFromMouse (juce::Point<float> position)
{
    const auto degrees = SevenStepRing::pointerDegrees (position - slider.getBounds().toFloat().getCentre());

    if (! degrees.has_value())
        return;

    const auto step = getStep();

    // Inside the ring's bottom gap, the value jumps to the step that endInGap picks from the angle
    // and the current step.
    if (SevenStepRing::isInBottomGap (*degrees))
    {
        setValueNotifying (SevenStepRing::endInGap (*degrees, step) / 6.0);
        return;
    }

    const auto u = SevenStepRing::positionAlongRing (*degrees);

    if (! discrete)
    {
        setValueNotifying (u);
        return;
    }

    const auto w = 6.0f * u;
    const auto distance = w - (float) step;
    auto newStep = step;

    // Hysteresis keeps a slow drag from flickering between steps. From step 2, w = 2.7 stays at 2
    // although it rounds to 3, and w = 2.8 moves to 3. At w = 3.6 the distance of 1.6 is past
    // jumpDistance, so the value rounds straight to 4.
    if (std::abs (distance) >= jumpDistance)
        newStep = juce::roundToInt (w);
    else if (distance >= stepHysteresis)
        newStep = step + 1;
    else if (distance <= -stepHysteresis)
        newStep = step - 1;

    setValueNotifying (juce::jlimit (0, numSteps - 1, newStep) / 6.0);
}

//==============================================================================
void MacroOrb::paint (juce::Graphics& g)
{
    using namespace EditorGraphics;

    const auto* style = findStyle (name);
    const auto frame = getFrame();
    const auto c = frame.centre;
    const auto R = frame.diameter;
    const auto O = frame.orb;
    const auto step = getStep();
    const auto M = getStepColour (step);

    // Halo and body.
    g.setColour (M.withAlpha ((juce::uint8) 0x26));
    g.fillEllipse (O.expanded (14.0f));

    // Without a style, the body base falls back to a fixed colour, the swirl phase to 0 and the
    // name font to height 25.
    const auto bodyBase = juce::Colour (style != nullptr ? style->bodyBase : 0xff1c2a42);
    const auto b1 = bodyBase.interpolatedWith (M, 0.36f);
    const auto b2 = juce::Colour (0xff1c222f).interpolatedWith (M, 0.24f);
    const auto b3 = juce::Colour (0xff0b0e14).interpolatedWith (M.darker (0.62f), 0.16f);

    // A radial gradient centred 0.18R right of and 0.12R below the orb's top-left corner, reaching
    // out to its bottom-right corner.
    juce::ColourGradient body (b1.withAlpha ((juce::uint8) 0xf0), O.getX() + 0.18f * R, O.getY() + 0.12f * R,
                               b3.withAlpha ((juce::uint8) 0xfc), O.getRight(), O.getBottom(), true);
    body.addColour (0.32, b2.withAlpha ((juce::uint8) 0xc7));
    body.addColour (0.68, juce::Colour (0xf50c1018));
    g.setGradientFill (body);
    g.fillEllipse (O);

    // Swirl.
    const auto swirlPhase = style != nullptr ? style->swirlPhase : 0.0f;
    const auto swirlColour = M.interpolatedWith (juce::Colours::white, 0.08f);

    // Eighteen arcs are spread by t from 0 to 1: the radius grows from 0.12R to 0.41R, the start
    // angle moves from -150 to -108 degrees, the span is 58 plus or minus 14, and alpha falls from
    // 0.132 to 0.052.
    for (int i = 0; i < 18; ++i)
    {
        const auto t = (float) i / 17.0f;
        const auto start = -150.0f + 42.0f * t;
        const auto end = start + 58.0f + 14.0f * std::sin (8.0f * t + swirlPhase);
        strokeRounded (g, centredArc (c, (0.24f + 0.58f * t) * R * 0.5f, start, end),
                       swirlColour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.052f + 0.08f * (1.0f - t))), 1.4f);
    }

    // Inner glow.
    const auto k = 0.34f * R * 0.5f;
    const auto glowSize = juce::jmax (R - 2.0f * k, 0.0f);
    const juce::Rectangle<float> glowArea (O.getX() + k, O.getY() + k, glowSize, glowSize);
    juce::ColourGradient glow (M.withAlpha ((juce::uint8) 0x5c), glowArea.getX(), glowArea.getY(),
                               juce::Colour (0xf50b0e14), glowArea.getRight(), glowArea.getBottom(), true);
    glow.addColour (0.48, b2.interpolatedWith (M, 0.18f).withAlpha ((juce::uint8) 0x57));
    g.setGradientFill (glow);
    g.fillEllipse (glowArea);

    // Rims.
    g.setColour (juce::Colour (0x6b000000));
    g.drawEllipse (O, 3.0f);
    g.setColour (M.withAlpha ((juce::uint8) 0x61));
    g.drawEllipse (O.getX() + 2.0f, O.getY() + 2.0f, juce::jmax (R - 4.0f, 0.0f), juce::jmax (R - 4.0f, 0.0f), 1.7f);
    g.setColour (juce::Colour (0x12ffffff));
    g.drawEllipse (O.getX() + 15.0f, O.getY() + 15.0f, juce::jmax (R - 30.0f, 0.0f), juce::jmax (R - 30.0f, 0.0f),
                   1.0f);

    // Step markers and their names.
    for (int marker = 0; marker < numSteps; ++marker)
    {
        const auto P = getStepColour (marker);
        const auto selected = marker == step;
        const auto degrees = SevenStepRing::stepDegrees (marker);
        const auto dotCentre = pointOnCircle (c, 0.66f * R * 0.5f, degrees);
        const auto dot = selected ? 9.0f : 5.6f;

        g.setColour (juce::Colour (selected ? 0x8f000000 : 0x75000000));
        g.fillEllipse (squareAround (dotCentre, dot + (selected ? 8.0f : 4.0f)));

        if (selected)
        {
            g.setColour (P.withAlpha ((juce::uint8) 0x33));
            g.fillEllipse (squareAround (dotCentre, 23.0f));
            g.setColour (P.withAlpha ((juce::uint8) 0xf5));
        }
        else
        {
            g.setColour (P.withAlpha ((juce::uint8) 0x4c));
        }

        g.fillEllipse (squareAround (dotCentre, dot));

        const auto labelAnchor = pointOnCircle (c, 0.84f * R * 0.5f, degrees);
        g.setFont (plainFont (selected ? 10.6f : 9.4f));
        g.setColour (selected ? P : juce::Colour (0xb8ffffff));
        // The label is a 72 x 16 box centred on the anchor with its corner snapped to whole units;
        // continuous orbs get empty names here.
        g.drawText (getDiscreteModeNameForIndex (marker), textBoxAt (labelAnchor - juce::Point<float> (36.0f, 8.0f), 72.0f, 16.0f),
                    juce::Justification::centred, false);
    }

    // Pointer, with its shadow.
    const auto pointerDegrees = SevenStepRing::stepDegrees (step);
    // The pointer runs from 0.1R to 0.27R at the step's angle, so a continuous orb also points at
    // its nearest step; its shadow is drawn 1.5 pixels lower and wider.
    const juce::Line<float> pointer (pointOnCircle (c, 0.2f * R * 0.5f, pointerDegrees),
                                     pointOnCircle (c, 0.54f * R * 0.5f, pointerDegrees));
    g.setColour (juce::Colour (0x6b000000));
    g.drawLine ({ pointer.getStart().translated (0.0f, 1.5f), pointer.getEnd().translated (0.0f, 1.5f) }, 4.0f);
    g.setColour (M.withAlpha ((juce::uint8) 0xf0));
    g.drawLine (pointer, 2.5f);

    // The orb's name above the centre, the current mode below it.
    const auto textWidth = juce::jmax (R - 32.0f, 0.0f);
    g.setFont (plainFont (style != nullptr ? style->nameFontHeight : 25.0f));
    g.setColour (juce::Colour (0xe0aebad6));
    g.drawText (name, juce::Rectangle<float> (O.getX() + 16.0f, O.getY() - 13.0f, textWidth, R),
                juce::Justification::centred, false);

    g.setFont (plainFont (14.0f));
    g.setColour (M.brighter (0.12f).withAlpha ((juce::uint8) 0xf0));
    g.drawText (getDiscreteModeNameForIndex (step).toUpperCase(),
                juce::Rectangle<float> (O.getX() + 16.0f, O.getY() + 25.0f, textWidth, R),
                juce::Justification::centred, false);
}
