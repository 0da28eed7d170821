#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every text button of the window. Buttons carry no colours of
// their own: the style comes from the button's component ID and state.
class VorlaneButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    VorlaneButtonLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};
