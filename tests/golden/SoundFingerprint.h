#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <optional>
#include <vector>

// A compact, readable summary of a stereo render: every 50 ms frame holds the
// level of the mid signal in eight bands and the level of the side signal,
// in decibels. Two renders that sound alike have matching fingerprints; a
// changed constant, table or formula moves some of the levels.
class SoundFingerprint
{
public:
    static constexpr int numBands = 8;
    static constexpr int valuesPerFrame = numBands + 1;  // the bands, then the side level
    static constexpr double frameSeconds = 0.05;
    static constexpr float floorDecibels = -100.0f;

    using Frame = std::array<float, valuesPerFrame>;

    static SoundFingerprint fromAudio (const juce::AudioBuffer<float>& stereo, double sampleRate);

    // The text form: '#' comment lines (the description, then the columns),
    // one line per frame of its time and levels. nullopt when unreadable.
    juce::String toText (const juce::String& description) const;
    static std::optional<SoundFingerprint> fromText (const juce::String& text);

    // The allowed difference of two levels: 0.1 dB, widening below -60 dB
    // where a level is a small share of the sound.
    static float toleranceDecibels (float a, float b) noexcept;

    struct Difference
    {
        int frame = 0;
        int column = 0;
        float expected = 0.0f, actual = 0.0f;
    };

    // Every level that differs from `expected` by more than its tolerance, over
    // the frames both hold.
    std::vector<Difference> compareWith (const SoundFingerprint& expected) const;

    static juce::String columnName (int column);

    std::vector<Frame> frames;
};
