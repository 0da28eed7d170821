#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of every text button of the window. Buttons carry no colours of
// their own: the style comes from the button's component ID ("tab-button",
// "primary-action", "panic-action", "secondary-action", "effect-toggle", or
// none for the plain style) and from its state.
class VorlaneButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum class Style
    {
        tab,
        primaryAction,
        panicAction,
        secondaryAction,
        effectToggle,
        plain
    };

    static Style getStyle (const juce::Component& button);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // The text box, font height and colour that `drawButtonText` uses.
    struct TextLayout
    {
        juce::Rectangle<float> area;
        float fontHeight;
        juce::Colour colour;
    };
    static TextLayout getTextLayout (const juce::TextButton& button, bool highlighted);
};
