#pragma once

#include "NoteExpression.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// MPE input for the lower zone: the zone layout (which the MPE Configuration
// Message, RPN 6 on channel 1, turns on and off, and RPN 0 gives its bend
// ranges) and the expression each member channel last received.
//
// A member channel's values wait there for the next note on that channel, so
// that a bend sent just before a note-on starts the note bent; when the
// channel's last note ends they go back to neutral, so the next note starts
// from neutral expression. Nothing here allocates or locks.
class MpeZoneInput
{
public:
    static constexpr int numChannels = 16;
    static constexpr int defaultMemberChannels = 15;

    // On: a lower zone of 15 member channels, ±48 semitones per note and
    // ±2 on the master channel. Off: no zone.
    void setEnabled (bool shouldBeEnabled) noexcept;
    bool isEnabled() const noexcept { return layout.getLowerZone().isActive(); }

    // Feeds a controller to the zone layout's RPN reading (RPN 6 and RPN 0);
    // other controllers pass by. A zone turned on or off starts its channels neutral.
    void processController (int channel, int controller, int value) noexcept;

    bool isMasterChannel (int channel) const noexcept;
    bool isMemberChannel (int channel) const noexcept;

    // The bend ranges in semitones, from RPN 0 (0..96).
    float getMasterBendRange() const noexcept;
    float getPerNoteBendRange() const noexcept;

    // The expression a channel last received, for its next note.
    NoteExpression::Values& channelValues (int channel) noexcept { return channels[(size_t) ((channel - 1) & 15)]; }
    void resetChannel (int channel) noexcept { channelValues (channel) = {}; }
    void resetChannels() noexcept { channels.fill ({}); }

private:
    juce::MPEZoneLayout layout;
    std::array<NoteExpression::Values, numChannels> channels {};
};
