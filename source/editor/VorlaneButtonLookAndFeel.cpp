/*
 * Paints text buttons in a style chosen from the component ID. drawButtonBackground draws a shared
 * drop shadow first. Tabs then get their own look; every other style gets an optional accent glow,
 * the body, and a lamp for effect toggles. Action styles are data in ActionStyle tables, whose
 * two-entry alpha arrays are indexed by the down or highlighted state; plain and effect-toggle
 * buttons get no table and use the untinted body. All shapes derive from bodyArea, and text
 * placement comes from the static getTextLayout so the layout can be computed without drawing.
 */
#include "VorlaneButtonLookAndFeel.h"

#include "EditorGraphics.h"

namespace
{
using Style = VorlaneButtonLookAndFeel::Style;

// The tab accent is shared by the on-state strokes, the fill top, the outline and the underline
// bar.
constexpr juce::uint32 tabAccent = 0xff9cb0d2;

// The action styles: accent, glow strokes and insets, and the alpha bytes
// of each layer, not down and down.
struct ActionStyle
{
    juce::uint32 accent;
    float glowStroke, ringStroke, innerInset;
    juce::uint8 glow[2], ring[2], inner[2];
    // bodyAccent has no down variant; it is the colour of the body gradient's 0.18 stop in both
    // states.
    juce::uint8 bodyTop[2], bodyAccent;
    juce::uint8 outline[2];  // not highlighted, highlighted
};

// Primary and panic differ only in accent; secondary has thinner strokes, a deeper inner inset and
// lower alphas throughout.
constexpr ActionStyle primaryStyle { 0xff984860, 3.0f, 2.0f, 4.0f, { 0x4c, 0x3d }, { 0x2a, 0x22 }, { 0x15, 0x11 },
                                     { 0x57, 0x3d }, 0x2e, { 0x8a, 0xc7 } };
constexpr ActionStyle panicStyle { 0xffd44248, 3.0f, 2.0f, 4.0f, { 0x4c, 0x3d }, { 0x2a, 0x22 }, { 0x15, 0x11 },
                                   { 0x57, 0x3d }, 0x2e, { 0x8a, 0xc7 } };
constexpr ActionStyle secondaryStyle { 0xffc6cee4, 2.2f, 1.5f, 4.8f, { 0x33, 0x29 }, { 0x1c, 0x16 }, { 0x0e, 0x0b },
                                       { 0x38, 0x29 }, 0x1a, { 0x57, 0x7a } };

// Returns nullptr for tab, effect toggle and plain, which callers read as no glow and an untinted
// body. Listing every enumerator without a default lets compilers warn when a Style is added.
const ActionStyle* findActionStyle (Style style) noexcept
{
    switch (style)
    {
        case Style::primaryAction: return &primaryStyle;
        case Style::panicAction: return &panicStyle;
        case Style::secondaryAction: return &secondaryStyle;
        case Style::tab:
        case Style::effectToggle:
        case Style::plain: break;
    }

    return nullptr;
}

// The button's bounds inset by 0.8, then by `inset` more on every side.
juce::Rectangle<float> bodyArea (const juce::Button& button, float inset = 0.0f) noexcept
{
    // Width and height shrink by 1.6 (0.8 per side) and clamp at 0; a 100 x 30 button with inset 2
    // gives (2.8, 2.8, 94.4, 24.4).
    const auto w = juce::jmax ((float) button.getWidth() - 1.6f, 0.0f);
    const auto h = juce::jmax ((float) button.getHeight() - 1.6f, 0.0f);
    return { 0.8f + inset, 0.8f + inset, juce::jmax (w - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f) };
}

void strokeRounded (juce::Graphics& g, juce::Rectangle<float> area, float corner, float thickness, juce::Colour colour)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area, corner, thickness);
}

struct GradientStop
{
    double position;
    juce::Colour colour;
};

// Fills the body corner to corner with the stops, first and last at 0 and 1.
void fillBody (juce::Graphics& g, juce::Rectangle<float> r, std::initializer_list<GradientStop> stops)
{
    // The list must not be empty: its first and last colours are the gradient ends, drawn
    // diagonally from top-left to bottom-right, and only interior stops are added.
    juce::ColourGradient fill (stops.begin()->colour, r.getTopLeft(), std::prev (stops.end())->colour,
                               r.getBottomRight(), false);
    for (const auto& stop : stops)
        if (stop.position > 0.0 && stop.position < 1.0)
            fill.addColour (stop.position, stop.colour);

    g.setGradientFill (fill);
    // The corner radius 9 matches the outline strokes drawn at the same radius.
    g.fillRoundedRectangle (r, 9.0f);
}

void drawTab (juce::Graphics& g, const juce::Button& button, bool highlighted, bool down)
{
    const auto on = button.getToggleState();
    const auto accent = juce::Colour (tabAccent);
    const auto r = bodyArea (button);

    if (on)
    {
        strokeRounded (g, bodyArea (button, 0.4f), 9.0f, 2.4f, accent.withAlpha ((juce::uint8) (down ? 0x33 : 0x4c)));
        strokeRounded (g, bodyArea (button, 2.2f), 7.5f, 1.4f, accent.withAlpha ((juce::uint8) 0x1f));
    }

    const auto top = on ? accent.withAlpha ((juce::uint8) (down ? 0x2e : 0x42))
                        : juce::Colour (highlighted ? 0x14ffffff : 0x0affffff);
    fillBody (g, r, { { 0.0, top }, { 0.42, juce::Colour (on ? 0xf50e121a : 0xe00e121a) },
                      { 0.78, juce::Colour (0xf50a0e14) }, { 1.0, juce::Colour (0x9e000000) } });

    strokeRounded (g, bodyArea (button, 0.5f), 9.0f, 1.0f,
                   on ? accent.withAlpha ((juce::uint8) 0x94) : juce::Colour (highlighted ? 0x3dffffff : 0x1fffffff));

    if (on)
    {
        g.setColour (accent.withAlpha ((juce::uint8) 0xeb));
        // The bar starts at x 10.8 and is 20 narrower than the body, leaving 10 units at each end;
        // on a 100-wide tab it is 78.4 long, 2 high and 3 above the body's bottom.
        g.fillRoundedRectangle (10.8f, r.getBottom() - 3.0f, juce::jmax (r.getWidth() - 20.0f, 0.0f), 2.0f, 1.0f);
    }
}

// The plain body, outline and inner line; action styles tint them with their accent.
void drawPlainBody (juce::Graphics& g, const juce::Button& button, const ActionStyle* action, bool highlighted, bool down)
{
    const auto r = bodyArea (button);
    // Picks the pressed entry of each two-entry alpha array.
    const auto downIndex = down ? 1 : 0;

    if (action != nullptr)
    {
        const auto accent = juce::Colour (action->accent);
        fillBody (g, r, { { 0.0, accent.withAlpha (action->bodyTop[downIndex]) }, { 0.18, accent.withAlpha (action->bodyAccent) },
                          { 0.42, juce::Colour (0xeb0d1018) }, { 1.0, juce::Colour (0x94000000) } });
        strokeRounded (g, bodyArea (button, 0.5f), 9.0f, 1.1f, accent.withAlpha (action->outline[highlighted ? 1 : 0]));
    }
    else
    {
        fillBody (g, r, { { 0.0, juce::Colour (down ? 0x0effffff : 0x16ffffff) }, { 0.42, juce::Colour (0xeb0d1018) },
                          { 1.0, juce::Colour (0x94000000) } });
        strokeRounded (g, bodyArea (button, 0.5f), 9.0f, 1.1f, juce::Colour (highlighted ? 0x4cffffff : 0x2effffff));
    }

    // The dark inner line is drawn last, over both kinds of body.
    strokeRounded (g, bodyArea (button, 2.0f), 7.0f, 1.0f, juce::Colour (0x57000000));
}

void drawActionGlow (juce::Graphics& g, const juce::Button& button, const ActionStyle& action, bool down)
{
    const auto accent = juce::Colour (action.accent);
    const auto downIndex = down ? 1 : 0;

    // Called before drawPlainBody, so the body lies over the inner part of this glow.
    strokeRounded (g, bodyArea (button, 1.0f), 9.0f, action.glowStroke, accent.withAlpha (action.glow[downIndex]));
    strokeRounded (g, bodyArea (button, 2.6f), 8.0f, action.ringStroke, accent.withAlpha (action.ring[downIndex]));
    g.setColour (accent.withAlpha (action.inner[downIndex]));
    g.fillRoundedRectangle (bodyArea (button, action.innerInset), 6.6f);
}

// The switch lamp, 16 units inside the right edge: green when on, blue-grey when off.
void drawLamp (juce::Graphics& g, const juce::Button& button)
{
    using EditorGraphics::squareAround;

    const auto on = button.getToggleState();
    const auto r = bodyArea (button);
    // The lamp centre sits 16 units inside the body's right edge; with its on-state glow of
    // diameter 18 it reaches to 7 units from that edge.
    const juce::Point<float> centre (r.getRight() - 16.0f, r.getCentreY());
    const auto hue = juce::Colour (on ? 0xff52e07e : 0xff465c80);

    g.setColour (juce::Colour (0x7a000000));
    g.fillEllipse (squareAround (centre, 14.0f));
    g.setColour (hue.withAlpha ((juce::uint8) (on ? 0x6b : 0x29)));
    g.fillEllipse (squareAround (centre, on ? 18.0f : 12.0f));
    g.setColour (hue.withAlpha ((juce::uint8) (on ? 0xf5 : 0x80)));
    g.fillEllipse (squareAround (centre, 8.0f));
    g.setColour (juce::Colour (on ? 0x8cffffff : 0x29ffffff));
    g.drawEllipse (squareAround (centre, 6.6f), 1.0f);
}
} // namespace

VorlaneButtonLookAndFeel::Style VorlaneButtonLookAndFeel::getStyle (const juce::Component& button)
{
    // IDs are compared exactly; any other ID, including an empty one, gives the plain style.
    const auto& id = button.getComponentID();

    if (id == "tab-button")
        return Style::tab;
    if (id == "primary-action")
        return Style::primaryAction;
    if (id == "panic-action")
        return Style::panicAction;
    if (id == "secondary-action")
        return Style::secondaryAction;
    if (id == "effect-toggle")
        return Style::effectToggle;

    return Style::plain;
}

void VorlaneButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool highlighted, bool down)
{
    // Every style gets this shadow: the body shape moved 2 units down and drawn before anything
    // else.
    g.setColour (juce::Colour (0x57000000));
    g.fillRoundedRectangle (bodyArea (button).translated (0.0f, 2.0f), 9.0f);

    const auto style = getStyle (button);

    // Tabs return early and get no glow, plain body or lamp.
    if (style == Style::tab)
    {
        drawTab (g, button, highlighted, down);
        return;
    }

    const auto* action = findActionStyle (style);
    if (action != nullptr)
        drawActionGlow (g, button, *action, down);

    drawPlainBody (g, button, action, highlighted, down);

    if (style == Style::effectToggle)
        drawLamp (g, button);
}

VorlaneButtonLookAndFeel::TextLayout VorlaneButtonLookAndFeel::getTextLayout (const juce::TextButton& button,
                                                                             bool highlighted)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const auto style = getStyle (button);

    if (style == Style::tab)
    {
        const auto on = button.getToggleState();
        return { { 10.0f, 0.0f, juce::jmax (width - 20.0f, 0.0f), height },
                 on ? 13.4f : 12.8f,
                 juce::Colour (on ? 0xf5b8c2da : (highlighted ? 0xc7ffffff : 0x85ffffff)) };
    }

    // Below 61 wide the side margin drops from 18 to 4: a 60-wide button gets a 52-wide box, while
    // a 61-wide one gets only 25.
    const auto margin = width < 61.0f ? 4.0f : 18.0f;
    auto boxWidth = juce::jmax (width - 2.0f * margin, 0.0f);
    if (style == Style::effectToggle)
        boxWidth = juce::jmax (boxWidth - 18.0f, 0.0f);  // clear of the lamp

    // Used for plain buttons and effect toggles; the three action styles override it.
    juce::uint32 colour = highlighted ? 0xebffffff : 0xc2ffffff;
    if (style == Style::panicAction)
        colour = highlighted ? 0xffffdadc : 0xf0ffdadc;
    else if (style == Style::primaryAction)
        colour = highlighted ? 0xfac2cae0 : 0xe6c2cae0;
    else if (style == Style::secondaryAction)
        colour = highlighted ? 0xebe6eaf4 : 0xd1e6eaf4;

    // Buttons narrower than 37 use a 16-unit font instead of 13.
    return { { margin, 0.0f, boxWidth, height }, width < 37.0f ? 16.0f : 13.0f, juce::Colour (colour) };
}

void VorlaneButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto layout = getTextLayout (button, highlighted);
    g.setFont (EditorGraphics::plainFont (layout.fontHeight));
    g.setColour (layout.colour);
    // Draws on one line, centred, shrinking or truncating the text to fit the box from
    // getTextLayout.
    g.drawFittedText (button.getButtonText(), layout.area.toNearestInt(), juce::Justification::centred, 1);
}
