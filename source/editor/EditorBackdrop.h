#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's still picture: the background gradient, the outline around the
// orbs and the ensemble core, the separator and the preset panel. It is drawn
// once per window size and display scale and kept as an image, so that the
// 30 Hz animation of the central control only copies pixels behind it.
class EditorBackdrop
{
public:
    // Draws the picture filling a window of this size, from the kept image
    // when the size and the display scale are unchanged.
    void draw (juce::Graphics& g, int windowWidth, int windowHeight);

    // Draws the picture directly, without the kept image.
    static void paint (juce::Graphics& g, int windowWidth, int windowHeight);

    // The closed outline around the two orbs and the ensemble core, in design units.
    static juce::Path createOutlinePath();

    // The top of the preset panel, in design units.
    static constexpr float presetPanelTop = 645.0f;

private:
    juce::Image image;
    int imageWindowWidth = 0;
    int imageWindowHeight = 0;
    float imageScale = 0.0f;
};
