#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Covers the whole window with a card about the instrument. A click closes it.
class AboutOverlay : public juce::Component
{
public:
    AboutOverlay();

    // Called after the overlay hides itself.
    std::function<void()> onClose;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void close();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
