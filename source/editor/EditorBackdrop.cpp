/*
 * Paints the static backdrop and caches it as an image keyed by window size and physical pixel
 * scale. draw repaints the cache through paint only when that key changes, and otherwise just
 * draws the kept image. paint fills the window-pixel gradient, then switches to the DesignSpace
 * transform for the outline, the separator line and the preset panel, all given in design units.
 */
#include "EditorBackdrop.h"

#include "DesignSpace.h"
#include "EditorGraphics.h"

namespace
{
constexpr float outlineRadius = 180.0f;

// The preset panel's frames around its controls: x and width, in design units.
struct PanelBox
{
    float x;
    float width;
};

// Each box is drawn 8 units below the panel top and 30 high; the second and third boxes frame the
// CATEGORY and PRESET labels.
constexpr PanelBox presetPanelBoxes[] = { { 185.0f, 70.0f }, { 268.0f, 108.0f }, { 386.0f, 200.0f },
                                          { 595.0f, 26.0f },  { 629.0f, 48.0f },  { 685.0f, 48.0f } };

// Appends straight segments along an arc of the outline's circle, excluding its first point.
void lineAlongCircle (juce::Path& path, juce::Point<float> centre, float fromDegrees, float sweepDegrees, int segments)
{
    // Starts at i = 1 because the path already sits on the arc's first point, where the preceding
    // curve ends; for example, 96 segments over -260 degrees advance about 2.7 degrees each.
    for (int i = 1; i <= segments; ++i)
        path.lineTo (EditorGraphics::pointOnCircle (centre, outlineRadius,
                                                    fromDegrees + sweepDegrees * (float) i / (float) segments));
}

void paintOutline (juce::Graphics& g)
{
    const auto outline = EditorBackdrop::createOutlinePath();

    g.setColour (juce::Colour (0x57000000));
    // The shadow is the same shape 7 units lower, filled first so that the body covers all but its
    // lower edge.
    g.fillPath (outline, juce::AffineTransform::translation (0.0f, 7.0f));

    juce::ColourGradient fill (juce::Colour (0x21ffffff), 0.0f, 10.0f, juce::Colour (0x4c000000), 0.0f, 430.0f, false);
    fill.addColour (0.43, juce::Colour (0x85425678));
    g.setGradientFill (fill);
    g.fillPath (outline);

    g.setColour (juce::Colour (0x57000000));
    g.strokePath (outline, juce::PathStrokeType (6.0f));
    g.setColour (juce::Colour (0x2effffff));
    g.strokePath (outline, juce::PathStrokeType (1.3f));
    g.setColour (juce::Colour (0x219cb0d2));
    g.strokePath (outline, juce::PathStrokeType (2.8f));
}

void paintPresetPanel (juce::Graphics& g)
{
    const auto top = EditorBackdrop::presetPanelTop;

    juce::ColourGradient fill (juce::Colour (0x0effffff), 177.0f, top, juce::Colour (0x94000000), 747.0f, top + 46.0f,
                               false);
    fill.addColour (0.45, juce::Colour (0xf0160f0c));
    g.setGradientFill (fill);
    g.fillRoundedRectangle (177.0f, top, 570.0f, 46.0f, 12.0f);

    g.setColour (juce::Colour (0x5c000000));
    g.drawRoundedRectangle (179.0f, top + 2.0f, 566.0f, 42.0f, 10.0f, 1.0f);
    g.setColour (juce::Colour (0x26ffffff));
    g.drawRoundedRectangle (177.0f, top, 570.0f, 46.0f, 12.0f, 1.1f);

    g.setColour (juce::Colour (0x1affffff));
    for (const auto& box : presetPanelBoxes)
        g.drawRoundedRectangle (box.x, top + 8.0f, box.width, 30.0f, 7.0f, 1.0f);

    g.setFont (EditorGraphics::plainFont (10.0f));
    g.setColour (juce::Colour (0x75ffffff));
    g.drawFittedText ("CATEGORY", juce::Rectangle<float> (268.0f, top + 8.0f, 108.0f, 11.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1);
    g.drawFittedText ("PRESET", juce::Rectangle<float> (386.0f, top + 8.0f, 200.0f, 11.0f).toNearestInt(),
                      juce::Justification::centredLeft, 1);
}
} // namespace

juce::Path EditorBackdrop::createOutlinePath()
{
    // The shape alternates arcs of radius 180 about the three centres with cubic curves, each
    // curve ending on the next arc's start point. The starting point (376.77, 129.56) is the left
    // circle's point at -42 degrees, and the last curve returns to it before the path closes.
    const juce::Point<float> leftCentre (243.0f, 250.0f), middleCentre (590.0f, 190.0f), rightCentre (937.0f, 250.0f);

    juce::Path path;
    path.startNewSubPath (376.76605f, 129.55649f);
    lineAlongCircle (path, leftCentre, -42.0f, -260.0f, 96);
    path.cubicTo (369.61166f, 383.9497f, 445.04013f, 318.44193f, 474.29822f, 327.888f);
    lineAlongCircle (path, middleCentre, 130.0f, -80.0f, 56);
    path.cubicTo (734.9599f, 318.44196f, 810.3883f, 383.9497f, 841.6145f, 402.64865f);
    lineAlongCircle (path, rightCentre, 122.0f, -260.0f, 96);
    path.cubicTo (783.9923f, 142.59018f, 746.5501f, 94.4667f, 727.888f, 74.298225f);
    lineAlongCircle (path, middleCentre, -40.0f, -100.0f, 64);
    path.cubicTo (433.4499f, 94.46673f, 396.0077f, 142.59018f, 376.76605f, 129.55649f);
    path.closeSubPath();
    return path;
}

void EditorBackdrop::paint (juce::Graphics& g, int windowWidth, int windowHeight)
{
    const auto w = (float) windowWidth;
    const auto h = (float) windowHeight;

    g.fillAll (juce::Colour (0xff090c12));

    juce::ColourGradient background (juce::Colour (0xff0b0e15), 0.0f, 0.0f, juce::Colour (0xff0c0f16), w, h, false);
    background.addColour (0.5, juce::Colour (0xff0a0d13));
    g.setGradientFill (background);
    g.fillRect (0.0f, 0.0f, w, h);

    // Restores the caller's transform on return, since paint can also be called directly on
    // another context.
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (DesignSpace::transformFor (windowWidth, windowHeight));

    paintOutline (g);

    g.setColour (juce::Colour (0x0fffffff));
    g.drawLine (24.0f, 608.0f, 1156.0f, 608.0f, 1.0f);

    paintPresetPanel (g);
}

void EditorBackdrop::draw (juce::Graphics& g, int windowWidth, int windowHeight)
{
    // An empty window draws nothing and leaves the cached image and its key untouched.
    if (windowWidth <= 0 || windowHeight <= 0)
        return;

    // Floored at 0.25 to bound the divisor used below; for example, scale 1.5 for a 1180 x 720
    // window builds a 1770 x 1080 image.
    const auto scale = juce::jmax (0.25f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (image.isNull() || windowWidth != imageWindowWidth || windowHeight != imageWindowHeight || scale != imageScale)
    {
        // Rounded up, so that a fractional display scale leaves no pixel uncovered.
        image = juce::Image (juce::Image::RGB, juce::jmax (1, (int) std::ceil ((float) windowWidth * scale)),
                             juce::jmax (1, (int) std::ceil ((float) windowHeight * scale)), false);
        juce::Graphics imageGraphics (image);
        imageGraphics.addTransform (juce::AffineTransform::scale (scale));
        paint (imageGraphics, windowWidth, windowHeight);

        // The key is recorded only after painting, so the next call with the same size and scale
        // reuses this image.
        imageWindowWidth = windowWidth;
        imageWindowHeight = windowHeight;
        imageScale = scale;
    }

    // Scaling by 1/scale maps the image's device-sized pixels back onto the window's logical size.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
