#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A small dial with a caption. The owner attaches the inner slider to a
// parameter and feeds the modulation applied to it, drawn as a ring.
class SmallMacroKnob : public juce::Component
{
public:
    SmallMacroKnob (const juce::String& caption, juce::Colour accent);
    ~SmallMacroKnob() override;

    juce::Slider& getSlider() noexcept { return slider; }
    const juce::String& getCaption() const noexcept { return caption; }

    // The normalised modulation offset to draw, clamped to -1..1.
    float getModulationAmount() const noexcept { return modulationAmount; }
    void setModulationAmount (float amount);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    const juce::String caption;
    const juce::Colour accent;
    juce::Slider slider;
    juce::Label captionLabel;
    float modulationAmount = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SmallMacroKnob)
};
