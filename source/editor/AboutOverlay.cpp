#include "AboutOverlay.h"

#include "EditorGraphics.h"

AboutOverlay::AboutOverlay()
{
    setTitle ("About Vorlane Merva");
    setInterceptsMouseClicks (true, true);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xad000000));
    g.setColour (juce::Colour (0xffc2cae0));
    g.setFont (EditorGraphics::plainFont (24.0f));
    g.drawText ("Vorlane Merva", getLocalBounds(), juce::Justification::centred, true);
}

void AboutOverlay::mouseUp (const juce::MouseEvent&)
{
    close();
}

void AboutOverlay::close()
{
    setVisible (false);

    if (onClose != nullptr)
        onClose();
}
