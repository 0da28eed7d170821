#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A large circular control with seven named positions around a ring (GESTURE
// and FIELD). The owner attaches the inner slider to a parameter; the orb takes
// the mouse itself and draws the dial from the slider's value.
class MacroOrb : public juce::Component
{
public:
    static constexpr int numSteps = 7;

    // "GESTURE" and "FIELD" snap to seven steps; any other name is continuous.
    MacroOrb (const juce::String& name, juce::Colour accent);
    ~MacroOrb() override;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::String& getOrbName() const noexcept { return name; }

    // The step 0..6 that the slider's value stands for.
    int getStep() const noexcept;

    // The name of `step` in this orb's mode list ("Sustain", "Narrow", ...).
    juce::String getDiscreteModeNameForIndex (int step) const;

    // Maps a point in the orb's coordinates to a value and sets it, with the
    // slider's notification (and so the parameter) following at once.
    void updateValueFromMouse (juce::Point<float> position);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Ends the host gesture of a drag in progress, as when the window closes mid-drag.
    void endDragGesture();
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // The orb's circle and its centre, derived from the slider's bounds.
    struct Frame
    {
        juce::Point<float> centre;
        float innerSize = 0.0f;    // min of the inner area's width and height
        float diameter = 0.0f;     // R
        juce::Rectangle<float> orb;
    };

    Frame getFrame() const noexcept;
    bool isDiscrete() const noexcept { return discrete; }
    juce::Colour getStepColour (int step) const noexcept;
    void setValueNotifying (double newValue);

    const juce::String name;
    const juce::Colour accent;
    const bool discrete;
    juce::Slider slider;

    // Open while the mouse is held, so that a drag is one host gesture.
    std::unique_ptr<juce::Slider::ScopedDragNotification> dragGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MacroOrb)
};
