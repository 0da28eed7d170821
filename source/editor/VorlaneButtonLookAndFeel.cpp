#include "VorlaneButtonLookAndFeel.h"

#include "EditorGraphics.h"

VorlaneButtonLookAndFeel::VorlaneButtonLookAndFeel()
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff0d1018));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2a3346));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xc2ffffff));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xf5b8c2da));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x2effffff));
}

juce::Font VorlaneButtonLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    return EditorGraphics::plainFont (button.getWidth() < 37 ? 16.0f : 13.0f);
}
