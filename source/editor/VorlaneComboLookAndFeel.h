#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the category and preset boxes' pop-up lists. Items whose text
// starts with the black star (the favourite presets) stand out. The closed
// boxes are drawn by the base look with the colours the window gives them.
// Names too long for their place are narrowed a little, then end in an
// ellipsis: the closed box then offers the whole name as its tooltip, and a
// list is never wider than the window it opens from.
class VorlaneComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The text of a closed box.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options&) override;

    // The widest item a list opened from `target` may have, in the list's own
    // units: the window's width less a margin, at the scale the list is drawn.
    static int getMaximumItemWidth (const juce::Component& target);

    // The base look's font for the closed box, in the window's typeface.
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    static bool isFavouriteItem (const juce::String& text);
};
