#include "VorlaneComboLookAndFeel.h"

#include "EditorGraphics.h"

VorlaneComboLookAndFeel::VorlaneComboLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xfa0c0f16));
    setColour (juce::PopupMenu::textColourId, juce::Colour (0xd1b2bcd6));
}

juce::Font VorlaneComboLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return EditorGraphics::plainFont (juce::jmin (13.0f, (float) box.getHeight() * 0.85f));
}

juce::Font VorlaneComboLookAndFeel::getPopupMenuFont()
{
    return EditorGraphics::plainFont (13.0f);
}
