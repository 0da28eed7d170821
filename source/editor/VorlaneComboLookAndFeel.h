#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the category and preset boxes and of their pop-up menus.
class VorlaneComboLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VorlaneComboLookAndFeel();

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
};
