/*
 * Shows a dimmed layer with a centred card of text rows and a Close button, and closes on the
 * button, on Escape or on a click outside the card. getCard alone derives the card's rectangle and
 * scale from the component's size. resized, paint and mouseUp each call it, so the button, the
 * drawing and the click test agree at any size. All three ways of closing run close, which hides
 * the component and then calls onClose.
 */
#include "AboutOverlay.h"

#include "DesignSpace.h"
#include "EditorGraphics.h"

namespace
{
// Halves away from zero.
int roundedAway (float value) noexcept
{
    return (int) std::lround (value);
}

struct CardRow
{
    float height;  // 0 for a gap of `gap` units
    // A null text marks a gap row: paint still takes its height from the text area but draws
    // nothing in it.
    const char* text;
    juce::uint32 colour;
    float fontHeight;
};

// The card's texts, from the top; the version row takes the project's version.
constexpr CardRow cardRows[] = {
    { 32.0f, "Vorlane Merva", 0xffc2cae0, 24.0f },
    { 22.0f, "by Dovik Audio", 0xff843a52, 14.0f },
    { 10.0f, nullptr, 0, 0.0f },
    { 19.0f, "", 0xffb2bcd6, 13.0f },  // version
    { 10.0f, nullptr, 0, 0.0f },
    { 19.0f, "Ensemble Strings Synth", 0xffb2bcd6, 13.0f },
    { 10.0f, nullptr, 0, 0.0f },
    { 19.0f, "\xc2\xa9 2026 Dovik Audio", 0xffb2bcd6, 13.0f },
    { 19.0f, "www.dovikaudio.com", 0xffc2cae0, 13.0f },
};
// Index of the row with an empty text; paint draws getVersionLine there instead, so this index
// must follow that row if cardRows is reordered.
constexpr size_t versionRow = 3;
} // namespace

AboutOverlay::AboutOverlay (juce::LookAndFeel& buttonLook)
{
    setTitle ("About Vorlane Merva");
    setInterceptsMouseClicks (true, true);
    // Without keyboard focus, keyPressed never receives Escape.
    setWantsKeyboardFocus (true);

    closeButton.setButtonText ("Close");
    closeButton.setLookAndFeel (&buttonLook);
    closeButton.onClick = [this] { close(); };
    addAndMakeVisible (closeButton);
}

AboutOverlay::~AboutOverlay()
{
    // The look is shared with other windows.
    closeButton.setLookAndFeel (nullptr);
}

juce::String AboutOverlay::getVersionLine()
{
    return juce::String ("Version ") + VORLANE_VERSION_STRING;
}

AboutOverlay::Card AboutOverlay::getCard (int width, int height) noexcept
{
    Card card;
    // Scales a 430 x 250 card by the design scale, clamped to 0.85..1.35, then caps each side at
    // the window size less 48 so that 24 pixels stay free around it. For example, 1180 x 720 gives
    // scale 1 and a card at (375, 235), while a 300-wide window clamps the scale to 0.85 and the
    // card's width to 252.
    card.scale = juce::jlimit (0.85f, 1.35f, DesignSpace::scaleFor ((float) width, (float) height));
    const auto cardWidth = juce::jmin (juce::jmax (width - 48, 0), roundedAway (430.0f * card.scale));
    const auto cardHeight = juce::jmin (juce::jmax (height - 48, 0), roundedAway (250.0f * card.scale));
    card.bounds = { width / 2 - cardWidth / 2, height / 2 - cardHeight / 2, cardWidth, cardHeight };
    return card;
}

void AboutOverlay::resized()
{
    const auto card = getCard (getWidth(), getHeight());
    const auto& b = card.bounds;
    // The button is centred in a bottom strip of 42 pixels, or in the whole card if the card is
    // shorter; at scale 1 the button is 86 x 25 with its top 34 pixels above the card's bottom.
    const auto strip = juce::jmin (b.getHeight(), 42);
    const auto buttonWidth = roundedAway (86.0f * card.scale);
    const auto buttonHeight = roundedAway (25.0f * card.scale);
    closeButton.setBounds (b.getX() + (b.getWidth() - buttonWidth) / 2,
                           b.getBottom() - strip + (strip - buttonHeight) / 2, buttonWidth, buttonHeight);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xad000000));

    const auto card = getCard (getWidth(), getHeight()).bounds.toFloat();

    g.setColour (juce::Colour (0x6b000000));
    g.fillRoundedRectangle (card.translated (0.0f, 8.0f), 18.0f);

    juce::ColourGradient body (juce::Colour (0xf50e121a), card.getTopLeft(), juce::Colour (0xfa0a0d13),
                               card.getBottomRight(), false);
    body.addColour (0.48, juce::Colour (0xfa0c1017));
    g.setGradientFill (body);
    g.fillRoundedRectangle (card, 18.0f);

    g.setColour (juce::Colour (0x4c9cb0d2));
    g.drawRoundedRectangle (card, 18.0f, 1.5f);
    g.setColour (juce::Colour (0x29ffffff));
    g.drawRoundedRectangle (card.getX() + 3.0f, card.getY() + 3.0f, juce::jmax (card.getWidth() - 6.0f, 0.0f),
                            juce::jmax (card.getHeight() - 6.0f, 0.0f), 15.0f, 1.0f);

    // Rows from the top of the text area; the last ones lose height when the card is short.
    auto area = getCard (getWidth(), getHeight()).bounds.reduced (24, 22);

    for (size_t i = 0; i < std::size (cardRows); ++i)
    {
        const auto& row = cardRows[i];
        // Row heights are unscaled pixels totalling 160; once the area runs out, removeFromTop
        // hands back a shorter or empty rectangle, and drawText shortens text that no longer fits
        // with an ellipsis.
        const auto rowArea = area.removeFromTop ((int) row.height);

        if (row.text == nullptr)
            continue;

        g.setFont (EditorGraphics::plainFont (row.fontHeight));
        g.setColour (juce::Colour (row.colour));
        g.drawText (i == versionRow ? getVersionLine() : juce::String (juce::CharPointer_UTF8 (row.text)), rowArea,
                    juce::Justification::centred, true);
    }
}

void AboutOverlay::mouseUp (const juce::MouseEvent& event)
{
    if (! getCard (getWidth(), getHeight()).bounds.contains (event.getPosition()))
        close();
}

bool AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    close();
    return true;
}

void AboutOverlay::close()
{
    // Hiding first means onClose finds the overlay already invisible, whichever of Close, Escape
    // or an outside click triggered it.
    setVisible (false);

    if (onClose != nullptr)
        onClose();
}
