#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the category and preset boxes' pop-up lists. Items whose text
// starts with the black star (the favourite presets) stand out. The closed
// boxes are drawn by the base look with the colours the window gives them.
class VorlaneComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    // The base look's font for the closed box, in the window's typeface.
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    static bool isFavouriteItem (const juce::String& text);
};
