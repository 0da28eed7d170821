/*
 * Styles combo boxes and their popup lists. The popup gets a dark gradient background, and items
 * get rounded highlight boxes; items whose text starts with a star are tinted as favourites. The
 * label drawer sets the parent combo box's tooltip to the full text whenever the text will not
 * fit. Popup items are limited to the window's width less margins, converted into the list's
 * scale, so a long name cannot make the list wider than the window.
 */
#include "VorlaneComboLookAndFeel.h"

#include "EditorGraphics.h"

namespace
{
// Room a list leaves between itself and the window's sides, and for its own frame.
constexpr int listSideMargin = 24;
} // namespace

bool VorlaneComboLookAndFeel::isFavouriteItem (const juce::String& text)
{
    // Only the first character is checked, and an empty name yields 0 there, so it is never a
    // favourite.
    return text[0] == (juce::juce_wchar) 0x2605;  // black star
}

void VorlaneComboLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    juce::ColourGradient fill (juce::Colour (0xfa0d1118), 0.0f, 0.0f, juce::Colour (0xfa0a0d13), 0.0f, (float) height,
                               false);
    fill.addColour (0.45, juce::Colour (0xfa0c0f16));
    g.setGradientFill (fill);
    g.fillRect (area);

    g.setColour (juce::Colour (0x1affffff));
    g.drawRect (area, 1.0f);
}

void VorlaneComboLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool,
                                                 bool isHighlighted, bool, bool, const juce::String& text,
                                                 const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    const auto favourite = isFavouriteItem (text);
    // The highlight box is inset 4 units horizontally and 1 vertically; the text is inset 12 on
    // each side.
    const auto box = juce::Rectangle<float> ((float) area.getX() + 4.0f, (float) area.getY() + 1.0f,
                                             juce::jmax ((float) area.getWidth() - 8.0f, 0.0f),
                                             juce::jmax ((float) area.getHeight() - 2.0f, 0.0f));

    if (isHighlighted)
    {
        juce::ColourGradient fill (juce::Colour (favourite ? 0x29ffffff : 0x1affffff), box.getTopLeft(),
                                   juce::Colour (0x14000000), box.getBottomRight(), false);
        fill.addColour (0.45, juce::Colour (favourite ? 0x24c8d0e6 : 0x24a45268));
        g.setGradientFill (fill);
        g.fillRoundedRectangle (box, 7.0f);
    }
    else if (favourite)
    {
        g.setColour (juce::Colour (0x14c8d0e6));
        g.fillRoundedRectangle (box, 7.0f);
    }

    // The highlighted colours are the plain ones made brighter by 0.18.
    juce::uint32 colour = 0xd1b2bcd6;
    if (favourite)
        colour = isHighlighted ? 0xffd0d7e9 : 0xf5c8d0e6;
    else if (isHighlighted)
        colour = 0xffbdc6dc;

    g.setFont (getPopupMenuFont());
    g.setColour (juce::Colour (colour));
    g.drawFittedText (text,
                      juce::Rectangle<int> (area.getX() + 12, area.getY(), juce::jmax (area.getWidth() - 24, 0),
                                            juce::jmax (area.getHeight(), 0)),
                      juce::Justification::centredLeft, 1);
}

void VorlaneComboLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    const auto font = getLabelFont (label);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    const auto text = label.getText();

    // A name may be narrowed a little to fit; beyond that it ends in an
    // ellipsis, and the box offers it whole as its tooltip. Set here, where
    // the fit is known, so the tooltip follows every change of text.
    const auto narrowest = label.getMinimumHorizontalScale() > 0.0f ? label.getMinimumHorizontalScale()
                                                                    : juce::Font::getDefaultMinimumHorizontalScaleFactor();
    // Compares the width at the narrowest allowed squeeze with the room available; a 200-wide name
    // at scale 0.7 needs 140. The tooltip is cleared when the name fits and is set only when it
    // actually changes.
    const auto fits = font.getStringWidthFloat (text) * narrowest <= (float) area.getWidth();
    if (auto* box = dynamic_cast<juce::ComboBox*> (label.getParentComponent()))
    {
        const auto tooltip = fits ? juce::String() : text;
        if (box->getTooltip() != tooltip)
            box->setTooltip (tooltip);
    }

    // Disabled labels draw their text at half alpha.
    const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);
    // Passing the same squeeze factor means text judged to fit above is drawn narrowed rather than
    // cut short.
    g.drawFittedText (text, area, label.getJustificationType(), 1, narrowest);
}

void VorlaneComboLookAndFeel::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator,
                                                                    int standardMenuItemHeight, int& idealWidth,
                                                                    int& idealHeight,
                                                                    const juce::PopupMenu::Options& options)
{
    LookAndFeel_V4::getIdealPopupMenuItemSizeWithOptions (text, isSeparator, standardMenuItemHeight, idealWidth,
                                                          idealHeight, options);

    // Without a target component the default ideal width is kept.
    if (const auto* target = options.getTargetComponent())
        idealWidth = juce::jmin (idealWidth, getMaximumItemWidth (*target));
}

int VorlaneComboLookAndFeel::getMaximumItemWidth (const juce::Component& target)
{
    // The list is drawn at the box's scale; the window's width is in its own top level's units.
    const auto* window = target.getTopLevelComponent();
    const auto windowScale = juce::Component::getApproximateScaleFactorForComponent (window);
    const auto listScale = juce::Component::getApproximateScaleFactorForComponent (&target);
    const auto relativeScale = windowScale > 0.0f && listScale > 0.0f ? listScale / windowScale : 1.0f;

    // With an 800-wide window at scale 1 and a list at scale 1.5, the limit is (800 - 48) / 1.5 =
    // 501; jmax keeps it at least 1.
    return juce::jmax (1, juce::roundToInt ((float) (window->getWidth() - 2 * listSideMargin) / relativeScale));
}

juce::Font VorlaneComboLookAndFeel::getPopupMenuFont()
{
    return EditorGraphics::plainFont (13.0f);
}

juce::Font VorlaneComboLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The font is 0.85 of the box height, capped at 16: an 18-high box gets 15.3 and a 24-high box
    // gets 16.
    return EditorGraphics::plainFont (juce::jmin (16.0f, (float) box.getHeight() * 0.85f));
}
