/*
 * Runs the ensemble-core selector: a seven-step slider set by dragging around a ring, and an
 * animated disc whose three theme colours are weighted means of processor parameters. The
 * constructor caches raw parameter pointers once. Each paint calls makeTheme to read them, then
 * blends the three colours with phase-driven sine weights across the halo, core gradient, swirl
 * arcs, inner disc, markers and pointer. A timer advances the phase and repaints. Mouse events
 * turn the pointer angle into a mode through SevenStepRing and set the slider, with a
 * ScopedDragNotification held from mouseDown until mouseUp or endDragGesture.
 */
#include "VisionCore.h"

#include "../processor/VorlaneMervaAudioProcessor.h"
#include "EditorGraphics.h"
#include "SevenStepRing.h"

namespace
{
// Added to the phase on each timer tick; at 33 ms per tick the phase reaches phaseWrap after about
// 2234 ticks, roughly 74 seconds.
constexpr float phaseStep = 0.045f;
constexpr float phaseWrap = 100.53097f;  // 32 pi
// Timer period in milliseconds, used both by the constructor and by setAnimated.
constexpr int frameIntervalMs = 33;

struct CoreMode
{
    const char* name;
    juce::uint32 labelColour;
    juce::uint32 markerColour;
};

// Indexed by the slider's integer value 0..6; getModeName and getMode clamp to that range before
// indexing, so the order here is the order of the markers on the ring.
constexpr CoreMode coreModes[VisionCore::numModes] = {
    { "Solo Seed", 0xf074364e, 0xff74364e },  { "Chamber", 0xf0cedcee, 0xffcedcee },
    { "Section", 0xf09caed0, 0xff9caed0 },    { "Grand", 0xf0b2beda, 0xffb2beda },
    { "Divisi", 0xf0602e42, 0xff602e42 },     { "Spectral", 0xf0462634, 0xff462634 },
    { "Otherworld", 0xf0dce4f0, 0xffdce4f0 },
};

// The parameters that tint the disc, with the value used when one is missing.
enum ThemeInput
{
    // The enumerators double as indexes into themeSources, the cached pointer arrays and the
    // inputs array, so their order must match themeSources entry by entry.
    gesture, field, dynamics, density, spread, tension, brightness, air, release, glow, sparkle,
    chorus, ensembleFx, dimensionFx, reverbMix, numThemeInputs
};

struct ThemeSource
{
    const char* amountId;
    const char* switchId;  // the amount counts only while this effect is on; nullptr for none
    float fallback;
};

// Ties the header's pointer-array size to this enum so the two cannot drift apart.
static_assert (numThemeInputs == VisionCore::numThemeSources);

// One entry per ThemeInput in enum order. The fallback is used only when the amount parameter
// cannot be found; when it exists but its switch is off, the input becomes 0, not the fallback.
constexpr ThemeSource themeSources[numThemeInputs] = {
    { "mainGesture", nullptr, 0.35f },    { "mainField", nullptr, 0.25f },
    { "mainDynamics", nullptr, 0.5f },    { "mainDensity", nullptr, 0.5f },
    { "mainSpread", nullptr, 0.5f },      { "mainTension", nullptr, 0.5f },
    { "mainBrightness", nullptr, 0.5f },  { "mainAir", nullptr, 0.5f },
    { "mainRelease", nullptr, 0.5f },     { "glowAmount", nullptr, 0.28f },
    { "sparkleAmount", nullptr, 0.22f },  { "chorusAmount", "chorus", 0.64f },
    { "ensembleAmount", "ensemble", 0.0f }, { "dimensionAmount", "dimension", 0.0f },
    { "reverbAmount", "reverb", 0.68f },
};

// One term of a theme colour: weight = scale * input + offset, limited at 0.
struct ThemeTerm
{
    int input;  // a ThemeInput, or -1 for a constant weight
    float scale;
    float offset;
    juce::uint32 rgb;
};

constexpr ThemeTerm theme1Terms[] = {
    { release, 1.8f, 0.9f, 0xd8deec },     { brightness, 1.55f, 0.72f, 0x8c4058 },
    { sparkle, 1.4f, 0.45f, 0xe2e6f2 },    { field, 0.9f, 0.3f, 0x9cb0d2 },
    { reverbMix, 0.85f, 0.2f, 0xde9751 },
};

// Same scheme as theme 1; dimensionFx reads 0 while its switch is off, so its term then weighs
// only its 0.16 offset.
constexpr ThemeTerm theme2Terms[] = {
    { density, 1.75f, 0.85f, 0x9cb0d2 },   { spread, 1.55f, 0.8f, 0xacbcdc },
    { tension, 1.4f, 0.72f, 0x90445c },    { air, 1.25f, 0.5f, 0xacbcdc },
    { glow, 1.55f, 0.42f, 0xc2cae0 },      { gesture, 1.05f, 0.3f, 0xa04e66 },
    { dimensionFx, 0.9f, 0.16f, 0xacbcdc },
};

// Theme 3 also takes themes 1 and 2, each at weight 0.6.
constexpr ThemeTerm theme3Terms[] = {
    { dynamics, 1.4f, 0.9f, 0xa04e66 },    { chorus, 1.05f, 0.35f, 0xe99f55 },
    { glow, 1.15f, 0.28f, 0xc2cae0 },      { ensembleFx, 0.95f, 0.22f, 0xe8c07b },
};
// makeTheme adds c1 and c2 at this weight after theme 3's own terms; with all inputs at 0 the own
// weights sum to 0.9 + 0.35 + 0.28 + 0.22 = 1.75, against 1.2 from the two mixed-in themes.
constexpr float theme3MixWeight = 0.6f;

// Accumulates a weighted mean of colours, channel by channel.
struct ColourMean
{
    // Negative weights are clamped to 0, so a term can only add its colour, never subtract it, and
    // total sums the same clamped weights for the division in get.
    void add (float weight, juce::Colour colour) noexcept
    {
        weight = juce::jmax (weight, 0.0f);
        red += weight * colour.getFloatRed();
        green += weight * colour.getFloatGreen();
        blue += weight * colour.getFloatBlue();
        total += weight;
    }

    juce::Colour get() const noexcept
    {
        // With no usable weight the mean has no meaning, so a fixed opaque colour is returned
        // rather than dividing by almost nothing.
        if (total <= 0.0001f)
            return juce::Colour (0xff883a52);

        // Each channel is its weighted sum divided by total, scaled to 0..255, rounded and
        // clamped; a red sum of 0.9 over a total of 1.8 gives 127.5, rounded to 128. The result is
        // always opaque.
        auto channel = [this] (float sum) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (sum / total * 255.0f)); };
        return juce::Colour (channel (red), channel (green), channel (blue));
    }

    float red = 0.0f, green = 0.0f, blue = 0.0f, total = 0.0f;
};

// Each term's 24-bit rgb is given full alpha, and its input index reads straight from inputs.
template <size_t N>
void addTerms (ColourMean& mean, const ThemeTerm (&terms)[N], const float (&inputs)[numThemeInputs]) noexcept
{
    for (const auto& term : terms)
        mean.add (term.scale * inputs[term.input] + term.offset, juce::Colour (0xff000000 | term.rgb));
}
} // namespace

//==============================================================================
VisionCore::VisionCore (VorlaneMervaAudioProcessor& owner)
    : processor (owner)
{
    // The slider stays invisible and ignores the mouse: this component draws everything and
    // converts mouse positions itself, while the slider only holds the value.
    EditorGraphics::makeInvisibleRotary (slider);
    slider.setRotaryParameters (2.1642084f, 7.26057f, true);
    // A range of 0..6 in steps of 1 gives exactly the seven modes. It starts at mode 3 without
    // notification, so the constructor calls updateModeLabel itself at the end.
    slider.setRange (0.0, 6.0, 1.0);
    slider.setValue (3.0, juce::dontSendNotification);
    slider.setInterceptsMouseClicks (false, false);
    // Every value change, whether from the mouse or from elsewhere, refreshes the label's text and
    // colour and redraws the disc.
    slider.onValueChange = [this]
    {
        updateModeLabel();
        repaint();
    };
    slider.setTitle ("ENSEMBLE CORE");
    addAndMakeVisible (slider);

    titleLabel.setText ("ENSEMBLE CORE", juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xc2ffffff));
    titleLabel.setFont (EditorGraphics::plainFont (15.0f));
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    modeLabel.setJustificationType (juce::Justification::centred);
    modeLabel.setFont (EditorGraphics::plainFont (19.0f));
    modeLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (modeLabel);

    // getRawParameterValue gives nullptr for an unknown ID, which makeTheme treats as a missing
    // parameter; a switch pointer stays nullptr where themeSources names no switch.
    for (size_t i = 0; i < std::size (themeSources); ++i)
    {
        auto& state = processor.getParameterState();
        themeAmounts[i] = state.getRawParameterValue (themeSources[i].amountId);
        themeSwitches[i] = themeSources[i].switchId != nullptr ? state.getRawParameterValue (themeSources[i].switchId)
                                                               : nullptr;
    }

    setTitle ("ENSEMBLE CORE");
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    updateModeLabel();
    // The animation runs from construction onwards; setAnimated can stop it.
    startTimer (frameIntervalMs);
}

VisionCore::~VisionCore()
{
    stopTimer();
}

juce::String VisionCore::getModeName (int mode)
{
    // Out-of-range modes clamp to the nearest end, so 9 gives "Otherworld" and -1 gives "Solo
    // Seed".
    return coreModes[juce::jlimit (0, numModes - 1, mode)].name;
}

int VisionCore::getMode() const noexcept
{
    // Rounding and clamping keep any slider value, fractional or out of range, a valid index into
    // coreModes.
    return juce::jlimit (0, numModes - 1, juce::roundToInt (slider.getValue()));
}

void VisionCore::updateModeLabel()
{
    const auto mode = getMode();
    modeLabel.setText (getModeName (mode), juce::dontSendNotification);
    modeLabel.setColour (juce::Label::textColourId, juce::Colour (coreModes[mode].labelColour));
}

//==============================================================================
void VisionCore::timerCallback()
{
    advanceAnimation();
}

void VisionCore::advanceAnimation()
{
    // A hidden window costs no repaints.
    if (! isShowing())
        return;

    phase += phaseStep;
    // Resetting once past phaseWrap keeps the phase small, so the sin arguments in paint keep
    // their float precision.
    if (phase > phaseWrap)
        phase = 0.0f;

    repaint();
}

// startTimer restarts the period, and the phase is left as it was, so the drift resumes where it
// stopped.
void VisionCore::setAnimated (bool shouldAnimate)
{
    if (shouldAnimate)
        startTimer (frameIntervalMs);
    else
        stopTimer();
}

juce::Rectangle<int> VisionCore::getControlArea() const noexcept
{
    // All drawing and mouse geometry uses this area; a 216 x 216 component gives a 200 x 200 area
    // at (8, 8).
    return getLocalBounds().reduced (overhang);
}

void VisionCore::resized()
{
    const auto area = getControlArea();
    slider.setBounds (area);
    // The title starts 8 units above the area's top edge, inside the overhang.
    titleLabel.setBounds (area.getX(), area.getY() - 8, area.getWidth(), 24);
    modeLabel.setBounds (area.getX(), area.getCentreY() - 18, area.getWidth(), 36);
}

bool VisionCore::hitTest (int x, int y)
{
    const auto area = getControlArea().toFloat();
    // Uses the same radius as paint's r0, and clicks count out to r0 + 8. A 200 x 200 area gives
    // r0 = 88 and accepts points up to 96 from the centre; clicks further out fall through to
    // whatever lies beneath.
    const auto r0 = (juce::jmin (area.getWidth(), area.getHeight()) - 24.0f) * 0.5f;
    return area.getCentre().getDistanceFrom ({ (float) x, (float) y }) <= r0 + 8.0f;
}

void VisionCore::mouseDown (const juce::MouseEvent& event)
{
    // A gesture is created only when none is held, so a repeated mouseDown does not open a second
    // one; resetting the pointer in mouseUp or endDragGesture ends it.
    if (dragGesture == nullptr)
        dragGesture = std::make_unique<juce::Slider::ScopedDragNotification> (slider);

    updateValueFromMouse (event.position);
}

void VisionCore::mouseDrag (const juce::MouseEvent& event)
{
    updateValueFromMouse (event.position);
}

void VisionCore::mouseUp (const juce::MouseEvent&)
{
    endDragGesture();
}

void VisionCore::endDragGesture()
{
    dragGesture.reset();
}

void VisionCore::updateValueFromMouse (juce::Point<float> position)
{
    // The angle is measured from the control area's centre, the same centre paint places the
    // markers around.
    const auto degrees = SevenStepRing::pointerDegrees (position - getControlArea().toFloat().getCentre());

    // When pointerDegrees yields no angle, the value is left unchanged.
    if (! degrees.has_value())
        return;

    // Unlike the orbs, the core follows the pointer to the nearest marker at once.
    const auto mode = SevenStepRing::isInBottomGap (*degrees)
                          ? SevenStepRing::endInGap (*degrees, getMode())
                          : juce::roundToInt (6.0f * SevenStepRing::positionAlongRing (*degrees));

    // Clamped once more and sent synchronously, so onValueChange updates the label and repaints
    // within this mouse event.
    slider.setValue (juce::jlimit (0, numModes - 1, mode), juce::sendNotificationSync);
}

//==============================================================================
VisionCore::Theme VisionCore::makeTheme() const
{
    float inputs[numThemeInputs] {};

    for (size_t i = 0; i < std::size (themeSources); ++i)
    {
        // A parameter that was not found uses its table fallback instead.
        if (themeAmounts[i] == nullptr)
        {
            inputs[i] = themeSources[i].fallback;
            continue;
        }

        // A switch counts as on at 0.5 or above; an amount with no switch always counts.
        const auto on = themeSwitches[i] == nullptr || themeSwitches[i]->load() >= 0.5f;
        inputs[i] = themeAmounts[i]->load() * (on ? 1.0f : 0.0f);
    }

    ColourMean mean1, mean2, mean3;
    addTerms (mean1, theme1Terms, inputs);
    addTerms (mean2, theme2Terms, inputs);
    addTerms (mean3, theme3Terms, inputs);

    Theme theme;
    theme.c1 = mean1.get();
    theme.c2 = mean2.get();
    // mean1 and mean2 are resolved first because their colours are what get added here, which
    // always pulls theme 3 toward the other two.
    mean3.add (theme3MixWeight, theme.c1);
    mean3.add (theme3MixWeight, theme.c2);
    theme.c3 = mean3.get();
    return theme;
}

void VisionCore::paint (juce::Graphics& g)
{
    using namespace EditorGraphics;

    const auto area = getControlArea().toFloat();
    const auto X = area.getCentre();
    // The disc diameter is 24 less than the area's shorter side, leaving room for the rim and
    // halo.
    const auto D0 = juce::jmin (area.getWidth(), area.getHeight()) - 24.0f;
    const auto r0 = D0 * 0.5f;
    const auto phi = phase;
    const auto theme = makeTheme();

    // The colours drift between the three theme colours as the phase runs.
    auto mix = [&] (float a, float b, float c, float d, float e)
    {
        // p swings fully between c1 and c2; q stays within e ± 0.25 and sets how far the result
        // moves toward c3. With e = 0.22, q runs from 0 (clamped from -0.03) to 0.47.
        const auto p = juce::jlimit (0.0f, 1.0f, 0.5f * std::sin (a * phi + b) + 0.5f);
        const auto q = juce::jlimit (0.0f, 1.0f, 0.25f * std::sin (c * phi + d) + e);
        return theme.c1.interpolatedWith (theme.c2, p).interpolatedWith (theme.c3, q);
    };
    auto offsetPoint = [&] (float cosScale, float sinScale, float angle)
    { return juce::Point<float> (X.x + r0 * cosScale * std::cos (angle), X.y + r0 * sinScale * std::sin (angle)); };

    // Halo.
    g.setColour (mix (0.63f, 0.0f, 0.47f, 0.0f, 0.22f).withAlpha ((juce::uint8) 0x2e));
    // The halo's diameter is the shorter side plus 8, so it extends 4 units beyond the control
    // area on each side, within the 8-unit overhang.
    g.fillEllipse (squareAround (X, D0 + 32.0f));

    // Core.
    const auto coreArea = squareAround (X, D0);
    juce::ColourGradient core (mix (0.52f, 0.6f, 0.41f, 1.8f, 0.34f).darker (0.8f).withAlpha ((juce::uint8) 0xf0),
                               offsetPoint (0.46f, 0.42f, 0.34f * phi + 1.15f), juce::Colour (0xfb0b0e14),
                               offsetPoint (0.52f, 0.48f, 0.28f * phi + 4.05f), true);
    core.addColour (0.27, mix (0.71f, 2.2f, 0.57f, 0.9f, 0.28f).withAlpha ((juce::uint8) 0x57));
    core.addColour (0.58, mix (0.49f, 4.1f, 0.66f, 1.7f, 0.38f).darker (0.82f).withAlpha ((juce::uint8) 0xdb));
    g.setGradientFill (core);
    g.fillEllipse (coreArea);
    g.setColour (juce::Colour (0x5c000000));
    g.drawEllipse (coreArea, 3.2f);

    // Swirl.
    for (int i = 0; i < 26; ++i)
    {
        // 26 arcs with t running from 0 to 1 in steps of 1/25. The radius grows from 0.3 r0 to 0.8
        // r0 with a ±0.025 r0 wobble, start values spread across 332, and alpha falls from 0.35 to
        // 0.11 and thickness from 2.6 to 1.5 going outward.
        const auto t = (float) i / 25.0f;
        const auto radius = r0 * (0.3f + 0.5f * t + 0.025f * std::sin (1.4f * phi + 11.0f * t));
        const auto start = 332.0f * t - 144.0f + 18.0f * std::sin (7.0f * t + phi);
        const auto sweep = 70.0f + 48.0f * std::sin (0.7f * phi + 8.7f * t);
        const auto colour = mix (0.82f, 10.0f * t, 0.57f, 6.6f * t, 0.22f + 0.14f * std::sin (0.31f * phi + 9.0f * t));
        strokeRounded (g, centredArc (X, radius, start, start + sweep),
                       colour.withAlpha (juce::jlimit (0.0f, 1.0f, 0.11f + 0.24f * (1.0f - t))), 2.6f - 1.1f * t);
    }

    // Two inner arcs.
    strokeRounded (g, centredArc (X, 0.43f * r0, 16.0f * std::sin (0.8f * phi) - 142.0f, 28.0f + 20.0f * std::cos (0.6f * phi)),
                   mix (1.14f, 0.2f, 0.63f, 1.6f, 0.16f).withAlpha ((juce::uint8) 0x8a), 5.8f);
    strokeRounded (g, centredArc (X, 0.33f * r0, 22.0f + 20.0f * std::cos (0.9f * phi), 196.0f + 14.0f * std::sin (0.7f * phi)),
                   mix (0.93f, 2.7f, 0.74f, 0.5f, 0.18f).withAlpha ((juce::uint8) 0x8f), 5.2f);

    // Inner disc and its kernel.
    const auto innerDiameter = D0 - 0.72f * r0;
    const auto inner = squareAround (X, innerDiameter);
    juce::ColourGradient innerFill (mix (0.77f, 1.0f, 0.48f, 2.2f, 0.24f).brighter (0.12f).withAlpha ((juce::uint8) 0x7a),
                                    offsetPoint (0.21f, 0.19f, 0.58f * phi + 2.1f),
                                    mix (0.68f, 3.9f, 0.58f, 4.8f, 0.2f).brighter (0.06f).withAlpha ((juce::uint8) 0x75),
                                    offsetPoint (0.23f, 0.21f, 0.51f * phi + 5.0f), true);
    innerFill.addColour (0.35, mix (0.59f, 5.4f, 0.43f, 1.4f, 0.3f).withAlpha ((juce::uint8) 0x42));
    innerFill.addColour (0.52, mix (0.86f, 2.9f, 0.69f, 3.5f, 0.42f).darker (1.04f).withAlpha ((juce::uint8) 0xd6));
    g.setGradientFill (innerFill);
    g.fillEllipse (inner);

    const auto kernelInset = 0.34f * innerDiameter;
    g.setColour (mix (1.02f, 0.9f, 0.88f, 2.6f, 0.26f).withAlpha ((juce::uint8) 0x33));
    // The kernel is 0.32 of the inner diameter across; jmax keeps it from going negative.
    g.fillEllipse (squareAround (X, juce::jmax (innerDiameter - 2.0f * kernelInset, 0.0f)));

    // Outline and rim.
    g.setColour (juce::Colour (0x12ffffff));
    // jmax keeps both diameters non-negative when the area is very small.
    g.drawEllipse (squareAround (X, juce::jmax (D0 - 32.0f, 0.0f)), 1.0f);
    g.setColour (mix (0.94f, 4.4f, 0.67f, 0.8f, 0.24f).withAlpha ((juce::uint8) 0x70));
    g.drawEllipse (squareAround (X, juce::jmax (D0 - 4.0f, 0.0f)), 2.0f);

    // Mode markers and names.
    const auto mode = getMode();

    for (int marker = 0; marker < numModes; ++marker)
    {
        const auto P = juce::Colour (coreModes[marker].markerColour);
        const auto selected = marker == mode;
        const auto degrees = SevenStepRing::stepDegrees (marker);
        // Dots sit at 0.66 r0 and names at 0.84 r0, both along SevenStepRing's angle for the step,
        // so drawn positions agree with the angles the mouse code uses.
        const auto dotCentre = pointOnCircle (X, 0.66f * r0, degrees);
        const auto dot = selected ? 10.0f : 6.0f;

        g.setColour (juce::Colour (0x85000000));
        // A dark backing disc, 8 units wider than the dot when selected and 4 wider otherwise.
        g.fillEllipse (squareAround (dotCentre, dot + (selected ? 8.0f : 4.0f)));

        if (selected)
        {
            g.setColour (P.withAlpha ((juce::uint8) 0x3d));
            g.fillEllipse (squareAround (dotCentre, 24.0f));
            g.setColour (P.withAlpha ((juce::uint8) 0xf5));
        }
        else
        {
            g.setColour (P.withAlpha ((juce::uint8) 0x52));
        }

        g.fillEllipse (squareAround (dotCentre, dot));

        g.setFont (plainFont (selected ? 10.6f : 9.6f));
        g.setColour (selected ? P : juce::Colour (0xbdffffff));
        // The 68 x 16 box is shifted by half its size so the name is centred on its ring point.
        g.drawText (getModeName (marker),
                    textBoxAt (pointOnCircle (X, 0.84f * r0, degrees) - juce::Point<float> (34.0f, 8.0f), 68.0f, 16.0f),
                    juce::Justification::centred, false);
    }

    // Pointer, with its shadow.
    const auto pointerDegrees = SevenStepRing::stepDegrees (mode);
    // The pointer runs from 0.18 r0 to 0.54 r0, stopping short of the marker ring at 0.66 r0; its
    // thicker shadow is drawn first, 1.5 units lower.
    const juce::Line<float> pointer (pointOnCircle (X, 0.18f * r0, pointerDegrees),
                                     pointOnCircle (X, 0.54f * r0, pointerDegrees));
    g.setColour (juce::Colour (0x6b000000));
    g.drawLine ({ pointer.getStart().translated (0.0f, 1.5f), pointer.getEnd().translated (0.0f, 1.5f) }, 4.2f);
    g.setColour (juce::Colour (coreModes[mode].labelColour));
    g.drawLine (pointer, 2.6f);
}
