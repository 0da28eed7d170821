#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class VorlaneMervaAudioProcessor;

// The window's central control: picks the ensemble core by dragging around a
// ring of seven named markers, and draws a slowly moving disc whose colours
// are mixed from the macro and effect parameters.
//
// The component reaches `overhang` units beyond the control's own area on
// every side, so that its halo and title are not clipped; all geometry and
// the mouse area are those of the inner area.
class VisionCore : public juce::Component, private juce::Timer
{
public:
    static constexpr int numModes = 7;
    static constexpr int overhang = 8;
    static constexpr int numThemeSources = 15;

    explicit VisionCore (VorlaneMervaAudioProcessor& processor);
    ~VisionCore() override;

    static juce::String getModeName (int mode);

    juce::Slider& getSlider() noexcept { return slider; }
    int getMode() const noexcept;
    float getPhase() const noexcept { return phase; }

    // Maps a point in the component's coordinates to a mode and sets it.
    void updateValueFromMouse (juce::Point<float> position);
    void updateModeLabel();

    // Advances the animation by one tick while the control is showing.
    void advanceAnimation();

    // Stops or restarts the drift; a still picture (a snapshot) stops it to repeat exactly.
    void setAnimated (bool shouldAnimate);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // Ends the host gesture of a drag in progress, as when the window closes mid-drag.
    void endDragGesture();

private:
    struct Theme
    {
        juce::Colour c1, c2, c3;
    };

    void timerCallback() override;
    juce::Rectangle<int> getControlArea() const noexcept;
    Theme makeTheme() const;

    VorlaneMervaAudioProcessor& processor;
    float phase = 0.0f;
    juce::Slider slider;
    juce::Label titleLabel;
    juce::Label modeLabel;

    std::unique_ptr<juce::Slider::ScopedDragNotification> dragGesture;

    // The parameters that tint the disc, looked up once; nullptr when missing.
    std::array<const std::atomic<float>*, numThemeSources> themeAmounts {};
    std::array<const std::atomic<float>*, numThemeSources> themeSwitches {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisionCore)
};
