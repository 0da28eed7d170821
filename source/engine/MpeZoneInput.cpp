#include "MpeZoneInput.h"

namespace
{
constexpr int maxBendRange = 96;

// RPN 0 carries semitones in its data-entry MSB; a value that arrived with
// its LSB (cents) first holds both, and only the semitones count.
float semitonesOfRange (int rpnValue) noexcept
{
    const auto semitones = rpnValue > 127 ? rpnValue >> 7 : rpnValue;
    return (float) juce::jlimit (0, maxBendRange, semitones);
}
} // namespace

void MpeZoneInput::setEnabled (bool shouldBeEnabled) noexcept
{
    if (shouldBeEnabled == isEnabled())
        return;

    if (shouldBeEnabled)
        layout.setLowerZone (defaultMemberChannels);
    else
        layout.clearAllZones();

    resetChannels();
}

void MpeZoneInput::processController (int channel, int controller, int value) noexcept
{
    // Only the RPN controllers; the layout would look at nothing else.
    if (controller != 6 && controller != 38 && controller != 100 && controller != 101)
        return;

    const auto wasEnabled = isEnabled();
    layout.processNextMidiEvent (juce::MidiMessage::controllerEvent (juce::jlimit (1, 16, channel), controller & 0x7f,
                                                                     value & 0x7f));

    // An upper zone is not played: this instrument listens to the lower one.
    if (layout.getUpperZone().isActive())
        layout.setUpperZone (0);

    if (wasEnabled != isEnabled())
        resetChannels();
}

bool MpeZoneInput::isMasterChannel (int channel) const noexcept
{
    const auto zone = layout.getLowerZone();
    return zone.isActive() && channel == zone.getMasterChannel();
}

bool MpeZoneInput::isMemberChannel (int channel) const noexcept
{
    return layout.getLowerZone().isUsingChannelAsMemberChannel (channel);
}

float MpeZoneInput::getMasterBendRange() const noexcept
{
    return semitonesOfRange (layout.getLowerZone().masterPitchbendRange);
}

float MpeZoneInput::getPerNoteBendRange() const noexcept
{
    return semitonesOfRange (layout.getLowerZone().perNotePitchbendRange);
}
