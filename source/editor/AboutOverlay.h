#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A dimmed layer over the whole window with a card about the instrument: its
// name, maker, version and web address, and a Close button. A click outside
// the card closes it too.
class AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (juce::LookAndFeel& buttonLook);
    ~AboutOverlay() override;

    // The card for an overlay of this size (the window's), in pixels.
    struct Card
    {
        float scale = 1.0f;  // the window's scale, kept within 0.85..1.35
        juce::Rectangle<int> bounds;
    };
    static Card getCard (int width, int height) noexcept;

    // "Version " and the project's version.
    static juce::String getVersionLine();

    // Called after the overlay hides itself.
    std::function<void()> onClose;

    juce::TextButton& getCloseButton() noexcept { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // Hides the overlay, as Close, Escape or a click outside the card do.
    void close();

private:
    juce::TextButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
